// TikTok Shop shipments and labels through the gateway, over the per-order state
// (PedidosEstado): the package detail ("pedido/param_rastreio" {"package_id"}), the ship
// package request ("pedido/agendar_envio": "self_shipment" for SELLER packages, otherwise the
// hand-over method and the pickup slot the package detail offered) and the shipping document
// ("pedido/etiqueta" {"package_id", "document_format"}, its address in "data.doc_url"). The
// paths are shared with Shopee and Shein: bodies without "package_id", and packages of no
// TikTok Shop order, are left to the other services.
#pragma once

#include <memory>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class Simulator;

class EnvioTiktokService : public Service {
 public:
  // sim must outlive the service's use: it checks the gateway token and makes label paths
  // whole addresses (EnderecoCompleto).
  EnvioTiktokService(const Simulator& sim, std::shared_ptr<PedidosEstado> pedidos);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const Simulator& sim_;
  std::shared_ptr<PedidosEstado> pedidos_;
};

}  // namespace norvik::sim
