// The Mercado Livre, Shein and TikTok Shop stock operations as the monitor meets them over
// HTTP: what they refuse, what they keep, their 429s, and the gateway path they share with
// Shopee's (the token's account decides who answers).
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "access_checks.h"
#include "ml_estoque.h"
#include "shein_estoque.h"
#include "shopee_estoque.h"
#include "simulator.h"
#include "tiktok_estoque.h"

namespace norvik::sim {
namespace {

using nlohmann::json;

// Shopee, Shein and TikTok share this gateway path. Which service answers depends on the account
// behind the token.
constexpr const char* kGateway = "/zivazivu/index.php/produto/atualizar_estoque";
// Mercado Livre's stock update is a PUT on the item itself under "/ml/", so it meets the ml access
// check.
constexpr const char* kMl = "/ml/items/MLB1";

class StockServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each marketplace gets its own "<mp>-client" account. SetUp logs in with these names, and
    // Shein and TikTok register them with their services.
    for (const char* mp : {"shopee", "shein", "tiktok", "ml"})
      simulator_.AddAccount(std::string(mp) + "-client", std::string(mp) + "-secret");
    // Shopee's service is built here, while the other services are built in their member
    // initialisers. Those initialisers can use simulator_.Tokens() because simulator_ is declared
    // before them.
    shopee_ = std::make_shared<ShopeeStockService>(simulator_.Tokens());
    // The Shopee item 11 holds model 12, which is the only pair the update test sends.
    shopee_->SetItem(11, "NORMAL", {12});
    simulator_.AddService(std::string(ShopeeStockService::kPath), shopee_);
    ml_->SetItem("MLB1", {"175000000036"});
    // The access check goes on "/ml/" so the stock PUT needs the exchanged marketplace token, not
    // a gateway token.
    simulator_.RequireAccess("/ml/", MercadoLivreAccess(simulator_.Tokens()));
    simulator_.AddService(std::string(MercadoLivreStockService::kPrefix), ml_);
    // Registering the account ties requests from "shein-client" to this service on the shared
    // gateway path.
    shein_->AddAccount("shein-client");
    shein_->SetSkus({"I231-36"});
    simulator_.AddService(std::string(SheinStockService::kPath), shein_);
    tiktok_->AddAccount("tiktok-client");
    // The product id is given as an unsigned literal because it is too large for a double to hold
    // exactly.
    tiktok_->SetProduct(1729382256910270465ULL, {"1729382256910336001"});
    simulator_.AddService(std::string(TiktokStockService::kPath), tiktok_);
    simulator_.Start();
    client_ = std::make_unique<httplib::Client>(simulator_.BaseUrl());
    for (const char* mp : {"shopee", "shein", "tiktok", "ml"}) {
      httplib::Result result =
          client_->Post("/v2/index.php/auth/token",
                        httplib::Params{{"grant_type", "client_credentials"},
                                        {"client_id", std::string(mp) + "-client"},
                                        {"client_secret", std::string(mp) + "-secret"},
                                        {"client_document", "12345678000199"}});
      ASSERT_TRUE(result && result->status == 200) << mp;
      tokens_[mp] = json::parse(result->body).value("access_token", "");
    }
    // Mercado Livre takes the marketplace token the gateway hands out.
    httplib::Result granted =
        client_->Get("/zivazivu/index.php/sistema/accesstoken?access_token=" + tokens_["ml"] +
                     "&versao=1.0.0&sistema=NorvikMonitor");
    ASSERT_TRUE(granted && granted->status == 200);
    // The ml gateway token is replaced by the marketplace token it is exchanged for, so Send uses
    // the right kind of token for each marketplace.
    tokens_["ml"] = json::parse(granted->body).value("access_token", "");
  }

  httplib::Result Send(const std::string& marketplace, const std::string& body) {
    const httplib::Headers headers = {{"Authorization", "Bearer " + tokens_[marketplace]}};
    // ml is the only marketplace with its own route and PUT method. Every other key goes to the
    // gateway path with POST.
    if (marketplace == "ml") return client_->Put(kMl, headers, body, "application/json");
    return client_->Post(kGateway, headers, body, "application/json");
  }

  Simulator simulator_;
  std::shared_ptr<ShopeeStockService> shopee_;
  std::shared_ptr<MercadoLivreStockService> ml_ = std::make_shared<MercadoLivreStockService>();
  std::shared_ptr<SheinStockService> shein_ =
      std::make_shared<SheinStockService>(simulator_.Tokens());
  std::shared_ptr<TiktokStockService> tiktok_ =
      std::make_shared<TiktokStockService>(simulator_.Tokens());
  std::unique_ptr<httplib::Client> client_;
  std::map<std::string, std::string> tokens_;
};

