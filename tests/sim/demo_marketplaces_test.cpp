// The demo data set as the monitor meets it over HTTP: the gateway's order listing per
// marketplace, Mercado Livre's documents, the SkyHub queue, and norvik-sim --demo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "demo_documentos.h"
#include "demo_marketplaces.h"
#include "simulator.h"

// posix_spawn takes the environment explicitly, so the spawned program gets this process's
// environment through the POSIX `environ` variable.
extern char** environ;

namespace norvik::sim {
namespace {

using nlohmann::json;

// One listing path serves every gateway marketplace. The account behind the bearer token decides
// which marketplace's service answers.
constexpr const char* kListing = "/zivazivu/index.php/pedido";
const std::string kPack = std::string(kDemoMlPackId);
const std::string kShipment = std::string(kDemoMlShipmentId);

// These are the bodies the monitor sends for a first page. Each uses its marketplace's own field
// names and paging fields: an empty offset, page "1", or an empty next_page.
const char* const kShopeeBody =
    R"({"pageSize": "100", "offset": "", "timeFrom": "1721865600", "timeTo": "1723075200" })";
const char* const kSheinBody =
    R"({"queryType": 2, "startTime": "2024-07-25 11:00:00", "endTime": "2024-07-27 11:00:00", )"
    R"("page": "1", "pageSize": "30", "orderStatus": "1" })";
const char* const kTiktokBody =
    R"({"page_size": "100", "next_page": "", "update_time_ge": 1721865600, )"
    R"("order_status": "AWAITING_SHIPMENT" })";

// `marketplace` picks the demo account whose credentials are used. The EXPECT reports which
// marketplace failed to log in but still lets the caller continue with "".
std::string GatewayToken(httplib::Client& client, const std::string& marketplace) {
  httplib::Params form = {{"grant_type", "client_credentials"},
                          {"client_id", DemoClientId(marketplace)},
                          {"client_secret", DemoClientSecret(marketplace)},
                          {"client_document", "12345678000199"}};
  httplib::Result result = client.Post("/v2/index.php/auth/token", form);
  EXPECT_TRUE(result && result->status == 200) << marketplace;
  return result ? json::parse(result->body).value("access_token", "") : "";
}

// The three headers of the demo SkyHub account.
httplib::Headers SkyHubHeaders() {
  // Header names here differ in letter case from the check test's, yet both spellings are
  // accepted.
  return {{"X-User-Email", std::string(kDemoSkyHubEmail)},
          {"X-Api-Key", "qTr_k7Vad29hwLpEz614"},
          {"X-Accountmanager-Key", "kTmRwZbEqH"}};
}

class DemoMarketplacesTest : public ::testing::Test {
 protected:
  // AddDemoMarketplaces must run before Start so the data set's services and accounts exist when
  // the first request arrives.
  void SetUp() override {
    AddDemoMarketplaces(simulator_);
    simulator_.Start();
    client_ = std::make_unique<httplib::Client>(simulator_.BaseUrl());
    client_->set_read_timeout(5, 0);
    // Logs in once per demo account. Each gateway token is tied to its marketplace, and the tests
    // select a marketplace by choosing the token.
    for (const char* mp : {"shopee", "shein", "tiktok", "ml"}) {
      tokens_[mp] = GatewayToken(*client_, mp);
    }
    // The ml gateway token is exchanged here for the marketplace token that requests under "/ml/"
    // require.
    httplib::Result granted =
        client_->Get("/zivazivu/index.php/sistema/accesstoken?access_token=" + tokens_["ml"] +
                     "&versao=1.0.0&sistema=NorvikMonitor");
    ASSERT_TRUE(granted);
    ml_token_ = json::parse(granted->body).value("access_token", "");
  }

  httplib::Result List(const std::string& token, const std::string& body) {
    httplib::Headers headers;
    // An empty token sends no Authorization header at all, which the "no token at all" case relies
    // on.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return client_->Post(kListing, headers, body, "application/json");
  }
  httplib::Result MlGet(const std::string& target, bool with_token = true) {
    httplib::Headers headers;
    // Passing with_token false sends the request with no Authorization header, for the anonymous
    // case.
    if (with_token) headers.emplace("Authorization", "Bearer " + ml_token_);
    return client_->Get(target, headers);
  }

