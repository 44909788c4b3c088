/*
 * Answers Shopee's shipping operations on the gateway paths over the per-order state in
 * PedidosEstado: ship parameters, ship request, tracking, transport info, and label generation,
 * status and download. Handle lets NumerosShopee judge from the operation and body whether the
 * request has Shopee's form. It passes the request on if a named order belongs to another
 * marketplace, and only then checks the gateway token. Labels take three calls in order:
 * gerar_etiqueta records the document type, status_etiqueta reports the status for that type, and
 * etiqueta downloads only once that status is READY.
 */
#include "envio_shopee.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "arquivos_etiqueta.h"
#include "request.h"
#include "respostas_marketplace.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

const std::string kNaoEncontrado = "Wrong parameters, detail: the order is not found.";

bool Texto(const ordered_json& o, const char* membro) {
  return o.is_object() && o.contains(membro) && o[membro].is_string();
}

// The order numbers an operation's body names, when the body has Shopee's form.
std::optional<std::vector<std::string>> NumerosShopee(const std::string& op,
                                                      const ordered_json& corpo) {
  if (!corpo.is_object()) return std::nullopt;
  if (op == "pedido/param_rastreio" || op == "pedido/rastreio") {
    if (!Texto(corpo, "pedido")) return std::nullopt;
    return std::vector<std::string>{corpo["pedido"].get<std::string>()};
  }
  if (op == "pedido/info_transporte") {
    if (!Texto(corpo, "order_sn")) return std::nullopt;
    return std::vector<std::string>{corpo["order_sn"].get<std::string>()};
  }
  // Returning nothing here leaves the shared path to the TikTok Shop and Shein services. A Shopee
  // body without order_sn still gives an empty list, so Handle can answer that order_sn is
  // required.
  if (op == "pedido/agendar_envio") {
    // TikTok Shop ships a "package_id", Shein schedules an "orderNo".
    if (corpo.contains("package_id") || corpo.contains("orderNo")) return std::nullopt;
    if (Texto(corpo, "order_sn")) return std::vector<std::string>{corpo["order_sn"]};
    return std::vector<std::string>{};
  }
  if (op == "pedido/gerar_etiqueta" || op == "pedido/status_etiqueta" || op == "pedido/etiqueta") {
    if (!corpo.contains("order_list") || !corpo["order_list"].is_array()) return std::nullopt;
    if (op == "pedido/etiqueta" && !corpo.contains("shipping_document_type")) return std::nullopt;
    std::vector<std::string> numeros;
    for (const ordered_json& e : corpo["order_list"])
      numeros.push_back(Texto(e, "order_sn") ? e["order_sn"].get<std::string>() : "");
    return numeros;
  }
  return std::nullopt;
}

ordered_json ParametrosEnvio(const PedidoEstado& p) {
  ordered_json info = ordered_json::object();
  ordered_json r = ordered_json::object();
  // Each pickup slot's date is the slot text read with std::stoll, so slots must be numeric text.
  // For example, slot "123" gives date 123 and pickup_time_id "123".
  if (p.envio_shopee == "pickup") {
    info["pickup"] = ordered_json::array({"address_id", "pickup_time_id"});
    ordered_json lista = ordered_json::array();
    for (const PedidoEstado::EnderecoColeta& e : p.enderecos) {
      ordered_json horarios = ordered_json::array();
      for (const std::string& h : e.horarios)
        horarios.push_back({{"date", std::stoll(h)}, {"time_text", ""}, {"pickup_time_id", h}});
      lista.push_back({{"address_id", e.id},
                       {"region", "BR"},
                       {"state", "SP"},
                       {"city", "São Paulo"},
                       {"district", "Centro"},
                       {"town", ""},
                       {"address", "Rua Direita, " + std::to_string(e.id)},
                       {"zipcode", "01002000"},
                       {"address_flag", e.flags},
                       {"time_slot_list", horarios}});
    }
    // When enderecos_nulos is set, the address list is null, and RecusaEnvio then accepts only
    // address_id 0.
    r["pickup"] = {{"address_list", p.enderecos_nulos ? ordered_json(nullptr) : lista}};
  } else if (p.envio_shopee == "dropoff") {
    info["dropoff"] = ordered_json::array();
    r["dropoff"] = {{"branch_list", nullptr}, {"slug_list", nullptr}};
  }
  r["info_needed"] = info;
  return r;
}

