// The access checks of Mercado Livre and SkyHub come before anything a test scripts: a request
// the real service refuses is refused whatever rule stands behind the check.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "access_checks.h"
#include "simulator.h"

namespace norvik::sim {
namespace {

using nlohmann::json;

class AccessChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check is built on the simulator's own token service, so the tokens issued through this
    // simulator are the ones it judges. It is registered before Start, so every request under
    // "/ml/" meets it.
    simulator_.RequireAccess("/ml/", MercadoLivreAccess(simulator_.Tokens()));
    // Only this e-mail is known to the check. The "another e-mail" case below shows that a
    // different address is refused even when both keys are right.
    simulator_.RequireAccess("/skyhub/", SkyHubAccess({"loja@exemplo.com.br"}));
    simulator_.On("GET", "/ml/orders/1").Reply(200, R"({"id":1})");
    // The same order is also scripted outside the checked prefix, so a test can show that only
    // paths starting with "/ml/" meet the check.
    simulator_.On("GET", "/mlx/orders/1").Reply(200, R"({"id":1})");
    simulator_.On("GET", "/skyhub/queues/orders").Reply(200, R"({"code":"A-1"})");
    // GatewayToken logs in with these credentials, so every token in these tests belongs to
    // "acme".
    simulator_.AddAccount("acme", "pw");
    simulator_.Start();
    client_ = std::make_unique<httplib::Client>(simulator_.BaseUrl());
    // A five-second read timeout makes a hung reply fail the test instead of stalling it.
    client_->set_read_timeout(5, 0);
  }

  std::string GatewayToken() {
    httplib::Result result = client_->Post("/v2/index.php/auth/token",
                                           httplib::Params{{"grant_type", "client_credentials"},
                                                           {"client_id", "acme"},
                                                           {"client_secret", "pw"},
                                                           {"client_document", "1"}});
    // Yields "" when no reply arrives or when the reply has no access_token, so callers can assert
    // on emptiness.
    return result ? json::parse(result->body).value("access_token", "") : "";
  }
  std::string MarketplaceToken() {
    // Each call logs in again, so every call returns a newly issued marketplace token that was
    // exchanged for a fresh gateway token.
    httplib::Result result =
        client_->Get("/zivazivu/index.php/sistema/accesstoken?access_token=" + GatewayToken() +
                     "&versao=1.0.0&sistema=NorvikMonitor");
    return result ? json::parse(result->body).value("access_token", "") : "";
  }