  Simulator simulator_;
  std::unique_ptr<httplib::Client> client_;
  std::map<std::string, std::string> tokens_;
  std::string ml_token_;  // the Mercado Livre token the gateway hands the demo account
};

// `at` throws when `member` is missing, and get<std::string> requires a JSON string. Numbered ids
// must therefore be sent as strings, and TikTok's long ids are.
std::vector<std::string> Numbers(const json& list, const char* member) {
  std::vector<std::string> numbers;
  for (const json& entry : list) numbers.push_back(entry.at(member).get<std::string>());
  return numbers;
}

TEST_F(DemoMarketplacesTest, GatewayListsTheOrdersOfTheTokensMarketplace) {
  struct Case {
    const char* marketplace;
    const char* body;
    // Every member listed here must match exactly. Shopee counts as accepted when both "message"
    // and "error" are empty.
    json accepted;  // the envelope members that say "accepted"
    const char* list;
    const char* member;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"shopee",
       kShopeeBody,
       {{"message", ""}, {"error", ""}},
       "/response/order_list",
       "order_sn",
       {"240725KQ3M8T1F", "240726LX9B2C4D"}},
      {"shein",
       kSheinBody,
       {{"msg", "OK"}},
       "/info/orderList",
       "orderNo",
       {"GSHBR7Y61K0Q5", "GSHBR7Y6'1K0R8"}},
      {"tiktok",
       kTiktokBody,
       {{"message", "Success"}},
       "/data/orders",
       "id",
       {"577086512123755871", "577086512123756022"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marketplace);
    // The same body shape sent with another marketplace's token would be answered by that token's
    // marketplace. Here token and body always match.
    httplib::Result result = List(tokens_[c.marketplace], c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    json reply = json::parse(result->body);
    for (const auto& [name, value] : c.accepted.items()) EXPECT_EQ(reply[name], value) << name;
    // `list` is a JSON pointer into the reply, because each marketplace nests its order list at a
    // different depth.
    EXPECT_EQ(Numbers(reply.at(json::json_pointer(c.list)), c.member), c.numbers);
  }
  // These ties keep DemoOrderNumbers and the served listings in step, so other tests can compare
  // against DemoOrderNumbers alone.
  EXPECT_EQ(DemoOrderNumbers::Shopee(), cases[0].numbers);
  EXPECT_EQ(DemoOrderNumbers::Shein(), cases[1].numbers);
  EXPECT_EQ(DemoOrderNumbers::Tiktok(), cases[2].numbers);
  // A single-page listing says so.
  json shopee = json::parse(List(tokens_["shopee"], kShopeeBody)->body);
  // With both orders fitting on one page, Shopee reports more=false with an empty cursor, and
  // TikTok reports an empty next_page_token.
  EXPECT_EQ(shopee["response"]["more"], false);
  EXPECT_EQ(shopee["response"]["next_cursor"], "");
  EXPECT_EQ(json::parse(List(tokens_["tiktok"], kTiktokBody)->body)["data"]["next_page_token"], "");
}

TEST_F(DemoMarketplacesTest, PagesFollowEachMarketplacesConvention) {
  // Page size 1: every listing takes one page per order, Shein one more (the empty page).
  std::vector<std::string> shopee, shein, tiktok;
  // The cursor starts empty, which Shopee takes as the first page. It is carried into the next
  // request only while "more" is true.
  std::string cursor;
  int shopee_pages = 0;
  do {
    json reply = json::parse(
        List(tokens_["shopee"], R"({"pageSize": "1", "offset": ")" + cursor +
                                    R"(", "timeFrom": "1721865600", "timeTo": "1723075200" })")
            ->body);
    ASSERT_EQ(reply["message"], "");
    for (const std::string& n : Numbers(reply["response"]["order_list"], "order_sn")) {
      shopee.push_back(n);
    }
    cursor = reply["response"]["more"] ? reply["response"]["next_cursor"].get<std::string>() : "";
  } while (!cursor.empty() && ++shopee_pages < 5);
  EXPECT_EQ(shopee, DemoOrderNumbers::Shopee());

