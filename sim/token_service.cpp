/*
 * Keeps the simulated gateway's accounts and issued tokens behind one mutex and serves three
 * paths. A POST form trades client credentials for a gateway token. Two GETs take a valid gateway
 * token as the access_token parameter: one returns the account's seller id, the other issues a
 * marketplace token. All tokens live in one map keyed by their text; each entry is tagged gateway
 * or marketplace and holds its client id and expiry. A check looks the text up, rejects the other
 * kind and compares the expiry with the clock. Methods ending in Locked expect the caller to hold
 * lock_.
 */
#include "token_service.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace norvik::sim {

namespace {

using nlohmann::json;

// Wraps a JSON body, dumped to compact text, as a response with the given status.
Response Json(int status, const json& body) {
  return JsonResponse(status, body.dump());
}

// A missing field and an empty one both give an empty text, so callers treat them alike.
std::string FieldValue(const Fields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

// Converts through time_t, so fractions of a second are dropped. localtime_r fills a local struct
// instead of the shared static one of localtime. The 32-byte buffer holds the 19 characters of the
// format with room to spare.
std::string LocalDateTime(std::chrono::system_clock::time_point when) {
  std::time_t time = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Seeds the generator from random_device, so token texts differ from run to run.
TokenService::TokenService() : random_(std::random_device{}()) {}

void TokenService::AddAccount(const std::string& client_id, const std::string& client_secret,
                              const std::string& seller_id) {
  std::lock_guard guard(lock_);
  // An empty seller id takes the counter's next value: 100000001 first, then 100000002, and so on.
  // The counter advances only when it is used. Replacing an account keeps none of its old values.
  std::string seller = seller_id.empty() ? std::to_string(next_seller_++) : seller_id;
  accounts_[client_id] = Account{client_secret, seller};
}

void TokenService::SetSellerId(const std::string& client_id, const std::string& seller_id) {
  std::lock_guard guard(lock_);
  // operator[] creates an account with an empty secret for an unknown client id. Such an account
  // can never get a token, because a form with an empty client_secret is refused as a missing
  // field.
  accounts_[client_id].seller_id = seller_id;
}

std::string TokenService::SellerId(const std::string& client_id) const {
  std::lock_guard guard(lock_);
  auto it = accounts_.find(client_id);
  return it == accounts_.end() ? std::string() : it->second.seller_id;
}

void TokenService::SetExpiresIn(int seconds) {
  std::lock_guard guard(lock_);
  expires_in_ = seconds;
}

void TokenService::SetMarketplaceTokenLifetime(int seconds) {
  std::lock_guard guard(lock_);
  marketplace_lifetime_ = seconds;
}

bool TokenService::IsValidGatewayToken(std::string_view token) const {
  std::lock_guard guard(lock_);
  return FindValidLocked(token, true) != nullptr;
}

bool TokenService::IsValidMarketplaceToken(std::string_view token) const {
  std::lock_guard guard(lock_);
  return FindValidLocked(token, false) != nullptr;
}

// A token text has one map entry of one kind, so at most one of the two lookups can succeed.
std::string TokenService::AccountOf(std::string_view token) const {
  std::lock_guard guard(lock_);
  const Issued* issued = FindValidLocked(token, true);
  if (issued == nullptr) issued = FindValidLocked(token, false);
  return issued == nullptr ? std::string() : issued->client_id;
}

void TokenService::ExpireTokens() {
  std::lock_guard guard(lock_);
  // Drops every issued token, expired or not. Accounts stay, so a new token can be requested at
  // once.
  tokens_.clear();
}

// Only the token path answers a wrong method itself (405). On the other paths a non-GET falls
// through to the next service, as does any unknown path.
std::optional<Response> TokenService::Handle(const RecordedRequest& request) {
  if (request.path == kTokenPath) {
    if (request.method != "POST") return Json(405, {{"message", "method not allowed"}});
    return IssueGatewayToken(request);
  }
  if (request.method != "GET") return std::nullopt;
  if (request.path == kVariablesPath) return SellerVariables(request);
  if (request.path == kAccessTokenPath) return MarketplaceToken(request);
  return std::nullopt;
}

Response TokenService::IssueGatewayToken(const RecordedRequest& request) {
  Fields form = request.FormFields();
  // The fields are checked in this order, so the first missing one names the error. The grant
  // type's value is checked only after all four are present.
  for (const char* name : {"grant_type", "client_id", "client_secret", "client_document"}) {
    if (FieldValue(form, name).empty()) {
      return Json(400, {{"message", std::string("missing field: ") + name}});
    }
  }
  if (FieldValue(form, "grant_type") != "client_credentials") {
    return Json(400, {{"error", "unsupported_grant_type"},
                      {"error_description", "unsupported_grant_type"}});
  }
  // The lock is taken only after the form checks, which touch no shared state.
  std::lock_guard guard(lock_);
  auto account = accounts_.find(FieldValue(form, "client_id"));
  // An unknown client id and a wrong secret give the same 401.
  if (account == accounts_.end() || account->second.secret != FieldValue(form, "client_secret")) {
    return Json(401, {{"error", "invalid_client"}, {"error_description", "invalid_client"}});
  }
  std::string token = NewTokenLocked(account->first, expires_in_, true);
  return Json(200,
              {{"access_token", token}, {"token_type", "Bearer"}, {"expires_in", expires_in_}});
}

Response TokenService::SellerVariables(const RecordedRequest& request) {
  std::lock_guard guard(lock_);
  const Issued* issued = FindValidLocked(request.Param("access_token"), true);
  if (issued == nullptr) return Json(401, {{"message", "invalid token"}});
  auto account = accounts_.find(issued->client_id);
  std::string seller = account == accounts_.end() ? std::string() : account->second.seller_id;
  return Json(200, {{"seller_id", seller}});
}

Response TokenService::MarketplaceToken(const RecordedRequest& request) {
  std::lock_guard guard(lock_);
  const Issued* issued = FindValidLocked(request.Param("access_token"), true);
  // An invalid or expired gateway token still answers 200, with success as the text "false".
  if (issued == nullptr) return Json(200, {{"success", "false"}, {"message", "Token inválido"}});
  std::string token = NewTokenLocked(issued->client_id, marketplace_lifetime_, false);
  // The expiry is read back from the entry just stored, so the reported time is the one that is
  // enforced.
  std::string expires = LocalDateTime(tokens_.find(token)->second.expires);
  return Json(
      200, {{"success", "true"}, {"message", ""}, {"access_token", token}, {"expires", expires}});
}

// Builds a prefix (GW- for gateway, APP- otherwise) plus 32 hex digits, drawing again on a clash
// with a stored token. Nothing here removes expired entries, so the map keeps them until
// ExpireTokens.
std::string TokenService::NewTokenLocked(const std::string& client_id, int lifetime, bool gateway) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  do {
    token = gateway ? "GW-" : "APP-";
    // random_() % 16 keeps the low four bits of a 64-bit draw. Since 16 divides 2^64, each digit
    // is equally likely.
    for (int i = 0; i < 32; ++i) token.push_back(kDigits[random_() % 16]);
  } while (tokens_.contains(token));
  tokens_.emplace(token, Issued{client_id, Clock::now() + std::chrono::seconds(lifetime), gateway});
  return token;
}

const TokenService::Issued* TokenService::FindValidLocked(std::string_view token,
                                                          bool gateway) const {
  auto it = tokens_.find(token);
  // The transparent comparator std::less<> lets a string_view search the map without building a
  // string.
  if (it == tokens_.end() || it->second.gateway != gateway) return nullptr;
  // The expiry is exclusive: a token stops being valid at its expiry instant.
  return Clock::now() < it->second.expires ? &it->second : nullptr;
}

}  // namespace norvik::sim
