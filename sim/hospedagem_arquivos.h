// A file host as the marketplaces hand out label addresses ("doc_url", "filePdfUrl"): files
// served by name under its own path prefix, each with the fault it is told to show: not found,
// an HTML error page (with status 200 or 502), a redirect to another file, an empty body.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "service.h"

namespace norvik::sim {

class Simulator;

class HospedagemArquivos : public Service {
 public:
  static constexpr std::string_view kPrefixo = "/arquivos/";

  enum class Falha {
    Nenhuma,
    NaoEncontrado,  // 404 with an HTML page
    PaginaErro,     // an HTML error page with status 200
    PaginaErro502,  // an HTML error page with status 502
    Redireciona,    // 302 to the path of another file
    Vazio,          // status 200 with no bytes
  };

  // The path of the file nome on the simulator ("/arquivos/" + nome), known before it starts.
  static std::string Caminho(const std::string& nome);
  // Serves bytes as the file nome.
  void Publicar(const std::string& nome, std::string bytes, std::string tipo = "application/pdf");
  // The file nome shows the fault; a redirect sends to the file destino.
  void Falhar(const std::string& nome, Falha falha, const std::string& destino = {});

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  struct Arquivo {
    std::string bytes;
    std::string tipo;
    Falha falha = Falha::Nenhuma;
    std::string destino;
  };
  std::mutex lock_;
  std::map<std::string, Arquivo> arquivos_;
};

// An address as a reply hands it out: one beginning with "/" is a path on the simulator, made
// whole with the simulator's address; any other is given as it is.
std::string EnderecoCompleto(const Simulator& sim, const std::string& endereco);

}  // namespace norvik::sim
