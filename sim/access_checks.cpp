/*
 * Builds the two access-check closures. Each returns nothing to let a request through, or the JSON
 * 401 or 403 response the real service sends. MercadoLivreAccess keeps only a reference to the
 * TokenService, while SkyHubAccess moves its keys into the closure.
 */
#include "access_checks.h"

#include <nlohmann/json.hpp>

#include "token_service.h"

namespace norvik::sim {

AccessCheck MercadoLivreAccess(const TokenService& tokens) {
  return [&tokens](const RecordedRequest& request) -> std::optional<Response> {
    const std::string token = request.BearerToken();
    if (tokens.IsValidMarketplaceToken(token)) {
      // A seller's orders are searched with that seller's own token.
      if (!request.path.ends_with("/orders/search") ||
          request.Param("seller") == tokens.SellerId(tokens.AccountOf(token)))
        return std::nullopt;
      // Reached only for an order search whose seller parameter differs from the token's seller,
      // e.g. seller=2 with a token of seller 1. ordered_json keeps the keys in the order written
      // here.
      nlohmann::ordered_json body = {{"message", "caller.id does not match"},
                                     {"error", "forbidden"},
                                     {"status", 403},
                                     {"cause", nlohmann::ordered_json::array()}};
      return JsonResponse(403, body.dump());
    }
    // Any token IsValidMarketplaceToken refuses ends here, whatever the path.
    nlohmann::ordered_json body = {{"message", "invalid access token"},
                                   {"error", "unauthorized"},
                                   {"status", 401},
                                   {"cause", nlohmann::ordered_json::array()}};
    return JsonResponse(401, body.dump());
  };
}

AccessCheck SkyHubAccess(SkyHubKeys keys) {
  return [keys = std::move(keys)](const RecordedRequest& request) -> std::optional<Response> {
    const std::pair<const char*, const std::string*> expected[] = {
        {"X-User-Email", &keys.email},
        {"X-Api-Key", &keys.api_key},
        {"X-Accountmanager-Key", &keys.account_manager_key}};
    for (const auto& [name, value] : expected) {
      // The headers are checked in the array's order and the first failure returns, naming that
      // header in the error. An empty configured key refuses every request, whatever the header
      // holds.
      if (value->empty() || !request.HasHeader(name) || request.Header(name) != *value) {
        nlohmann::ordered_json body = {
            {"error", std::string("Acesso negado: cabeçalho ") + name + " ausente ou inválido"}};
        return JsonResponse(401, body.dump());
      }
    }
    return std::nullopt;
  };
}

}  // namespace norvik::sim
