// A small built-in data set for the demo: new orders on the gateway's order listing (Shopee,
// Shein, TikTok Shop), on Mercado Livre and on the SkyHub order queue, answered by services
// mounted on the simulator.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pedidos_estado.h"
#include "service.h"

namespace norvik::sim {

class Simulator;
class TokenService;

// The gateway's order listing, POST kPath with "Authorization: Bearer <gateway token>". The
// account the token belongs to decides the marketplace, and with it the body read and the
// reply envelope. A token of no known account is refused with 401 in the envelope the body's
// shape points to.
class GatewayOrderService : public Service {
 public:
  static constexpr std::string_view kPath = "/zivazivu/index.php/pedido";

  // tokens must outlive the service's use.
  explicit GatewayOrderService(const TokenService& tokens);

  // marketplace: "shopee", "shein" or "tiktok"; anything else throws std::invalid_argument.
  void SetMarketplace(const std::string& client_id, const std::string& marketplace);
  std::string MarketplaceOf(const std::string& client_id) const;

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<std::string, std::string> marketplaces_;
};

// Mercado Livre under kPrefix: orders/search, orders/<id>, orders/<id>/billing_info,
// shipments/<id>, shipments/<id>/billing_info and packs/<id>. The access check
// (MercadoLivreAccess) stands before it.
class MercadoLivreDemoService : public Service {
 public:
  static constexpr std::string_view kPrefix = "/ml";

  std::optional<Response> Handle(const RecordedRequest& request) override;
};

// SkyHub under kPrefix: GET queues/orders hands out the head of the queue (an empty 204 once
// it is empty), DELETE queues/orders/<code> takes that order off the queue. The access check
// (SkyHubAccess with kDemoSkyHubEmail) stands before it.
class SkyHubDemoService : public Service {
 public:
  static constexpr std::string_view kPrefix = "/skyhub";

  SkyHubDemoService();
  // Puts the built-in orders back on the queue.
  void Refill();
  // Codes of the orders still queued, head first.
  std::vector<std::string> Queued() const;

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  mutable std::mutex lock_;
  std::vector<std::pair<std::string, std::string>> queue_;  // code, document
};

// The built-in order numbers, in the order the listings give them.
struct DemoOrderNumbers {
  static const std::vector<std::string>& Shopee();
  static const std::vector<std::string>& Shein();
  static const std::vector<std::string>& Tiktok();
  // Search results: the two orders of the pack, then the order without pack or shipment.
  static const std::vector<std::string>& MercadoLivre();
  static const std::vector<std::string>& SkyHub();
};

// Ids of the Mercado Livre documents behind the search.
inline constexpr std::string_view kDemoMlPackId = "2000004938271655";
inline constexpr std::string_view kDemoMlShipmentId = "43871256390";
inline constexpr std::string_view kDemoMlSellerId = "478055419";
// The e-mail of the demo SkyHub account ([SKYHUB] EMAIL of the monitor).
inline constexpr std::string_view kDemoSkyHubEmail = "demo@exemplo.com.br";

// The demo accounts: "demo-<marketplace>-client" / "demo-<marketplace>-secret" for
// marketplace in skyhub, ml, shopee, shein, tiktok.
std::vector<std::string> DemoMarketplaceNames();
std::string DemoClientId(std::string_view marketplace);
std::string DemoClientSecret(std::string_view marketplace);

// Mounts the gateway listing, the Shopee product operations (ShopeeStockService, with the
// demo database's Shopee listings), Mercado Livre ("/ml") and SkyHub ("/skyhub") services with the
// access checks of the last two, adds the demo accounts (the Mercado Livre one with
// kDemoMlSellerId) and tags the Shopee, Shein and TikTok Shop ones on the gateway listing; the
// gateway's order details know the demo's Shopee, TikTok Shop and Shein orders (DemoShopeeOrders,
// DemoTiktokOrders, DemoSheinOrders); the stock operations of Mercado Livre (the demo database's
// listing), Shein and TikTok Shop keep what the demo's group publishes; the fulfilment operations
// know the demo's invoiced orders (AddDemoFulfilment), whose store is returned.
std::shared_ptr<PedidosEstado> AddDemoMarketplaces(Simulator& sim);

}  // namespace norvik::sim
