// Shein scheduling and labels through the gateway, over the per-order state (PedidosEstado):
// "pedido/agendar_envio" {"orderNo", "expressNos"} answers one "info" element per package of
// the order, with an "errorMessage" for each that failed; "pedido/etiqueta" {"orderNo",
// "packageNo"} answers the label addresses ("filePdfUrl"). The paths are shared with Shopee
// and TikTok Shop: bodies without "orderNo", and orders of another marketplace, are left to
// the other services.
#pragma once

#include <memory>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class Simulator;

class EnvioSheinService : public Service {
 public:
  // sim must outlive the service's use: it checks the gateway token and makes label paths
  // whole addresses (EnderecoCompleto).
  EnvioSheinService(const Simulator& sim, std::shared_ptr<PedidosEstado> pedidos);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const Simulator& sim_;
  std::shared_ptr<PedidosEstado> pedidos_;
};

}  // namespace norvik::sim