TEST_F(StockServicesTest, MalformedOrUnknownUpdatesAreRefusedAndChangeNothing) {
  struct Case {
    const char* marketplace;
    const char* body;
    int status;
    // Each case passes when this fragment appears anywhere in the reply body.
    const char* said;  // part of the reply
  } cases[] = {
      {"ml", "not json", 400, "bad_request"},
      {"ml", R"({"variations":[]})", 400, "variations must be a non-empty list"},
      {"ml", R"({"variations":[{"id":"abc","available_quantity":1}]})", 400, "variation id"},
      {"ml", R"({"variations":[{"id":"175000000036","available_quantity":1.5}]})", 400,
       "available_quantity"},
      {"ml", R"({"variations":[{"id":"175000000036","available_quantity":-1}]})", 400,
       "available_quantity"},
      {"ml",
       R"({"variations":[{"id":"175000000036","available_quantity":1},{"id":"9","available_quantity":1}]})",
       400, "Variation 9 not found"},
      {"shein", R"({"updateSkuInventoryQuantityRequests":{}})", 400, "non-empty list"},
      {"shein",
       R"({"updateSkuInventoryQuantityRequests":[{"skuCode":36,"changeInventoryQuantity":1}]})",
       400, "skuCode must be a text"},
      {"shein",
       R"({"updateSkuInventoryQuantityRequests":[{"skuCode":"I231-36","changeInventoryQuantity":"1"}]})",
       400, "changeInventoryQuantity"},
      {"shein",
       R"({"updateSkuInventoryQuantityRequests":[{"skuCode":"X","changeInventoryQuantity":1}]})",
       200, "skuCode not exist: X"},
      // A product id that went through floating point.
      {"tiktok",
       R"({"produto_id":1.7293822569102705e18,"skus":[{"id":"1729382256910336001","inventory":[{"quantity":1}]}]})",
       400, "produto_id must be a whole number"},
      {"tiktok",
       R"({"produto_id":"1729382256910270465","skus":[{"id":"1729382256910336001","inventory":[{"quantity":1}]}]})",
       400, "produto_id must be a whole number"},
      {"tiktok",
       R"({"produto_id":1729382256910270464,"skus":[{"id":"1729382256910336001","inventory":[{"quantity":1}]}]})",
       200, "Product does not exist"},
      {"tiktok",
       R"({"produto_id":1729382256910270465,"skus":[{"id":1729382256910336001,"inventory":[{"quantity":1}]}]})",
       400, "sku id must be a text"},
      {"tiktok",
       R"({"produto_id":1729382256910270465,"skus":[{"id":"1729382256910336001","inventory":[]}]})",
       400, "inventory must hold one quantity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    httplib::Result result = Send(c.marketplace, c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_NE(result->body.find(c.said), std::string::npos) << result->body;
  }
  // None of the refused or unknown updates may store a stock value.
  EXPECT_EQ(ml_->LastStock("MLB1", "175000000036"), std::nullopt);
  EXPECT_EQ(shein_->LastStock("I231-36"), std::nullopt);
  EXPECT_EQ(tiktok_->LastStock(1729382256910270465ULL, "1729382256910336001"), std::nullopt);
}

TEST_F(StockServicesTest, EachAccountsUpdateReachesItsMarketplaceAndIsKept) {
  struct Case {
    const char* marketplace;
    const char* body;
    // A fragment that only an accepted reply contains.
    const char* accepted;  // part of the reply
  } cases[] = {
      {"ml", R"({"variations":[{"id":"175000000036","available_quantity":7}]})",
       R"("available_quantity":7)"},
      {"shopee", R"({"item_id":11,"stock_list":[{"model_id":12,"seller_stock":[{"stock":8}]}]})",
       R"("message":"")"},
      {"shein",
       R"({"updateSkuInventoryQuantityRequests":[{"skuCode":"I231-36","changeInventoryQuantity":9}]})",
       R"("msg":"OK")"},
      {"tiktok",
       R"({"produto_id":1729382256910270465,"skus":[{"id":"1729382256910336001","inventory":[{"quantity":10}]}]})",
       R"("message":"Success")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marketplace);
    httplib::Result result = Send(c.marketplace, c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_NE(result->body.find(c.accepted), std::string::npos) << result->body;
  }
  // The quantities 7, 8, 9 and 10 are all different, so each stored value shows that its own
  // marketplace's update arrived and was kept.
  EXPECT_EQ(ml_->LastStock("MLB1", "175000000036"), 7);
  EXPECT_EQ(shopee_->LastStock(11, 12), 8);
  EXPECT_EQ(shein_->LastStock("I231-36"), 9);
  EXPECT_EQ(tiktok_->LastStock(1729382256910270465ULL, "1729382256910336001"), 10);
}

TEST_F(StockServicesTest, A429CarriesItsRetryAfterTheGivenNumberOfTimes) {
  const char* body =
      R"({"updateSkuInventoryQuantityRequests":[{"skuCode":"I231-36","changeInventoryQuantity":3}]})";
  // The first two requests are refused with Retry-After 7. The third request is served normally.
  shein_->LimitRate(2, 7);
  for (int i = 0; i < 2; ++i) {
    httplib::Result refused = Send("shein", body);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "7");
    // A refused request stores nothing. The stock stays unset until the accepted third request
    // stores 3.
    EXPECT_EQ(shein_->LastStock("I231-36"), std::nullopt);
  }
  httplib::Result accepted = Send("shein", body);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200);
  EXPECT_EQ(shein_->LastStock("I231-36"), 3);
}

}  // namespace
}  // namespace norvik::sim
