/*
 * Looks up the embedded demo documents by name and parses them, turning every failure into a
 * std::runtime_error that names the document. TextoDemo parses only to validate and returns the
 * stored text with its trailing whitespace trimmed. JsonDemo returns the parsed value.
 */
#include "demo_documentos.h"

#include <stdexcept>

namespace norvik::sim {

namespace {

// This is a linear search over the embedded list, and the first document with that name wins.
std::string_view Embutido(std::string_view nome) {
  for (const DocumentoDemo& documento : DocumentosEmbutidos()) {
    if (documento.nome == nome) return documento.texto;
  }
  throw std::runtime_error("demo document " + std::string(nome) +
                           ": not embedded in the simulator (no such file in sim/demo)");
}

}  // namespace

nlohmann::ordered_json LerDocumentoDemo(std::string_view nome, std::string_view texto) {
  try {
    return nlohmann::ordered_json::parse(texto);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error("demo document " + std::string(nome) + ": " + e.what());
  }
}

std::string TextoDemo(std::string_view nome) {
  std::string_view texto = Embutido(nome);
  // The parsed value is discarded; this call exists only to throw on text that is not JSON.
  LerDocumentoDemo(nome, texto);
  const size_t fim = texto.find_last_not_of(" \t\r\n");
  return std::string(texto.substr(0, fim == std::string_view::npos ? 0 : fim + 1));
}

nlohmann::ordered_json JsonDemo(std::string_view nome) {
  return LerDocumentoDemo(nome, Embutido(nome));
}

}  // namespace norvik::sim
