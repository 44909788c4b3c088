// Shein listings behind the gateway's stock operation: POST kPath with "Authorization: Bearer
// <gateway token>" of an account added here and {"updateSkuInventoryQuantityRequests":
// [{"skuCode": "<code>", "changeInventoryQuantity": N}]} sets the stock of the SKUs, all or
// none. Requests of other accounts go on to the next service (Shopee's on the same path).
// The last stock accepted per SKU is kept.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rate_limit.h"
#include "service.h"

namespace norvik::sim {

class TokenService;

class SheinStockService : public Service {
 public:
  static constexpr std::string_view kPath = "/zivazivu/index.php/produto/atualizar_estoque";

  // tokens must outlive the service's use.
  explicit SheinStockService(const TokenService& tokens);

  // A gateway account whose stock requests are Shein's.
  void AddAccount(const std::string& client_id);
  void SetSkus(const std::vector<std::string>& sku_codes);
  // The last stock accepted for the SKU; none when nothing was accepted.
  std::optional<long long> LastStock(const std::string& sku_code) const;
  // The next `times` requests are refused with 429 (see RateLimit).
  void LimitRate(int times, int retry_after_seconds) { limit_.Set(times, retry_after_seconds); }

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  Response Update(const std::string& body);

  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::set<std::string> accounts_;
  std::map<std::string, std::optional<long long>> skus_;
  RateLimit limit_;
};

}  // namespace norvik::sim
