// What the Shein and TikTok Shop stock operations share: the gateway path they have in common
// with Shopee's, where the account of the request's gateway token decides who answers.
// Requests of an account added here are the service's own (refused with 429 while a rate
// limit lasts); the others go on to the next service.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "rate_limit.h"
#include "service.h"

namespace norvik::sim {

class TokenService;

class GatewayStockService : public Service {
 public:
  static constexpr std::string_view kPath = "/zivazivu/index.php/produto/atualizar_estoque";

  void AddAccount(const std::string& client_id);
  // The next `times` requests are refused with 429 (see RateLimit).
  void LimitRate(int times, int retry_after_seconds) { limit_.Set(times, retry_after_seconds); }

  std::optional<Response> Handle(const RecordedRequest& request) final;

 protected:
  // tokens must outlive the service's use; too_many is the body of a 429.
  GatewayStockService(const TokenService& tokens, std::string too_many);
  // Answers a request of one of the accounts.
  virtual Response Update(const std::string& body) = 0;

 private:
  const TokenService& tokens_;
  const std::string too_many_;
  std::mutex accounts_lock_;
  std::set<std::string> accounts_;
  RateLimit limit_;
};

}  // namespace norvik::sim
