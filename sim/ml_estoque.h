// Mercado Livre listings under kPrefix: PUT kPrefix + "<item id>" with
// {"variations": [{"id": <variation id>, "available_quantity": N}]} sets the stock of the
// listing's variations, all or none. The access check (MercadoLivreAccess) stands before it.
// The last stock accepted per variation is kept.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rate_limit.h"
#include "service.h"

namespace norvik::sim {

class MercadoLivreStockService : public Service {
 public:
  static constexpr std::string_view kPrefix = "/ml/items/";

  // A listing with its variation ids.
  void SetItem(const std::string& item_id, const std::vector<std::string>& variations);
  // The last stock accepted for the variation; none when nothing was accepted.
  std::optional<long long> LastStock(const std::string& item_id,
                                     const std::string& variation_id) const;
  // The next `times` requests are refused with 429 (see RateLimit).
  void LimitRate(int times, int retry_after_seconds) { limit_.Set(times, retry_after_seconds); }

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  Response Update(const std::string& item_id, const std::string& body);

  mutable std::mutex lock_;
  std::map<std::string, std::map<std::string, std::optional<long long>>> items_;
  RateLimit limit_;
};

}  // namespace norvik::sim