  // Shein has no cursor. The test asks for page numbers in turn and stops at the first page with
  // an empty orderList.
  int shein_pages = 0;
  for (int page = 1; page < 5; ++page) {
    json reply = json::parse(
        List(tokens_["shein"], R"({"queryType": 2, "startTime": "2024-07-25 11:00:00", )"
                               R"("endTime": "2024-07-27 11:00:00", "page": ")" +
                                   std::to_string(page) + R"(", "pageSize": "1" })")
            ->body);
    ASSERT_EQ(reply["msg"], "OK");
    // Counting before the empty check includes the empty page in the count: two pages with one
    // order each plus the empty third gives 3.
    ++shein_pages;
    if (reply["info"]["orderList"].empty()) break;
    for (const std::string& n : Numbers(reply["info"]["orderList"], "orderNo")) shein.push_back(n);
  }
  EXPECT_EQ(shein, DemoOrderNumbers::Shein());
  EXPECT_EQ(shein_pages, 3);

  // TikTok's next_page_token is sent back as next_page. An empty token on the last page ends the
  // loop.
  std::string token;
  int tiktok_pages = 0;
  do {
    json reply = json::parse(
        List(tokens_["tiktok"], R"({"page_size": "1", "next_page": ")" + token + R"(" })")->body);
    ASSERT_EQ(reply["message"], "Success");
    for (const std::string& n : Numbers(reply["data"]["orders"], "id")) tiktok.push_back(n);
    token = reply["data"]["next_page_token"];
  } while (!token.empty() && ++tiktok_pages < 5);
  EXPECT_EQ(tiktok, DemoOrderNumbers::Tiktok());

  // What the monitor asks for page 2 with its page size of 30.
  std::string page2 = kSheinBody;
  // The length 11 is exactly that of `"page": "1"`, so only the page number changes and the rest
  // of the monitor's body stays as it was.
  page2.replace(page2.find(R"("page": "1")"), 11, R"("page": "2")");
  json reply = json::parse(List(tokens_["shein"], page2)->body);
  EXPECT_EQ(reply["msg"], "OK");
  // Page 2 of size 30 lies past both orders, so the reply is an empty array inside an accepted
  // envelope, not an error.
  EXPECT_EQ(reply["info"]["orderList"], json::array());
}

