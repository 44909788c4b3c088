/*
 * Serves the simulated fulfilment endpoints from shared per-order state. Handle routes by path
 * prefix to Gateway or MercadoLivre. These look orders up in PedidosEstado, shape them into each
 * marketplace's JSON through the Elemento functions, and record an accepted invoice with Update.
 * Invoices are checked by RecusaNFe against the order's key, and the accepted key then appears in
 * later status and invoice replies. A request matching no operation gets no response from this
 * service.
 */
#include "atendimento.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "request.h"
#include "respostas_marketplace.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

// Splits on every separator. std::getline yields no part for an empty text and none after a
// trailing separator, so "a,b," gives two parts, "a,,b" gives three, and "" gives none.
std::vector<std::string> Separar(const std::string& texto, char sep) {
  std::vector<std::string> partes;
  std::stringstream in(texto);
  for (std::string p; std::getline(in, p, sep);) partes.push_back(p);
  return partes;
}

// Standard Base64 with padding; nothing when the text is not that.
std::optional<std::string> DecodificarBase64(const std::string& texto) {
  // Each character adds 6 bits to an accumulator, and a byte is emitted whenever 8 or more bits
  // are pending. For example, "TWE=" gives 18 bits from T, W and E, emitting 'M' and 'a' with 2
  // bits left over and dropped.
  static const std::string kAlfabeto =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (texto.size() % 4 != 0) return std::nullopt;
  std::string out;
  unsigned valor = 0;
  int bits = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    // Padding is skipped rather than decoded, and is accepted only among the last two characters;
    // an earlier '=' rejects the text.
    if (c == '=') {
      if (i < texto.size() - 2) return std::nullopt;
      continue;
    }
    const size_t v = kAlfabeto.find(c);
    if (v == std::string::npos) return std::nullopt;
    valor = (valor << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((valor >> bits) & 0xFF));
    }
  }
  return out;
}

// Erases each listed member, and a name the element lacks is ignored. Each Elemento function calls
// it last, so it can remove members that were added conditionally too.
void Remover(ordered_json& elemento, const std::vector<std::string>& membros) {
  for (const std::string& m : membros) elemento.erase(m);
}

// invoice_data stays an empty object until an invoice is accepted, then carries the accepted key.
// ship_by_date and package_list appear only when ship_by tests true and logistica is non-empty.
ordered_json ElementoShopee(const PedidoEstado& p) {
  ordered_json e = {
      {"order_sn", p.numero},
      {"order_status", p.status},
      {"cancel_reason", p.cancel_reason},
      {"invoice_data", p.nota_aceita ? ordered_json{{"number", "1"}, {"access_key", p.chave_aceita}}
                                     : ordered_json::object()}};
  if (p.ship_by) e["ship_by_date"] = p.ship_by;
  if (!p.logistica.empty())
    e["package_list"] =
        ordered_json::array({{{"package_number", p.pacote}, {"logistics_status", p.logistica}}});
  Remover(e, p.membros_ausentes);
  return e;
}

// cancel_reason is added only for the CANCELLED status. The single line item's id is the order
// number with "-1" appended.
ordered_json ElementoTiktok(const PedidoEstado& p) {
  ordered_json e = {
      {"id", p.numero},
      {"status", p.status},
      {"shipping_type", p.tipo_envio},
      // An order cancelled before its package was made lists none.
      {"packages", p.pacote.empty() ? ordered_json::array()
                                    : ordered_json::array({{{"id", p.pacote}}})},
      {"line_items",
       ordered_json::array({{{"id", p.numero + "-1"}, {"tracking_number", p.rastreio}}})}};
  if (p.status == "CANCELLED") e["cancel_reason"] = p.cancel_reason;
  Remover(e, p.membros_ausentes);
  return e;
}

// An empty status is read as 1, and std::stoi throws on a status that does not start with a
// number. The invoice and print flags become 1 or 0.
ordered_json ElementoShein(const PedidoEstado& p) {
  ordered_json e = {{"orderNo", p.numero},
                    {"orderStatus", std::stoi(p.status.empty() ? "1" : p.status)},
                    {"invoiceStatus", p.nota_aceita ? 1 : 0},
                    {"printOrderStatus", p.etiqueta_pronta ? 1 : 0}};
  if (!p.rastreio.empty())
    e["packageWaybillList"] = ordered_json::array({{{"packageNo", p.rastreio}}});
  Remover(e, p.membros_ausentes);
  return e;
}

