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

class HospedagemArquivos : public Service {
 public:
  static constexpr std::string_view kPrefixo = "/arquivos/";

  enum class Falha {
    Nenhuma,
    NaoEncontrado,  // 404 with an HTML page
    PaginaErro,     // an HTML error page with status 200
    PaginaErro502,  // an HTML error page with status 502
    Redireciona,    // 302 to the address of another file
    Vazio,          // status 200 with no bytes
  };

  // base: the simulator's base URL ("https://127.0.0.1:PORT").
  explicit HospedagemArquivos(std::string base);

  // The address of the file nome.
  std::string Endereco(const std::string& nome) const;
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
  const std::string base_;
  mutable std::mutex lock_;
  std::map<std::string, Arquivo> arquivos_;
};

}  // namespace norvik::sim
