// Shopee's shipment and label operations through the gateway, over the per-order state
// (PedidosEstado): shipping parameters ("pedido/param_rastreio"), the ship request
// ("pedido/agendar_envio": pickup at an offered address and time slot, or drop-off), the
// tracking number ("pedido/rastreio"), the shipping document data with the recipient sort codes
// ("pedido/info_transporte"), and the label documents: generation ("pedido/gerar_etiqueta"), its
// state ("pedido/status_etiqueta") and the file ("pedido/etiqueta": a PDF for
// NORMAL_AIR_WAYBILL, a zip archive with the ZPL text for THERMAL_AIR_WAYBILL). Other
// marketplaces share these paths: a body that is not Shopee's, or an order of another
// marketplace, is left to their services.
#pragma once

#include <memory>
#include <string_view>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class TokenService;

class EnvioShopeeService : public Service {
 public:
  static constexpr std::string_view kGateway = "/zivazivu/index.php/";
  // At most this many orders per label generation or state request.
  static constexpr size_t kMaxDocumentos = 25;

  // tokens must outlive the service's use.
  EnvioShopeeService(const TokenService& tokens, std::shared_ptr<PedidosEstado> pedidos);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const TokenService& tokens_;
  std::shared_ptr<PedidosEstado> pedidos_;
};

// The ZPL label Shopee prints for the order.
std::string EtiquetaZplShopee(const PedidoEstado& pedido);

}  // namespace norvik::sim