TEST_F(DemoMarketplacesTest, GatewayRefusesInTheMarketplacesEnvelope) {
  struct Case {
    const char* name;
    std::string token;
    std::string body;
    int status;
    const char* member;  // the envelope member that must not say "accepted"
    // This is the value that would mean "accepted". A refusal must carry the same member as a
    // string with a different value, so the monitor reads it in its usual envelope.
    json accepted;
  };
  const Case cases[] = {
      {"unknown token, Shopee body", "GW-0123456789abcdef", kShopeeBody, 401, "message", ""},
      {"unknown token, Shein body", "GW-0123456789abcdef", kSheinBody, 401, "msg", "OK"},
      {"unknown token, TikTok body", "GW-0123456789abcdef", kTiktokBody, 401, "message", "Success"},
      {"no token at all", "", kShopeeBody, 401, "message", ""},
      {"account without marketplace", tokens_["ml"], kSheinBody, 403, "msg", "OK"},
      {"Shopee window over 15 days", tokens_["shopee"],
       R"({"pageSize": "100", "offset": "", "timeFrom": "1720000000", "timeTo": "1722000000" })",
       400, "message", ""},
      {"Shopee without window", tokens_["shopee"], R"({"pageSize": "100", "offset": "" })", 400,
       "message", ""},
      {"TikTok page token never issued", tokens_["tiktok"],
       R"({"page_size": "100", "next_page": "forged" })", 400, "message", "Success"},
      {"body not JSON", tokens_["shein"], "pageSize=30", 400, "msg", "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Result result = List(c.token, c.body);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    json reply = json::parse(result->body);
    ASSERT_TRUE(reply.contains(c.member));
    // Comparing with the accepted value catches a refusal that would still read as success to the
    // monitor.
    EXPECT_NE(reply[c.member], c.accepted);
    EXPECT_TRUE(reply[c.member].is_string());
  }
}

// The three details share one path: each marketplace's service answers its own body and leaves
// the others to the next; an unknown token is refused and unknown orders are not invented.
TEST_F(DemoMarketplacesTest, OrderDetailsAnswerEachMarketplacesBody) {
  const std::string detail = std::string(kListing) + "/detalhe";
  const std::vector<std::string>& shein = DemoOrderNumbers::Shein();
  // dump() quotes and escapes each order number, so the array stays valid JSON whatever characters
  // the numbers hold.
  const std::string sheinList = "[" + json(shein[0]).dump() + "," + json(shein[1]).dump() + "]";
  struct Case {
    const char* name;
    std::string path, token, body;
    int status;
    const char* member;  // the envelope's acceptance and what it must say
    json accepted;
    // Cases with nullptr carry no order list, and only their envelope member is checked.
    const char* list;  // where the orders are; nullptr: none expected
    size_t orders;
  };
  const Case cases[] = {
      {"Shopee", detail, tokens_["shopee"],
       R"({"orderList": ")" + DemoOrderNumbers::Shopee()[0] + R"(" })", 200, "message", "",
       "/response/order_list", 1},
      {"TikTok", detail, tokens_["tiktok"],
       R"({"ids": ")" + DemoOrderNumbers::Tiktok()[0] + "," + DemoOrderNumbers::Tiktok()[1] +
           R"(" })",
       200, "message", "Success", "/data/orders", 2},
      {"TikTok, only unknown ids", detail, tokens_["tiktok"], R"({"ids": "1,2" })", 200, "message",
       "order not exist", nullptr, 0},
      {"TikTok, unknown token", detail, "GW-0123456789abcdef", R"({"ids": "1" })", 401, "code",
       105001, nullptr, 0},
      {"Shein", detail, tokens_["shein"], R"({"orderNoList": )" + sheinList + " }", 200, "msg",
       "OK", "/info", 2},
      {"Shein, unknown order left out", detail, tokens_["shein"], R"({"orderNoList": ["X"] })", 200,
       "msg", "OK", "/info", 0},
      {"Shein address", std::string(kListing) + "/endereco", tokens_["shein"],
       R"({"orderNo": )" + json(shein[1]).dump() + R"(, "handleType": 1 })", 200, "msg", "OK",
       "/info/receiveMsgList", 1},
      {"Shein address, unknown order", std::string(kListing) + "/endereco", tokens_["shein"],
       R"({"orderNo": "X", "handleType": 1 })", 200, "msg", "order not exist", nullptr, 0},
      {"Shein, unknown token", detail, "GW-0123456789abcdef", R"({"orderNoList": ["X"] })", 401,
       "msg", "Token de acesso invalido ou expirado", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers = {{"Authorization", "Bearer " + c.token}};
    httplib::Result result = client_->Post(c.path, headers, c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    const json reply = json::parse(result->body);
    // value() yields null when the member is missing, so a reply in the wrong marketplace's
    // envelope fails here. The body is printed to show which envelope came back.
    EXPECT_EQ(reply.value(c.member, json()), c.accepted) << result->body;
    if (c.list) {
      EXPECT_EQ(reply.at(json::json_pointer(c.list)).size(), c.orders);
    }
  }
}

