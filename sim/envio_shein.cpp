/*
 * Serves Shein's ship scheduling and label addresses on the gateway's order paths, reading and
 * updating the per-order state in PedidosEstado. Handle first decides whether the request is
 * Shein's: a POST to one of the two operations, with a text orderNo naming a known Shein order.
 * Any other request gets no reply, so another service may answer it, and only after that is the
 * token checked. The package list is checked before label readiness, so a wrong package is
 * reported first.
 */
#include "envio_shein.h"

#include <nlohmann/json.hpp>

#include "atendimento.h"
#include "hospedagem_arquivos.h"
#include "respostas_marketplace.h"
#include "simulator.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

// Why the package list of a request is refused: it must hold the order's package numbers as
// strings, at least one.
std::optional<std::string> RecusaPacotes(const PedidoEstado& p, const ordered_json& lista,
                                         const std::string& membro) {
  if (!lista.is_array() || lista.empty()) return membro + " must be a non-empty list";
  for (const ordered_json& n : lista)
    if (!n.is_string() || n.get<std::string>() != p.rastreio)
      return membro + " holds a package that is not of the order";
  return std::nullopt;
}

}  // namespace

EnvioSheinService::EnvioSheinService(const Simulator& sim, std::shared_ptr<PedidosEstado> pedidos)
    : sim_(sim), pedidos_(std::move(pedidos)) {}

std::optional<Response> EnvioSheinService::Handle(const RecordedRequest& request) {
  const std::string prefixo(FulfilmentService::kGateway);
  if (request.method != "POST" || request.path.rfind(prefixo, 0) != 0) return std::nullopt;
  const std::string op = request.path.substr(prefixo.size());
  const bool agendar = op == "pedido/agendar_envio";
  if (!agendar && op != "pedido/etiqueta") return std::nullopt;
  const ordered_json corpo = ordered_json::parse(request.body, nullptr, false);
  if (!corpo.is_object() || !corpo.contains("orderNo") || !corpo["orderNo"].is_string())
    return std::nullopt;
  const std::optional<PedidoEstado> pedido = pedidos_->Get(corpo["orderNo"].get<std::string>());
  if (!pedido || pedido->marketplace != "shein") return std::nullopt;
  if (!sim_.IsValidGatewayToken(request.BearerToken()))
    return JsonResponse(
        401, R"({"error":"invalid_token","message":"Token de acesso invalido ou expirado"})");

  const char* membro = agendar ? "expressNos" : "packageNo";
  // A missing member reads as null and is refused as not a non-empty list.
  if (auto recusa = RecusaPacotes(*pedido, corpo.value(membro, ordered_json()), membro))
    return RespostaShein(200, *recusa);
  if (!pedido->etiqueta_pronta)
    return RespostaShein(200, "the label of the order is not printable yet");

  ordered_json info = ordered_json::array();
  if (!agendar) {
    for (const std::string& endereco : pedido->enderecos_etiqueta)
      info.push_back(
          {{"packageNo",
            pedido->pacote_etiqueta.empty() ? pedido->rastreio : pedido->pacote_etiqueta},
           {"filePdfUrl", EnderecoCompleto(sim_, endereco)}});
    return RespostaShein(200, "OK", info);
  }
  bool falhou = false;
  for (const auto& [pacote, erro] : pedido->pacotes_agendamento) {
    ordered_json elemento = {{"expressNo", pacote}};
    if (!erro.empty()) elemento["errorMessage"] = erro;
    falhou = falhou || !erro.empty();
    info.push_back(elemento);
  }
  // The order is marked scheduled only when no package failed; with no packages at all falhou
  // stays false and it is marked too. The change goes through Update because pedido is a copy
  // taken from Get.
  if (!falhou) pedidos_->Update(pedido->numero, [](PedidoEstado& p) { p.agendado_shein = true; });
  return RespostaShein(200, "OK", info);
}

}  // namespace norvik::sim
