#include "demo_atendimento.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "arquivos_etiqueta.h"
#include "atendimento.h"
#include "envio_shein.h"
#include "envio_shopee.h"
#include "envio_tiktok.h"
#include "etiquetas_ml.h"
#include "hospedagem_arquivos.h"
#include "simulator.h"

namespace norvik::sim {

namespace {

// The order numbers a detail request names: TikTok Shop's "ids" (comma-separated) or Shein's
// "orderNoList"; empty for any other body.
std::vector<std::string> NumerosDoDetalhe(const std::string& body) {
  const nlohmann::json corpo = nlohmann::json::parse(body, nullptr, false);
  std::vector<std::string> numeros;
  if (!corpo.is_object()) return numeros;
  if (corpo.contains("ids") && corpo["ids"].is_string()) {
    std::stringstream in(corpo["ids"].get<std::string>());
    for (std::string n; std::getline(in, n, ',');) numeros.push_back(n);
  } else if (corpo.contains("orderNoList") && corpo["orderNoList"].is_array()) {
    for (const auto& n : corpo["orderNoList"])
      if (n.is_string()) numeros.push_back(n.get<std::string>());
  }
  return numeros;
}

class DemoFulfilmentService : public Service {
 public:
  DemoFulfilmentService(const TokenService& tokens, std::shared_ptr<PedidosEstado> pedidos)
      : atendimento_(tokens, std::move(pedidos)) {}

  std::optional<Response> Handle(const RecordedRequest& request) override {
    if (request.path == std::string(FulfilmentService::kGateway) + "pedido/detalhe") {
      const std::vector<std::string> numeros = NumerosDoDetalhe(request.body);
      if (numeros.empty()) return std::nullopt;
      for (const std::string& n : numeros)
        if (!atendimento_.Pedidos().Get(n)) return std::nullopt;
    }
    return atendimento_.Handle(request);
  }

 private:
  FulfilmentService atendimento_;
};

PedidoEstado Pedido(const std::string& numero, const std::string& marketplace,
                    const std::string& status) {
  PedidoEstado p;
  p.numero = numero;
  p.marketplace = marketplace;
  p.status = status;
  return p;
}

}  // namespace

std::vector<PedidoEstado> DemoFulfilmentOrders() {
  // Mercado Livre: no pack, a drop-off shipment; the invoice goes as the order's fiscal document.
  // Its label is ready to print, to be dispatched from the next morning (Sao Paulo time).
  PedidoEstado ml = Pedido("2000009900000901", "ml", "paid");
  ml.envio = "43879900901";
  ml.subestado_envio = "ready_to_print";
  ml.rastreio = "MEL43879900901FMDOF01";
  ml.buffering = "2026-12-11T08:00:00.000-03:00";
  // Shopee: picked up at the seller's flagged address in its first slot; a tracking number once
  // the ship request is accepted, then the thermal label.
  PedidoEstado shopee = Pedido("261210DEMONF02", "shopee", "READY_TO_SHIP");
  shopee.enderecos = {{2001, {"default_address"}, {"1797206400"}},
                      {2002, {"pickup_address"}, {"1797210000", "1797213600"}}};
  shopee.rastreio_gerado = "BR261210DEMO02";
  shopee.plp = "PLP261210DEMO02";
  shopee.codigos_classificacao = {"SP-01", "CJ2", "R3"};
  shopee.transportadora = "Shopee Xpress";
  shopee.canal_logistico = 90006;
  // Shein: its label printable and its package known; the label is on the file host.
  PedidoEstado shein = Pedido("GSHDEMONF0903", "shein", "1");
  shein.etiqueta_pronta = true;
  shein.rastreio = "SHEINBR0903DEMO";
  shein.enderecos_etiqueta = {HospedagemArquivos::Caminho("GSHDEMONF0903.pdf")};
  // TikTok Shop: a package the marketplace's carrier collects at a drop-off point.
  PedidoEstado tiktok = Pedido("577099900000000904", "tiktok", "AWAITING_SHIPMENT");
  tiktok.pacote = "1153990000000904";
  tiktok.tipo_envio = "TIKTOK";
  tiktok.entrega = "DROP_OFF";
  tiktok.doc_url = HospedagemArquivos::Caminho("577099900000000904.pdf");
  return {ml, shopee, shein, tiktok};
}

std::shared_ptr<PedidosEstado> AddDemoFulfilment(Simulator& sim) {
  auto pedidos = std::make_shared<PedidosEstado>();
  for (const PedidoEstado& p : DemoFulfilmentOrders()) pedidos->Put(p);
  sim.AddService("/", std::make_shared<DemoFulfilmentService>(sim.Tokens(), pedidos));
  sim.AddService("/", std::make_shared<EnvioShopeeService>(sim.Tokens(), pedidos));
  sim.AddService(std::string(EtiquetasMlService::kPath),
                 std::make_shared<EtiquetasMlService>(sim.Tokens(), pedidos));
  sim.AddService("/", std::make_shared<EnvioTiktokService>(sim, pedidos));
  sim.AddService("/", std::make_shared<EnvioSheinService>(sim, pedidos));
  auto arquivos = std::make_shared<HospedagemArquivos>();
  sim.AddService(std::string(HospedagemArquivos::kPrefixo), arquivos);
  for (const std::string numero : {"577099900000000904", "GSHDEMONF0903"})
    arquivos->Publicar(numero + ".pdf", EtiquetaPdf(numero));
  return pedidos;
}

}  // namespace norvik::sim