// Why Shopee refuses the ship request of the order, or nothing when it takes it.
std::optional<std::string> RecusaEnvio(const PedidoEstado& p, const ordered_json& corpo) {
  if (p.status != "READY_TO_SHIP" && p.status != "RETRY_SHIP")
    return "The order status does not support this action: " + p.status + ".";
  if (p.envio_shopee == "dropoff") {
    if (!corpo.contains("dropoff") || !corpo["dropoff"].is_object())
      return "Wrong parameters, detail: dropoff is required.";
    return std::nullopt;
  }
  if (p.envio_shopee != "pickup") return "Wrong parameters, detail: this order ships on its own.";
  if (!corpo.contains("pickup") || !corpo["pickup"].is_object())
    return "Wrong parameters, detail: pickup is required.";
  const ordered_json& coleta = corpo["pickup"];
  if (!coleta.contains("address_id") || !coleta["address_id"].is_number_integer())
    return "Wrong parameters, detail: address_id must be an integer.";
  const long long id = coleta["address_id"].get<long long>();
  if (p.enderecos_nulos) {
    if (id != 0) return "Wrong parameters, detail: address_id is invalid.";
    return std::nullopt;
  }
  // Example: addresses 5 (no slots) and 7 (slots "123", "456"). Address 7 with pickup_time_id
  // "456" is accepted, and address 5 needs no pickup_time_id. Address 6 is invalid.
  const auto e = std::find_if(p.enderecos.begin(), p.enderecos.end(),
                              [&](const PedidoEstado::EnderecoColeta& a) { return a.id == id; });
  if (e == p.enderecos.end()) return "Wrong parameters, detail: address_id is invalid.";
  if (e->horarios.empty()) return std::nullopt;
  if (!Texto(coleta, "pickup_time_id"))
    return "Wrong parameters, detail: pickup_time_id is required.";
  if (std::find(e->horarios.begin(), e->horarios.end(), coleta["pickup_time_id"]) ==
      e->horarios.end())
    return "Wrong parameters, detail: pickup_time_id is invalid.";
  return std::nullopt;
}

ordered_json InfoTransporte(const PedidoEstado& p) {
  // Sort codes are taken by position: with two codes stored, the third field is empty.
  const auto codigo = [&](size_t i) {
    return i < p.codigos_classificacao.size() ? p.codigos_classificacao[i] : std::string();
  };
  return {{"shipping_document_info",
           {{"logistics_channel_id", p.canal_logistico},
            {"shipping_carrier", p.transportadora},
            {"service_code", ""},
            {"first_mile_name", ""},
            {"last_mile_name", ""},
            {"goods_to_declare", false},
            {"lane_code", ""},
            {"warehouse_address", ""},
            {"warehouse_id", 0},
            {"recipient_sort_code",
             {{"first_recipient_sort_code", codigo(0)},
              {"second_recipient_sort_code", codigo(1)},
              {"third_recipient_sort_code", codigo(2)}}},
            {"tracking_number", p.rastreio}}}};
}

bool TipoConhecido(const std::string& tipo) {
  return tipo == "NORMAL_AIR_WAYBILL" || tipo == "THERMAL_AIR_WAYBILL";
}

// The generation of the label of one element of "order_list": its fail message, or "".
std::string GerarDocumento(PedidosEstado& pedidos, const ordered_json& e) {
  const std::string numero = Texto(e, "order_sn") ? e["order_sn"].get<std::string>() : "";
  const std::string tipo =
      Texto(e, "shipping_document_type") ? e["shipping_document_type"].get<std::string>() : "";
  const std::string rastreio =
      Texto(e, "tracking_number") ? e["tracking_number"].get<std::string>() : "";
  // This message stands when Update does not run the callback for the number.
  std::string falha = "The order is not found.";
  pedidos.Update(numero, [&](PedidoEstado& p) {
    // The checks run in this order, so a bad type is reported before a stored generation failure
    // or a print block. The element's tracking_number must equal the order's, so an order without
    // one always fails.
    if (!TipoConhecido(tipo))
      falha = "shipping_document_type is invalid.";
    else if (!p.falha_geracao.empty())
      falha = p.falha_geracao;
    else if (p.impressao_bloqueada)
      falha = "The shipping document of this order cannot be printed now.";
    else if (p.rastreio.empty() || rastreio != p.rastreio)
      falha = "tracking_number is invalid.";
    else {
      falha.clear();
      p.tipo_documento = tipo;
    }
  });
  return falha;
}

ordered_json ElementoDocumento(const std::string& numero, const std::string& falha) {
  return {{"order_sn", numero},
          {"package_number", ""},
          {"fail_error", falha.empty() ? "" : "logistics.shipping_document_error"},
          {"fail_message", falha}};
}

}  // namespace

// Builds a ZPL label: ^CI28 selects UTF-8 text, the order number is printed as text and the
// tracking number as a Code 128 barcode.
std::string EtiquetaZplShopee(const PedidoEstado& p) {
  return "^XA^CI28^FO40,40^A0N,32,32^FDShopee " + p.numero + "^FS^FO40,100^BCN,120,Y,N,N^FD" +
         p.rastreio + "^FS^XZ\n";
}

EnvioShopeeService::EnvioShopeeService(const TokenService& tokens,
                                       std::shared_ptr<PedidosEstado> pedidos)
    : tokens_(tokens), pedidos_(std::move(pedidos)) {}