TEST_F(DemoMarketplacesTest, MercadoLivreSearchHasAPackAndALoneOrder) {
  // The query copies the monitor's search filters. The assertions show all three demo orders come
  // back under them.
  httplib::Result result = MlGet("/ml/orders/search?seller=" + std::string(kDemoMlSellerId) +
                                 "&order.status=paid&offset=0&limit=50&tags=not_delivered"
                                 "&order.date_last_updated.from=2024-07-20T00:00:00.000-00:00"
                                 "&order.date_last_updated.to=2024-07-26T23:59:59.000-00:00");
  ASSERT_TRUE(result);
  ASSERT_EQ(result->status, 200);
  json page = json::parse(result->body);
  EXPECT_EQ(page["display"], "complete");
  // Three orders on a limit of 50 fit on one page, so display is "complete".
  EXPECT_EQ(page["paging"], json({{"total", 3}, {"offset", 0}, {"limit", 50}}));
  std::vector<std::string> ids;
  // The ids are JSON numbers. dump() gives their decimal text so they can be compared with
  // DemoOrderNumbers' strings.
  for (const json& order : page["results"]) ids.push_back(order["id"].dump());
  EXPECT_EQ(ids, DemoOrderNumbers::MercadoLivre());
  EXPECT_EQ(ids,
            (std::vector<std::string>{"2000008123456701", "2000008123456702", "2000008123460933"}));
  const json& results = page["results"];
  // The first two orders share one pack and one shipment. The third stands alone with null pack
  // and shipping ids and holds two items.
  EXPECT_EQ(results[0]["pack_id"].dump(), kPack);
  EXPECT_EQ(results[1]["pack_id"].dump(), kPack);
  EXPECT_EQ(results[0]["shipping"]["id"].dump(), kShipment);
  EXPECT_TRUE(results[2]["pack_id"].is_null());
  EXPECT_TRUE(results[2]["shipping"]["id"].is_null());
  EXPECT_EQ(results[2]["order_items"].size(), 2u);
  // The float artefact survives the trip.
  EXPECT_NE(result->body.find("14.290000000000001"), std::string::npos);

  // A smaller page is partial, a page past the end is complete and empty.
  const std::string seller = "/ml/orders/search?seller=" + std::string(kDemoMlSellerId);
  // With a limit of 2 against a total of 3, the page holds only part of the results, so display is
  // "partial".
  json first = json::parse(MlGet(seller + "&offset=0&limit=2")->body);
  EXPECT_EQ(first["display"], "partial");
  json past = json::parse(MlGet(seller + "&offset=50&limit=50")->body);
  EXPECT_EQ(past["display"], "complete");
  EXPECT_EQ(past["results"], json::array());
}