// The part named name of a multipart/form-data body: its bytes, or nothing.
std::optional<std::string> ParteMultipart(const RecordedRequest& request, const std::string& name) {
  const std::string tipo = request.Header("Content-Type");
  const std::string marca = "boundary=";
  // The media type is matched without regard to case, but the boundary is cut from the original
  // header text, so its case is kept. A quoted boundary is unquoted, e.g. boundary="ab" gives ab.
  if (ToLower(tipo).rfind("multipart/form-data", 0) != 0) return std::nullopt;
  const size_t b = tipo.find(marca);
  if (b == std::string::npos) return std::nullopt;
  std::string limite = tipo.substr(b + marca.size());
  if (!limite.empty() && limite.front() == '"') limite = limite.substr(1, limite.find('"', 1) - 1);
  const std::string sep = "--" + limite;
  const std::string& corpo = request.body;
  // Walks the parts one boundary at a time. A "--" right after the boundary ends the body, a
  // part's headers end at its first blank line, and its bytes run up to the CRLF before the next
  // boundary. The first part whose headers hold name="<name>" wins. A part that breaks this layout
  // stops the search with nothing.
  size_t pos = corpo.find(sep);
  while (pos != std::string::npos) {
    pos += sep.size();
    if (corpo.compare(pos, 2, "--") == 0) break;
    const size_t cab = corpo.find("\r\n\r\n", pos);
    if (cab == std::string::npos) break;
    const std::string cabecalhos = corpo.substr(pos, cab - pos);
    const size_t proximo = corpo.find("\r\n" + sep, cab + 4);
    if (proximo == std::string::npos) break;
    if (cabecalhos.find("name=\"" + name + "\"") != std::string::npos)
      return corpo.substr(cab + 4, proximo - cab - 4);
    // Resumes at the next boundary's "--", just past its CRLF, so the loop's pos += sep.size()
    // lands right after it.
    pos = proximo + 2;
  }
  return std::nullopt;
}

}  // namespace

// pedidos_ is shared, so any holder of the same PedidosEstado sees the invoices recorded here.
FulfilmentService::FulfilmentService(const TokenService& tokens,
                                     std::shared_ptr<PedidosEstado> pedidos)
    : tokens_(tokens), pedidos_(std::move(pedidos)) {}

// The path remainder after kGateway is the operation name, and after kMl it is the Mercado Livre
// path. Any other path gets nothing.
std::optional<Response> FulfilmentService::Handle(const RecordedRequest& request) {
  if (request.path.rfind(kGateway, 0) == 0)
    return Gateway(request, request.path.substr(kGateway.size()));
  if (request.path.rfind(kMl, 0) == 0)
    return MercadoLivre(request, request.path.substr(kMl.size()));
  return std::nullopt;
}