std::optional<Response> EnvioShopeeService::Handle(const RecordedRequest& request) {
  if (request.method != "POST" || request.path.rfind(kGateway, 0) != 0) return std::nullopt;
  const std::string op = request.path.substr(kGateway.size());
  const ordered_json corpo = ordered_json::parse(request.body, nullptr, false);
  const std::optional<std::vector<std::string>> numeros = NumerosShopee(op, corpo);
  if (!numeros) return std::nullopt;
  // An order known under another marketplace hands the request over; unknown numbers stay here and
  // are answered as not found.
  for (const std::string& n : *numeros)
    if (auto p = pedidos_->Get(n); p && p->marketplace != "shopee") return std::nullopt;
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return JsonResponse(
        401, R"({"error":"invalid_token","message":"Token de acesso invalido ou expirado"})");

  if (op == "pedido/agendar_envio") {
    if (numeros->empty()) return RespostaShopee("Wrong parameters, detail: order_sn is required.");
    // Starts as not found so that message stands if Update does not find the order; value_or("")
    // turns acceptance into an empty message.
    std::optional<std::string> recusa = kNaoEncontrado;
    pedidos_->Update(numeros->front(), [&](PedidoEstado& p) {
      recusa = RecusaEnvio(p, corpo);
      if (recusa) return;
      p.envio_agendado =
          corpo.contains("pickup") ? corpo["pickup"].dump() : corpo["dropoff"].dump();
      p.status = "PROCESSED";
      // A tracking number already set is kept; otherwise the prepared rastreio_gerado is given
      // out.
      if (p.rastreio.empty()) p.rastreio = p.rastreio_gerado;
    });
    return RespostaShopee(recusa.value_or(""));
  }

  if (op == "pedido/gerar_etiqueta" || op == "pedido/status_etiqueta") {
    if (numeros->empty() || numeros->size() > kMaxDocumentos)
      return RespostaShopee("Wrong parameters, detail: order_list size must be 1-25.");
    ordered_json resultados = ordered_json::array();
    // Walks order_list itself so each element's own type and tracking number are read. Results
    // keep the input order, and each element fails or succeeds on its own.
    for (const ordered_json& e : corpo["order_list"]) {
      const std::string numero = Texto(e, "order_sn") ? e["order_sn"].get<std::string>() : "";
      if (op == "pedido/gerar_etiqueta") {
        resultados.push_back(ElementoDocumento(numero, GerarDocumento(*pedidos_, e)));
        continue;
      }
      const std::optional<PedidoEstado> p = pedidos_->Get(numero);
      const std::string tipo =
          Texto(e, "shipping_document_type") ? e["shipping_document_type"].get<std::string>() : "";
      if (!p)
        resultados.push_back(ElementoDocumento(numero, "The order is not found."));
      else if (p->tipo_documento.empty() || p->tipo_documento != tipo)
        resultados.push_back(
            ElementoDocumento(numero, "The shipping document of this type was not created."));
      else {
        ordered_json r = ElementoDocumento(numero, "");
        r["status"] = p->status_etiqueta;
        resultados.push_back(r);
      }
    }
    return RespostaShopee("", {{"result_list", resultados}});
  }

  if (op == "pedido/etiqueta") {
    // The type comes from the top level of the body, not from the order_list element; a non-text
    // value becomes "" and cannot match.
    if (numeros->size() != 1)
      return RespostaShopee("Wrong parameters, detail: one order per download.");
    const std::optional<PedidoEstado> p = pedidos_->Get(numeros->front());
    if (!p) return RespostaShopee(kNaoEncontrado);
    const std::string tipo = corpo["shipping_document_type"].is_string()
                                 ? corpo["shipping_document_type"].get<std::string>()
                                 : "";
    if (p->tipo_documento.empty() || p->tipo_documento != tipo || p->status_etiqueta != "READY")
      return RespostaShopee("The shipping document is not ready to download.");
    Response r;
    if (p->etiqueta == "null") {
      r.content_type = "text/plain";
      r.body = "null";
    } else if (tipo == "NORMAL_AIR_WAYBILL") {
      r.content_type = "application/pdf";
      r.body = p->etiqueta.empty() ? EtiquetaPdf(p->numero) : p->etiqueta;
    } else {
      r.content_type = "application/zip";
      r.body = ArquivoZip(
          p->entradas_etiqueta.empty()
              ? std::vector<std::pair<std::string, std::string>>{{"thermal_zpl_shipping_label.txt",
                                                                  EtiquetaZplShopee(*p)}}
              : p->entradas_etiqueta);
    }
    return r;
  }

  const std::optional<PedidoEstado> p = pedidos_->Get(numeros->front());
  // param_rastreio and rastreio answer from the stored order whatever its status, while
  // info_transporte is refused as long as printing is blocked.
  if (!p) return RespostaShopee(kNaoEncontrado);
  if (op == "pedido/param_rastreio") return RespostaShopee("", ParametrosEnvio(*p));
  if (op == "pedido/rastreio")
    return RespostaShopee("", {{"tracking_number", p->rastreio},
                               {"plp_number", p->plp},
                               {"first_mile_tracking_number", ""},
                               {"last_mile_tracking_number", ""}});
  // pedido/info_transporte
  if (p->impressao_bloqueada)
    return RespostaShopee("The shipping document of order " + p->numero +
                          " cannot be printed now.");
  return RespostaShopee("", InfoTransporte(*p));
}

}  // namespace norvik::sim
