/*
 * Hosts label files by name. Publicar and Falhar fill one shared map under a lock. Handle copies
 * the entry out under that lock, then builds the reply from its fault or its bytes.
 */
#include "hospedagem_arquivos.h"

#include "simulator.h"

namespace norvik::sim {

namespace {

Response PaginaHtml(int status, const std::string& titulo) {
  return {status,
          "<!DOCTYPE html>\n<html><head><title>" + titulo + "</title></head><body><h1>" + titulo +
              "</h1><p>The requested file could not be served.</p></body></html>\n",
          "text/html; charset=utf-8",
          {}};
}

}  // namespace

std::string HospedagemArquivos::Caminho(const std::string& nome) {
  return std::string(kPrefixo) + nome;
}

std::string EnderecoCompleto(const Simulator& sim, const std::string& endereco) {
  // For example, "/arquivos/x.pdf" gets BaseUrl() in front, while an address not starting with "/"
  // is returned unchanged.
  return endereco.rfind('/', 0) == 0 ? sim.BaseUrl() + endereco : endereco;
}

void HospedagemArquivos::Publicar(const std::string& nome, std::string bytes, std::string tipo) {
  std::lock_guard guard(lock_);
  // Publicar keeps any fault set earlier and Falhar keeps the bytes, so the two can be called in
  // either order.
  Arquivo& a = arquivos_[nome];
  a.bytes = std::move(bytes);
  a.tipo = std::move(tipo);
}

void HospedagemArquivos::Falhar(const std::string& nome, Falha falha, const std::string& destino) {
  std::lock_guard guard(lock_);
  Arquivo& a = arquivos_[nome];
  a.falha = falha;
  a.destino = destino;
}

std::optional<Response> HospedagemArquivos::Handle(const RecordedRequest& request) {
  if (request.path.rfind(kPrefixo, 0) != 0) return std::nullopt;
  // Any path under the prefix belongs to this service, so other methods get 405 rather than
  // passing on.
  if (request.method != "GET") return PaginaHtml(405, "405 Method Not Allowed");
  const std::string nome = request.path.substr(kPrefixo.size());
  Arquivo a;
  {
    std::lock_guard guard(lock_);
    const auto it = arquivos_.find(nome);
    if (it == arquivos_.end()) return PaginaHtml(404, "404 Not Found");
    a = it->second;
  }
  switch (a.falha) {
    case Falha::NaoEncontrado:
      return PaginaHtml(404, "404 Not Found");
    case Falha::PaginaErro:
      return PaginaHtml(200, "Service Unavailable");
    case Falha::PaginaErro502:
      return PaginaHtml(502, "502 Bad Gateway");
    case Falha::Redireciona:
      // The Location is a path on the simulator, not a whole address.
      return Response{302, "", "text/plain", {{"Location", Caminho(a.destino)}}};
    case Falha::Vazio:
      return Response{200, "", a.tipo, {}};
    case Falha::Nenhuma:
      break;
  }
  return Response{200, a.bytes, a.tipo, {}};
}

}  // namespace norvik::sim
