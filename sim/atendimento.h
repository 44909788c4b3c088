// The fulfilment operations over the per-order state (PedidosEstado): the gateway's status
// queries (Shopee "pedido/status", TikTok Shop and Shein "pedido/detalhe") and invoice upload
// ("notafiscal/upload"), and Mercado Livre's order, shipment, invoice data and pack fiscal
// documents. An uploaded invoice must be well-formed UTF-8 XML carrying the order's key;
// Mercado Livre's pack upload must be multipart with the part "fiscal_document".
#pragma once

#include <memory>
#include <string_view>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class TokenService;

class FulfilmentService : public Service {
 public:
  static constexpr std::string_view kGateway = "/zivazivu/index.php/";
  static constexpr std::string_view kMl = "/ml/";
  // At most this many orders per status request, as the marketplaces allow.
  static constexpr size_t kMaxShopee = 50;
  static constexpr size_t kMaxTiktok = 50;
  static constexpr size_t kMaxShein = 20;

  // tokens must outlive the service's use.
  FulfilmentService(const TokenService& tokens, std::shared_ptr<PedidosEstado> pedidos);
  PedidosEstado& Pedidos() { return *pedidos_; }

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  std::optional<Response> Gateway(const RecordedRequest& request, const std::string& op);
  std::optional<Response> MercadoLivre(const RecordedRequest& request, const std::string& path);

  const TokenService& tokens_;
  std::shared_ptr<PedidosEstado> pedidos_;
};

}  // namespace norvik::sim