  Simulator simulator_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(AccessChecksTest, MercadoLivreWantsAValidUnexpiredMarketplaceToken) {
  const std::string valid = MarketplaceToken();
  ASSERT_FALSE(valid.empty());
  // With a lifetime of zero, the next marketplace token is expired as soon as it is issued.
  // `valid` was issued earlier and still passes.
  simulator_.Tokens().SetMarketplaceTokenLifetime(0);
  const std::string expired = MarketplaceToken();
  // Only the "Bearer" scheme, in any letter case, with a live marketplace token passes. A gateway
  // token is refused here even though it was properly issued, because the check wants the
  // exchanged token.
  struct Case {
    const char* name;
    std::string authorization;  // empty: no header
    int status;
  } cases[] = {
      {"valid token", "Bearer " + valid, 200},
      {"bearer in other letter case", "bearer " + valid, 200},
      {"no header", "", 401},
      {"empty token", "Bearer ", 401},
      {"made-up token", "Bearer APP-0123456789abcdef", 401},
      {"gateway token", "Bearer " + GatewayToken(), 401},
      {"expired token", "Bearer " + expired, 401},
      {"other scheme", "Basic " + valid, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    // An empty authorization leaves the header out. That differs from the "Bearer " case, which
    // sends the header with an empty token.
    if (!c.authorization.empty()) headers.emplace("Authorization", c.authorization);
    httplib::Result result = client_->Get("/ml/orders/1", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // Refusals come in the check's own JSON envelope. Successes carry the scripted body, which
    // shows the request reached the scripted rule only when the check let it through.
    const json body = json::parse(result->body);
    if (c.status == 401) {
      EXPECT_EQ(body["message"], "invalid access token");
      EXPECT_EQ(body["status"], 401);
    } else {
      EXPECT_EQ(body["id"], 1);
    }
  }
  // Only paths under the prefix are checked.
  EXPECT_EQ(client_->Get("/mlx/orders/1")->status, 200);
  // Every token issued so far stops working.
  simulator_.ExpireTokens();
  // After ExpireTokens, the same header that passed in the loop now gets 401.
  EXPECT_EQ(client_->Get("/ml/orders/1", {{"Authorization", "Bearer " + valid}})->status, 401);
}

// An order search names the seller the token belongs to; another seller's is refused.
TEST_F(AccessChecksTest, MercadoLivreSearchesOnlyTheTokensOwnSeller) {
  // Ties acme's tokens to seller 555111. The search check compares the seller query parameter
  // against this id.
  simulator_.Tokens().SetSellerId("acme", "555111");
  // A second account with its own seller id. Its seller exists but does not belong to the caller's
  // token, and the search is still refused.
  simulator_.AddAccount("outra", "pw2", "777222");
  simulator_.On("GET", "/ml/orders/search").Reply(200, R"({"results":[]})");
  const httplib::Headers headers = {{"Authorization", "Bearer " + MarketplaceToken()}};
  EXPECT_EQ(client_->Get("/ml/orders/search?seller=555111&offset=0", headers)->status, 200);
  // An empty seller is refused like a foreign one. The status is 403 rather than 401 because the
  // token itself is valid.
  for (const char* seller : {"777222", ""}) {
    SCOPED_TRACE(seller);
    httplib::Result result =
        client_->Get(std::string("/ml/orders/search?seller=") + seller, headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 403);
    EXPECT_EQ(json::parse(result->body)["message"], "caller.id does not match");
  }
  // A path that is not a search carries no seller parameter, so only the token check applies to
  // it.
  EXPECT_EQ(client_->Get("/ml/orders/1", headers)->status, 200);  // other paths name no seller
}

TEST_F(AccessChecksTest, SkyHubWantsTheAccountsThreeHeaders) {
  const httplib::Headers good = {{"X-User-Email", "loja@exemplo.com.br"},
                                 {"x-Api-Key", "qTr_k7Vad29hwLpEz614"},
                                 {"x-accountmanager-key", "kTmRwZbEqH"}};
  // Copies `good` without the header spelled exactly as `name`. Every name passed below is spelled
  // as it is in `good`.
  auto without = [&](const std::string& name) {
    httplib::Headers headers;
    for (const auto& [key, value] : good)
      if (key != name) headers.emplace(key, value);
    return headers;
  };
  // Dropping the header before adding the new value keeps the copy from carrying two values for
  // the same name.
  auto with = [&](const std::string& name, const std::string& value) {
    httplib::Headers headers = without(name);
    headers.emplace(name, value);
    return headers;
  };
  struct Case {
    const char* name;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"all three", good, 200},
      {"no e-mail", without("X-User-Email"), 401},
      {"empty e-mail", with("X-User-Email", ""), 401},
      {"another e-mail", with("X-User-Email", "outra@exemplo.com.br"), 401},
      {"no API key", without("x-Api-Key"), 401},
      {"wrong API key", with("x-Api-Key", "qTr_k7Vad29hwLpEz615"), 401},
      {"no account manager key", without("x-accountmanager-key"), 401},
      {"wrong account manager key", with("x-accountmanager-key", "x"), 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Result result = client_->Get("/skyhub/queues/orders", c.headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // The scripted queue body has a "code" member. Its presence shows whether the request got past
    // the check.
    EXPECT_EQ(json::parse(result->body).contains("code"), c.status == 200);
  }
}

}  // namespace
}  // namespace norvik::sim
