// The gateway's token service: issues gateway tokens to known accounts, hands out the
// Mercado Livre seller id and the marketplace token. Other services check tokens here.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "service.h"

namespace norvik::sim {

class TokenService : public Service {
 public:
  static constexpr std::string_view kTokenPath = "/v2/index.php/auth/token";
  static constexpr std::string_view kVariablesPath = "/v1/index.php/mercadolivre/variaveis";
  static constexpr std::string_view kAccessTokenPath = "/zivazivu/index.php/sistema/accesstoken";

  TokenService();

  // Registers (or replaces) an account. An empty seller id gets a generated numeric one.
  void AddAccount(const std::string& client_id, const std::string& client_secret,
                  const std::string& seller_id = "");
  void SetSellerId(const std::string& client_id, const std::string& seller_id);
  std::string SellerId(const std::string& client_id) const;

  // Lifetime of new gateway tokens: reported as "expires_in" and enforced. Default 3600 s.
  void SetExpiresIn(int seconds);
  // Lifetime of new marketplace tokens: reported as "expires" and enforced. Default 3600 s.
  void SetMarketplaceTokenLifetime(int seconds);

  bool IsValidGatewayToken(std::string_view token) const;
  bool IsValidMarketplaceToken(std::string_view token) const;
  // Client id of the account a valid gateway or marketplace token belongs to; empty otherwise.
  std::string AccountOf(std::string_view token) const;
  // Every token issued so far becomes invalid.
  void ExpireTokens();

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  using Clock = std::chrono::system_clock;
  struct Account {
    std::string secret;
    std::string seller_id;
  };
  struct Issued {
    std::string client_id;
    Clock::time_point expires;
    bool gateway;
  };

  Response IssueGatewayToken(const RecordedRequest& request);
  Response SellerVariables(const RecordedRequest& request);
  Response MarketplaceToken(const RecordedRequest& request);
  std::string NewTokenLocked(const std::string& client_id, int lifetime, bool gateway);
  const Issued* FindValidLocked(std::string_view token, bool gateway) const;

  mutable std::mutex lock_;
  std::map<std::string, Account> accounts_;
  std::map<std::string, Issued, std::less<>> tokens_;
  std::mt19937_64 random_;
  int expires_in_ = 3600;
  int marketplace_lifetime_ = 3600;
  int next_seller_ = 100000001;
};

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string LocalDateTime(std::chrono::system_clock::time_point when);

}  // namespace norvik::sim
