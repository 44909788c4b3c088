// TikTok Shop products behind the gateway's stock operation: POST kPath with "Authorization:
// Bearer <gateway token>" of an account added here and {"produto_id": N, "skus": [{"id":
// "<sku id>", "inventory": [{"quantity": N}]}]} sets the stock of the product's SKUs, all or
// none. Product ids are whole JSON numbers (19 digits), SKU ids texts. Requests of other
// accounts go on to the next service (Shopee's on the same path). The last stock accepted
// per SKU is kept.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gateway_stock.h"

namespace norvik::sim {

class TokenService;

class TiktokStockService : public GatewayStockService {
 public:
  // tokens must outlive the service's use.
  explicit TiktokStockService(const TokenService& tokens);

  void SetProduct(uint64_t product_id, const std::vector<std::string>& sku_ids);
  // The last stock accepted for the SKU; none when nothing was accepted.
  std::optional<long long> LastStock(uint64_t product_id, const std::string& sku_id) const;

 private:
  Response Update(const std::string& body) override;

  mutable std::mutex lock_;
  std::map<uint64_t, std::map<std::string, std::optional<long long>>> products_;
};

}  // namespace norvik::sim