std::optional<Response> FulfilmentService::Gateway(const RecordedRequest& request,
                                                   const std::string& op) {
  // Only POSTs to the three operations are answered. The body is parsed with exceptions off, so
  // invalid JSON yields a discarded value that fails every is_object and contains check below.
  if (request.method != "POST") return std::nullopt;
  if (op != "pedido/status" && op != "pedido/detalhe" && op != "notafiscal/upload")
    return std::nullopt;
  const ordered_json corpo = ordered_json::parse(request.body, nullptr, false);
  // "pedido/detalhe" with Shopee's body belongs to the Shopee order service.
  if (op == "pedido/detalhe" &&
      !(corpo.is_object() && (corpo.contains("ids") || corpo.contains("orderNoList"))))
    return std::nullopt;
  // The token is checked only after the operation and body shape are known. A Shopee-style
  // pedido/detalhe body therefore gets nothing here rather than this service's 401.
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return JsonResponse(
        401, R"({"error":"invalid_token","message":"Token de acesso invalido ou expirado"})");

  if (op == "pedido/status") {
    if (!corpo.is_object() || !corpo.contains("orderList") || !corpo["orderList"].is_string())
      return JsonResponse(400,
                          R"({"error":"invalid_body","message":"Corpo da requisicao invalido"})");
    const std::vector<std::string> numeros = Separar(corpo["orderList"].get<std::string>(), ',');
    // orderList is comma-separated. An empty string splits into no parts and is refused, just like
    // more than kMaxShopee numbers (e.g. 51). Unknown numbers and other marketplaces' orders are
    // left out, not refused.
    if (numeros.empty() || numeros.size() > kMaxShopee)
      return RespostaShopee("Wrong parameters, detail: order_sn_list size must be 1-50.");
    ordered_json lista = ordered_json::array();
    for (const std::string& n : numeros)
      if (auto p = pedidos_->Get(n); p && p->marketplace == "shopee")
        lista.push_back(ElementoShopee(*p));
    return RespostaShopee("", {{"order_list", lista}});
  }
  if (op == "pedido/detalhe" && corpo.contains("ids")) {
    // The TikTok rule is the same: ids must be a string of 1 to kMaxTiktok comma-separated
    // numbers, and unknown or non-TikTok orders are left out of the list.
    if (!corpo["ids"].is_string()) return RespostaTiktok("invalid ids", nullptr);
    const std::vector<std::string> numeros = Separar(corpo["ids"].get<std::string>(), ',');
    if (numeros.empty() || numeros.size() > kMaxTiktok)
      return RespostaTiktok("ids size must be 1-50", nullptr);
    ordered_json lista = ordered_json::array();
    for (const std::string& n : numeros)
      if (auto p = pedidos_->Get(n); p && p->marketplace == "tiktok")
        lista.push_back(ElementoTiktok(*p));
    return RespostaTiktok("", {{"orders", lista}});
  }
  // Reached only with an object holding orderNoList, by the check above. Shein errors still answer
  // HTTP 200 with the message, and one non-string entry fails the whole request even after earlier
  // matches.
  if (op == "pedido/detalhe") {
    if (!corpo["orderNoList"].is_array() || corpo["orderNoList"].empty() ||
        corpo["orderNoList"].size() > kMaxShein)
      return RespostaShein(200, "orderNoList size must be 1-20");
    ordered_json lista = ordered_json::array();
    for (const ordered_json& n : corpo["orderNoList"]) {
      if (!n.is_string()) return RespostaShein(200, "orderNoList must hold strings");
      if (auto p = pedidos_->Get(n.get<std::string>()); p && p->marketplace == "shein")
        lista.push_back(ElementoShein(*p));
    }
    return RespostaShein(200, "OK", lista);
  }

  // notafiscal/upload?order=<number>
  const std::optional<PedidoEstado> pedido = pedidos_->Get(request.Param("order"));
  if (!pedido) return RespostaShopee("Wrong parameters, detail: the order is not found.");
  std::string xml = request.body;
  // TikTok sends JSON whose file member holds the XML in Base64, and order_ids and package_id must
  // equal the order's number and package. Any mismatch or bad Base64 gets the same "invalid
  // request body" reply. The other marketplaces send raw XML and must declare application/xml.
  if (pedido->marketplace == "tiktok") {
    const bool campos = corpo.is_object() && corpo.contains("file") && corpo["file"].is_string() &&
                        corpo.value("order_ids", "") == pedido->numero &&
                        corpo.value("package_id", "") == pedido->pacote;
    const std::optional<std::string> bytes =
        campos ? DecodificarBase64(corpo["file"].get<std::string>()) : std::nullopt;
    if (!bytes) return RespostaTiktok("invalid request body", nullptr);
    xml = *bytes;
  } else if (ToLower(request.Header("Content-Type")).rfind("application/xml", 0) != 0) {
    return pedido->marketplace == "shein"
               ? RespostaShein(415, "content type must be application/xml")
               : RespostaShopee("Wrong parameters, detail: content type.");
  }
  // RecusaNFe returns a refusal message or nothing. chave, passed by reference, is what gets
  // stored as the accepted key on success.
  std::string chave;
  if (const std::optional<std::string> recusa = RecusaNFe(xml, pedido->chave, chave)) {
    if (pedido->marketplace == "tiktok") return RespostaTiktok(*recusa, nullptr);
    if (pedido->marketplace == "shein") return RespostaShein(400, *recusa);
    return RespostaShopee("Wrong parameters, detail: " + *recusa);
  }
  // After this, ElementoShopee reports invoice_data with the key and ElementoShein reports
  // invoiceStatus 1. The reply below still uses the copy taken before the update.
  pedidos_->Update(pedido->numero, [&](PedidoEstado& p) {
    p.nota_aceita = true;
    p.chave_aceita = chave;
    p.nota = xml;
  });
  if (pedido->marketplace == "tiktok") return RespostaTiktok("", ordered_json::object());
  // Shein's success reply is an empty 200 body, not a JSON envelope.
  if (pedido->marketplace == "shein") return Response{200, "", "application/json", {}};
  return RespostaShopee("", nullptr);
}