TEST_F(DemoMarketplacesTest, MercadoLivreServesTheDocumentsBehindTheSearch) {
  struct Case {
    std::string target;
    int status;
    std::string pointer;
    // The expected value is compared with whatever the pointer finds. A pointer missing from the
    // reply throws in `at`, which fails the case.
    json expected;
  };
  const Case cases[] = {
      {"/ml/orders/2000008123456701", 200, "/pack_id", 2000004938271655},
      {"/ml/orders/2000008123456702", 200, "/order_items/0/sale_fee", 14.29},
      {"/ml/orders/2000008123460933", 200, "/buyer/first_name", "Conceição"},
      {"/ml/orders/2000008123460933", 200, "/order_items/1/sale_fee", 6.25},
      {"/ml/orders/2000008123460933/billing_info", 200, "/billing_info/doc_number", "52998224725"},
      {"/ml/orders/2000008123456701/billing_info", 200, "/billing_info/doc_type", "CPF"},
      {"/ml/packs/" + kPack, 200, "/orders",
       json::array({{{"id", 2000008123456701}}, {{"id", 2000008123456702}}})},
      {"/ml/packs/" + kPack, 200, "/date_created", "2024-07-25T14:01:58.000-0400"},
      {"/ml/shipments/" + kShipment, 200, "/status", "ready_to_ship"},
      {"/ml/shipments/" + kShipment, 200, "/substatus", "buffered"},
      {"/ml/shipments/" + kShipment, 200, "/shipping_option/buffering/date",
       "2024-07-26T20:00:00.000Z"},
      {"/ml/shipments/" + kShipment, 200, "/order_cost", 209.85},
      {"/ml/shipments/" + kShipment + "/billing_info", 200, "/receiver/name",
       "Ana Lúcia \U0001F337 Prado"},
      {"/ml/shipments/" + kShipment + "/billing_info", 200, "/receiver/document/value",
       "38529174060"},
      {"/ml/orders/1", 404, "/error", "not_found"},
      {"/ml/packs/1", 404, "/status", 404},
      {"/ml/shipments/1/billing_info", 404, "/error", "not_found"},
      {"/ml/items/MLB3847261950", 404, "/error", "not_found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.pointer);
    httplib::Result result = MlGet(c.target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(json::parse(result->body).at(json::json_pointer(c.pointer)), c.expected);
  }
  // The same order that is served with the token is refused without it, so the demo documents sit
  // behind the ml access check.
  httplib::Result anonymous = MlGet("/ml/orders/2000008123456701", false);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  // Only paths under "/ml/" are this service's.
  EXPECT_EQ(MlGet("/mlx/orders/search?seller=1")->status, 404);
  // Without a scripted rule for the path, the simulator answers 404 with "not scripted", so
  // "/mlx/" never reaches the ml service.
  EXPECT_EQ(json::parse(MlGet("/mlx/orders/search?seller=1")->body)["error"], "not scripted");
}

// Mercado Livre's and SkyHub's documents go out as their files in sim/demo hold them, down to
// the floating-point artefact of a fee.
TEST_F(DemoMarketplacesTest, DocumentsGoOutAsTheirFilesHoldThem) {
  // Each served document is compared byte for byte with the embedded file's text, not as parsed
  // JSON.
  const std::pair<std::string, const char*> served[] = {
      {"/ml/orders/2000008123456702", "ml_pedido_2000008123456702.json"},
      {"/ml/packs/" + kPack, "ml_pacote.json"},
      {"/ml/shipments/" + kShipment, "ml_envio.json"},
      {"/ml/shipments/" + kShipment + "/billing_info", "ml_envio_faturamento.json"},
  };
  for (const auto& [target, document] : served) {
    SCOPED_TRACE(target);
    httplib::Result result = MlGet(target);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, TextoDemo(document));
  }
  EXPECT_THAT(MlGet("/ml/orders/2000008123456702")->body,
              ::testing::HasSubstr("\"marketplace_fee\": 14.290000000000001,"));
  // The head of the queue is the first SkyHub order, so the reply is that order's file.
  httplib::Result head = client_->Get("/skyhub/queues/orders", SkyHubHeaders());
  ASSERT_TRUE(head);
  EXPECT_EQ(head->body, TextoDemo("skyhub_Lojas-1721930011845.json"));
}

// Every document of sim/demo is embedded and reads as JSON; one that is missing or no JSON is an
// error that names it, never an empty reply.
TEST(DemoDocumentsTest, AMissingOrBrokenDocumentIsAnErrorNamingIt) {
  // An empty list would make the loop pass vacuously, so at least one embedded document is
  // required.
  ASSERT_FALSE(DocumentosEmbutidos().empty());
  for (const DocumentoDemo& documento : DocumentosEmbutidos()) {
    SCOPED_TRACE(std::string(documento.nome));
    EXPECT_NO_THROW(JsonDemo(documento.nome));
    const std::string texto = TextoDemo(documento.nome);
    // The served text is a prefix of the embedded text and never ends in a newline, so TextoDemo
    // may only cut the tail.
    EXPECT_TRUE(documento.texto.starts_with(texto));
    EXPECT_FALSE(texto.ends_with('\n'));
  }
  // Returns the runtime_error message, or "no error" when nothing is thrown. A call that fails to
  // throw therefore fails the HasSubstr match instead of passing.
  const auto erro = [](const std::function<void()>& ler) -> std::string {
    try {
      ler();
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_THAT(erro([] { TextoDemo("nao-existe.json"); }), ::testing::HasSubstr("nao-existe.json"));
  EXPECT_THAT(erro([] { JsonDemo("nao-existe.json"); }), ::testing::HasSubstr("nao-existe.json"));
  // These are a truncated object, an empty text, and two top-level values in one text. Each must
  // raise an error naming the document.
  for (const char* texto : {R"({"id": 1,)", "", "[1] [2]"}) {
    SCOPED_TRACE(texto);
    EXPECT_THAT(erro([&] { LerDocumentoDemo("quebrado.json", texto); }),
                ::testing::HasSubstr("quebrado.json"));
  }
}

TEST_F(DemoMarketplacesTest, SkyHubQueueDrainsAsOrdersAreDeleted) {
  struct Expected {
    std::string code;
    std::string customer;
    std::string vat_number;
    double total_ordered;
    size_t items;
  };
  // The queue is listed in the order it is served. Deleting the head exposes the next order.
  const Expected queue[] = {
      {"Lojas-1721930011845", "Joana D'Ávila Conceição \U0001F33B", "52998224725", 229.6, 2},
      {"Lojas-1721930457210", "Ferragens São João Ltda", "11444777000161", 449.0, 1},
  };
  EXPECT_EQ(DemoOrderNumbers::SkyHub(), (std::vector<std::string>{queue[0].code, queue[1].code}));
  for (const Expected& e : queue) {
    SCOPED_TRACE(e.code);
    // Reading does not take the order off the queue.
    for (int read = 0; read < 2; ++read) {
      httplib::Result head = client_->Get("/skyhub/queues/orders", SkyHubHeaders());
      ASSERT_TRUE(head);
      ASSERT_EQ(head->status, 200);
      json order = json::parse(head->body);
      EXPECT_EQ(order["code"], e.code);
      EXPECT_EQ(order["customer"]["name"], e.customer);
      EXPECT_EQ(order["customer"]["vat_number"], e.vat_number);
      EXPECT_TRUE(order["customer"]["email"].is_string());
      EXPECT_TRUE(order["placed_at"].is_string());
      EXPECT_DOUBLE_EQ(order["total_ordered"].get<double>(), e.total_ordered);
      for (const char* member : {"discount", "shipping_cost"}) {
        EXPECT_TRUE(order[member].is_number()) << member;
      }
      ASSERT_EQ(order["items"].size(), e.items);
      for (const json& item : order["items"]) {
        for (const char* member : {"qty", "special_price", "original_price"}) {
          EXPECT_TRUE(item[member].is_number()) << member;
        }
        EXPECT_TRUE(item["id"].is_string());
      }
    }
    // Deleting a code that is not queued gives 404 and leaves the real head in place for the
    // deletes below.
    EXPECT_EQ(client_->Delete("/skyhub/queues/orders/not-queued", SkyHubHeaders())->status, 404);
    // Without the account's headers nothing is taken off the queue.
    EXPECT_EQ(client_->Delete("/skyhub/queues/orders/" + e.code)->status, 401);
    httplib::Result deleted = client_->Delete("/skyhub/queues/orders/" + e.code, SkyHubHeaders());
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status, 204);
    // A second delete of the same code gives 404, so each order leaves the queue only once.
    EXPECT_EQ(client_->Delete("/skyhub/queues/orders/" + e.code, SkyHubHeaders())->status, 404);
  }
  httplib::Result empty = client_->Get("/skyhub/queues/orders", SkyHubHeaders());
  ASSERT_TRUE(empty);
  // An emptied queue answers 204 with an empty body rather than an error.
  EXPECT_EQ(empty->status, 204);
  EXPECT_EQ(empty->body, "");
}

TEST(DemoSkyHubServiceTest, RefillPutsTheOrdersBack) {
  SkyHubDemoService skyhub;
  // Handle is called directly, without HTTP, so the service is exercised without a simulator or
  // access check in front of it.
  RecordedRequest remove{"DELETE", "/skyhub/queues/orders/Lojas-1721930011845", "", {}, {}, ""};
  ASSERT_EQ(skyhub.Handle(remove)->status, 204);
  EXPECT_EQ(skyhub.Queued(), (std::vector<std::string>{"Lojas-1721930457210"}));
  // Refill restores the full queue in its original order, including the deleted order.
  skyhub.Refill();
  EXPECT_EQ(skyhub.Queued(), DemoOrderNumbers::SkyHub());
}

TEST(DemoGatewayTest, OnlyGatewayMarketplacesCanBeTagged) {
  TokenService tokens;
  GatewayOrderService gateway(tokens);
  for (const char* mp : {"shopee", "shein", "tiktok"}) {
    // Setting the same account repeatedly replaces its marketplace each time, as MarketplaceOf
    // shows after every call.
    gateway.SetMarketplace("a", mp);
    EXPECT_EQ(gateway.MarketplaceOf("a"), mp);
  }
  // The ml and skyhub keys, an empty name and a capitalised name are all rejected. Only the three
  // lowercase gateway names can be tagged.
  for (const char* mp : {"ml", "skyhub", "", "Shopee"}) {
    EXPECT_THROW(gateway.SetMarketplace("a", mp), std::invalid_argument) << mp;
  }
  // An account that was never tagged reads as "".
  EXPECT_EQ(gateway.MarketplaceOf("nobody"), "");
}

// norvik-sim --demo serves the same data set with the demo accounts.
TEST(DemoProgramTest, DemoOptionServesTheDataSet) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout is the pipe's write end, and the child closes its copy of the read end.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {NORVIK_SIM_PROGRAM, "--demo", "--account", "extra:pw"};
  std::vector<char*> argv;
  // posix_spawn wants non-const char pointers ending in nullptr. `args` owns the strings and
  // outlives the call.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, NORVIK_SIM_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end, so a read returns 0 if the child exits without printing,
  // which ends the loop.
  close(out[1]);
  ASSERT_EQ(spawned, 0);
  std::string printed;
  char buffer[256];
  // Reads until the first newline, since the port line is the first thing the program prints. A
  // short read leaves the loop waiting for more.
  while (printed.find('\n') == std::string::npos) {
    ssize_t got = read(out[0], buffer, sizeof(buffer));
    if (got <= 0) break;
    printed.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  ASSERT_TRUE(printed.starts_with("PORT=")) << printed;
  // stoi stops at the first non-digit, so the newline after the port does not matter.
  httplib::Client client("127.0.0.1", std::stoi(printed.substr(5)));
  client.set_read_timeout(5, 0);

  for (const char* mp : {"skyhub", "ml", "shopee", "shein", "tiktok"}) {
    EXPECT_FALSE(GatewayToken(client, mp).empty()) << mp;
  }
  httplib::Headers headers = {{"Authorization", "Bearer " + GatewayToken(client, "shein")}};
  httplib::Result listing = client.Post(kListing, headers, kSheinBody, "application/json");
  ASSERT_TRUE(listing);
  EXPECT_EQ(Numbers(json::parse(listing->body)["info"]["orderList"], "orderNo"),
            DemoOrderNumbers::Shein());
  httplib::Result seller =
      client.Get("/v1/index.php/mercadolivre/variaveis?access_token=" + GatewayToken(client, "ml"));
  ASSERT_TRUE(seller);
  EXPECT_EQ(json::parse(seller->body)["seller_id"], kDemoMlSellerId);
  // The "extra" account comes from the --account option, and its login succeeds alongside the demo
  // accounts.
  httplib::Result extra =
      client.Post("/v2/index.php/auth/token", httplib::Params{{"grant_type", "client_credentials"},
                                                              {"client_id", "extra"},
                                                              {"client_secret", "pw"},
                                                              {"client_document", "1"}});
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->status, 200);
  EXPECT_EQ(client.Get("/skyhub/queues/orders", SkyHubHeaders())->status, 200);
  EXPECT_EQ(client.Get("/skyhub/queues/orders")->status, 401);

  // The program must end on SIGTERM with exit status 0, so an exit by signal or a non-zero status
  // fails the test.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace norvik::sim
