/*
 * Answers TikTok Shop's package operations on the shared gateway paths. Handle first decides
 * whether the request is its own: a POST on one of three operations whose JSON body names a
 * package that PedidosEstado knows. Only then does it check the gateway token, so requests for
 * other services pass on untouched. The package detail reads the order state. The ship request is
 * validated by RecusaEnvio, then writes the shipment flag and tracking number back through
 * PedidosEstado::Update. The label reply depends on that written state.
 */
#include "envio_tiktok.h"

#include <nlohmann/json.hpp>

#include "atendimento.h"
#include "hospedagem_arquivos.h"
#include "respostas_marketplace.h"
#include "simulator.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

// The pickup slot as the package detail offers it; a ship request must send back exactly these two
// values.
ordered_json Janela(const PedidoEstado& p) {
  return {{"start_time", p.coleta_inicio}, {"end_time", p.coleta_fim}};
}

// A missing member and one that is not a string both read as empty, so callers treat them alike as
// absent.
std::string Texto(const ordered_json& objeto, const char* membro) {
  const auto it = objeto.find(membro);
  return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Why a ship package request for the package is refused, or nothing when it is accepted.
std::optional<std::string> RecusaEnvio(const PedidoEstado& p, const ordered_json& corpo) {
  // The checks run in order and the first failure is the reason returned; SELLER packages are
  // checked only for self_shipment, never for handover method or slot.
  if (p.status != "AWAITING_SHIPMENT")
    return "Package status " + p.status + " does not allow shipping.";
  if (p.pacote_enviado) return std::string("Package has already been shipped.");
  if (p.tipo_envio == "SELLER") {
    const auto proprio = corpo.find("self_shipment");
    if (proprio == corpo.end() || !proprio->is_object() ||
        Texto(*proprio, "tracking_number").empty() ||
        Texto(*proprio, "shipping_provider_id").empty())
      return std::string(
          "self_shipment.tracking_number and self_shipment.shipping_provider_id are required "
          "for seller shipping.");
    return std::nullopt;
  }
  if (Texto(corpo, "handover_method") != p.entrega)
    return "handover_method must be " + p.entrega + ".";
  if (p.entrega == "PICKUP") {
    const auto janela = corpo.find("pickup_slot");
    // A package with no pickup start offers no slot, so every PICKUP request for it is refused.
    if (!p.coleta_inicio || janela == corpo.end() || *janela != Janela(p))
      return std::string("pickup_slot is not one offered for the package.");
  }
  return std::nullopt;
}

}  // namespace

EnvioTiktokService::EnvioTiktokService(const Simulator& sim, std::shared_ptr<PedidosEstado> pedidos)
    : sim_(sim), pedidos_(std::move(pedidos)) {}

std::optional<Response> EnvioTiktokService::Handle(const RecordedRequest& request) {
  const std::string prefixo(FulfilmentService::kGateway);
  if (request.method != "POST" || request.path.rfind(prefixo, 0) != 0) return std::nullopt;
  const std::string op = request.path.substr(prefixo.size());
  if (op != "pedido/param_rastreio" && op != "pedido/agendar_envio" && op != "pedido/etiqueta")
    return std::nullopt;
  const ordered_json corpo = ordered_json::parse(request.body, nullptr, false);
  if (!corpo.is_object() || !corpo.contains("package_id")) return std::nullopt;
  const std::optional<PedidoEstado> pedido = pedidos_->PorPacote(Texto(corpo, "package_id"));
  if (!pedido) return std::nullopt;
  if (!sim_.IsValidGatewayToken(request.BearerToken()))
    return JsonResponse(
        401, R"({"error":"invalid_token","message":"Token de acesso invalido ou expirado"})");

  if (op == "pedido/param_rastreio") {
    ordered_json data = {{"package_id", pedido->pacote}, {"shipping_type", pedido->tipo_envio}};
    if (pedido->tipo_envio != "SELLER") {
      data["handover_method"] = pedido->entrega;
      if (pedido->entrega == "PICKUP" && pedido->coleta_inicio)
        data["pickup_slot"] = Janela(*pedido);
    }
    return RespostaTiktok("", data);
  }
  if (op == "pedido/agendar_envio") {
    if (const std::optional<std::string> recusa = RecusaEnvio(*pedido, corpo))
      return RecusaTiktok(*recusa);
    // Updates the stored order by number rather than the copy read above; the self_shipment
    // members are sure to be present because RecusaEnvio accepted the body.
    pedidos_->Update(pedido->numero, [&](PedidoEstado& p) {
      p.pacote_enviado = true;
      if (p.tipo_envio == "SELLER")
        p.rastreio = corpo["self_shipment"]["tracking_number"].get<std::string>();
      else if (p.rastreio.empty())
        p.rastreio = "TT" + p.pacote;  // the carrier's number, assigned on shipping
    });
    return RespostaTiktok("", ordered_json::object());
  }
  // pedido/etiqueta: PDF unless ZPL is asked (an absent or empty format is PDF).
  const std::string formato = Texto(corpo, "document_format");
  if (!formato.empty() && formato != "PDF" && formato != "ZPL")
    return RecusaTiktok("document_format must be PDF or ZPL.");
  // A valid format does not change the reply: PDF and ZPL both get the same doc_url, once the
  // package is shipped and has a document address.
  if (!pedido->pacote_enviado || pedido->doc_url.empty())
    return RecusaTiktok("The shipping document of the package is not ready.");
  return RespostaTiktok("", {{"doc_url", EnderecoCompleto(sim_, pedido->doc_url)}});
}

}  // namespace norvik::sim