std::optional<Response> FulfilmentService::MercadoLivre(const RecordedRequest& request,
                                                        const std::string& path) {
  // The remainder after /ml/ is split on '/', e.g. "orders/123" gives orders and 123, and a
  // trailing slash adds no part. A single segment is never answered.
  const std::vector<std::string> partes = Separar(path, '/');
  const size_t n = partes.size();
  if (n < 2) return std::nullopt;
  if (partes[0] == "orders" && n == 2 && request.method == "GET") {
    const std::optional<PedidoEstado> p = pedidos_->Get(partes[1]);
    if (!p || p->marketplace != "ml") return std::nullopt;
    // Order and shipment ids are sent as numbers, so numero and envio must be digit strings for
    // std::stoll. status and expiration_date appear only when set, and shipping.id is null without
    // a shipment.
    ordered_json ordem = {{"id", std::stoll(p->numero)}};
    if (!p->status.empty()) ordem["status"] = p->status;
    if (!p->expiration_date.empty()) ordem["expiration_date"] = p->expiration_date;
    ordem["shipping"] = p->envio.empty() ? ordered_json{{"id", nullptr}}
                                         : ordered_json{{"id", std::stoll(p->envio)}};
    Remover(ordem, p->membros_ausentes);
    return JsonResponse(200, ordem.dump());
  }
  if (partes[0] == "shipments") {
    // Shipments are found by shipment id. Unlike the order and pack routes, this route makes no
    // marketplace check.
    const std::optional<PedidoEstado> p = pedidos_->PorEnvio(partes[1]);
    if (!p) return std::nullopt;
    if (n == 2 && request.method == "GET") {
      ordered_json envio = {{"id", std::stoll(p->envio)}};
      if (!p->status_envio.empty()) envio["status"] = p->status_envio;
      envio["substatus"] = p->subestado_envio;
      envio["logistic_type"] = p->tipo_logistico;
      envio["tracking_number"] = p->rastreio;
      // buffering becomes shipping_option.buffering.date when set, and an empty buffering object
      // otherwise.
      envio["shipping_option"] = {{"buffering", p->buffering.empty()
                                                    ? ordered_json::object()
                                                    : ordered_json{{"date", p->buffering}}}};
      return JsonResponse(200, envio.dump());
    }
    // Invoice data is served only with siteId=MLB; other sites get nothing.
    if (n >= 3 && partes[2] == "invoice_data" && request.Param("siteId") == "MLB") {
      if (request.method == "GET") {
        if (!p->nota_aceita) return RespostaMlErro(404, "invoice data not found");
        return JsonResponse(200, ordered_json{{"id", 1}, {"fiscal_key", p->chave_aceita}}.dump());
      }
      if (request.method != "POST") return std::nullopt;
      if (ToLower(request.Header("Content-Type")).rfind("application/xml", 0) != 0)
        return RespostaMlErro(415, "content type must be application/xml");
      // A POST is accepted only for cross-docking logistics in ready_to_ship with substatus
      // invoice_pending. Acceptance moves the substatus to ready_to_print, so a second upload for
      // the same shipment is refused.
      if (p->tipo_logistico != "xd_drop_off" && p->tipo_logistico != "cross_docking")
        return RespostaMlErro(400, "invoice data is only taken for cross docking shipments");
      if (p->status_envio != "ready_to_ship" || p->subestado_envio != "invoice_pending")
        return RespostaMlErro(400, "shipment is not waiting for its invoice");
      std::string chave;
      if (auto recusa = RecusaNFe(request.body, p->chave, chave))
        return RespostaMlErro(400, *recusa);
      pedidos_->Update(p->numero, [&](PedidoEstado& e) {
        e.nota_aceita = true;
        e.chave_aceita = chave;
        e.nota = request.body;
        e.subestado_envio = "ready_to_print";
      });
      return JsonResponse(200, ordered_json{{"id", 1}, {"fiscal_key", chave}}.dump());
    }
    return std::nullopt;
  }
  // Packs are found by order number. GET lists one document named after the accepted key once an
  // invoice is in, and POST takes the XML from the multipart part fiscal_document.
  if (partes[0] == "packs" && n == 3 && partes[2] == "fiscal_documents") {
    const std::optional<PedidoEstado> p = pedidos_->Get(partes[1]);
    if (!p || p->marketplace != "ml") return std::nullopt;
    if (request.method == "GET") {
      if (!p->nota_aceita) return RespostaMlErro(404, "fiscal documents not found");
      return JsonResponse(200,
                          ordered_json{{"pack_id", std::stoll(p->numero)},
                                       {"fiscal_documents",
                                        {{{"id", "FD-" + p->numero},
                                          {"file_type", "application/xml"},
                                          {"filename", p->chave_aceita + "-NFe-protocolo.xml"}}}}}
                              .dump());
    }
    if (request.method != "POST") return std::nullopt;
    const std::optional<std::string> xml = ParteMultipart(request, "fiscal_document");
    if (!xml) return RespostaMlErro(400, "fiscal_document is required");
    std::string chave;
    if (auto recusa = RecusaNFe(*xml, p->chave, chave)) return RespostaMlErro(400, *recusa);
    pedidos_->Update(p->numero, [&](PedidoEstado& e) {
      e.nota_aceita = true;
      e.chave_aceita = chave;
      e.nota = *xml;
    });
    // The reply lists the single document id built from the pack number, the same id GET then
    // reports.
    return JsonResponse(200, ordered_json{{"ids", {"FD-" + p->numero}}}.dump());
  }
  return std::nullopt;
}

}  // namespace norvik::sim
