// The demo's documents: the JSON files of sim/demo, embedded in the simulator at build time, so
// it serves them from any working directory.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace norvik::sim {

struct DocumentoDemo {
  std::string_view nome;   // the file name in sim/demo, e.g. "ml_pacote.json"
  std::string_view texto;  // its bytes
};

// Every embedded document (generated from sim/demo by sim/embutir_documentos.cmake).
const std::vector<DocumentoDemo>& DocumentosEmbutidos();

// The text of the embedded document, as the file holds it less the whitespace after the
// document (the file's last line break). Throws std::runtime_error naming the document when
// none was embedded by that name or its text is no JSON document.
std::string TextoDemo(std::string_view nome);
// The same document, read.
nlohmann::ordered_json JsonDemo(std::string_view nome);

// Reads the text of the document nome; throws std::runtime_error naming it and saying where its
// text stops being JSON.
nlohmann::ordered_json LerDocumentoDemo(std::string_view nome, std::string_view texto);

}  // namespace norvik::sim
