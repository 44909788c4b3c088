/*
 * Handle claims a stock request only when the gateway token's account was added with AddAccount.
 * Only those requests draw on the rate limit, and the ones it lets through go to the subclass's
 * Update.
 */
#include "gateway_stock.h"

#include <utility>

#include "token_service.h"

namespace norvik::sim {

GatewayStockService::GatewayStockService(const TokenService& tokens, std::string too_many)
    : tokens_(tokens), too_many_(std::move(too_many)) {}

void GatewayStockService::AddAccount(const std::string& client_id) {
  std::lock_guard guard(accounts_lock_);
  accounts_.insert(client_id);
}

std::optional<Response> GatewayStockService::Handle(const RecordedRequest& request) {
  if (request.method != "POST" || request.path != kPath) return std::nullopt;
  {
    std::lock_guard guard(accounts_lock_);
    if (!accounts_.count(tokens_.AccountOf(request.BearerToken()))) return std::nullopt;
  }
  if (auto refusal = limit_.Take(too_many_)) return refusal;
  return Update(request.body);
}

}  // namespace norvik::sim
