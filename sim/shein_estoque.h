// Shein listings behind the gateway's stock operation: POST kPath with "Authorization: Bearer
// <gateway token>" of an account added here and {"updateSkuInventoryQuantityRequests":
// [{"skuCode": "<code>", "changeInventoryQuantity": N}]} sets the stock of the SKUs, all or
// none. Requests of other accounts go on to the next service (Shopee's on the same path).
// The last stock accepted per SKU is kept.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gateway_stock.h"

namespace norvik::sim {

class TokenService;

class SheinStockService : public GatewayStockService {
 public:
  // tokens must outlive the service's use.
  explicit SheinStockService(const TokenService& tokens);

  void SetSkus(const std::vector<std::string>& sku_codes);
  // The last stock accepted for the SKU; none when nothing was accepted.
  std::optional<long long> LastStock(const std::string& sku_code) const;

 private:
  Response Update(const std::string& body) override;

  mutable std::mutex lock_;
  std::map<std::string, std::optional<long long>> skus_;
};

}  // namespace norvik::sim
