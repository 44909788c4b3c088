// The loopback simulator, driven by a plain HTTP client: scripting, faults, recording, the
// token service, HTTPS with the generated authority, canned replies and the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "canned_replies.h"
#include "simulator.h"
#include "test_certs.h"

namespace norvik::sim {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Exercises an in-process HTTP simulator through real httplib clients over loopback: tests script
// rules with On and its chained matchers and faults, send requests, then check both the replies
// and what the simulator recorded. SimulatorTest starts a fresh simulator for each test and keeps
// one client to it, and TokenServiceTest adds accounts and helpers for the token and lookup
// endpoints on top of that. HttpsTest generates two unrelated certificate sets once per suite and
// serves with one, so a client trusting the other authority must be refused. SimProgram spawns the
// standalone program, reads its startup lines from a pipe and stops it, which checks the
// command-line path end to end.
httplib::Client ClientFor(const Simulator& simulator, time_t read_timeout_sec = 5) {
  httplib::Client client(simulator.BaseUrl());
  client.set_read_timeout(read_timeout_sec, 0);
  return client;
}

// The caller must make sure result holds a response, because dereferencing an empty Result is
// invalid. A body that is not JSON makes json::parse throw, which fails the test with an
// exception.
json BodyJson(const httplib::Result& result) {
  return json::parse(result->body);
}

// Each test gets its own simulator and client, so rules and records never carry over between
// tests.
class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    simulator_.Start();
    // The client is built after Start and from BaseUrl, so it points at the running server.
    client_ = std::make_unique<httplib::Client>(ClientFor(simulator_));
  }

  httplib::Result Get(const std::string& target) { return client_->Get(target.c_str()); }
  httplib::Result Post(const std::string& target, const std::string& body,
                       const char* type = "application/json") {
    // The type argument becomes the request's Content-Type, so the body-parsing tests can vary it,
    // including as an empty string.
    return client_->Post(target.c_str(), body, type);
  }

  // Members are destroyed in reverse order, so client_ goes before the simulator it talks to.
  Simulator simulator_;
  std::unique_ptr<httplib::Client> client_;
};

// --- scripting ---------------------------------------------------------------------------

TEST_F(SimulatorTest, AnswersByMethodPathBodyAndQuery) {
  // A catch-all for the path. The newer rule below wins only when its body condition holds, and
  // otherwise this one answers (cases one and two).
  simulator_.On("POST", "/zivazivu/index.php/pedido").Reply(200, R"({"any":1})");
  simulator_.On("POST", "/zivazivu/index.php/pedido")
      .WhenBodyContains(R"("status":"READY")")
      .Reply(201, R"({"ready":1})");
  // The lowercase method still matches GET requests (case three), so method matching ignores case.
  simulator_.On("get", "/orders/search").WhenQueryContains("seller=9").Reply(200, "seller 9");
  // Both query conditions must hold. They are substring tests, so "x=1&seller=9" matches no matter
  // the order of the parameters.
  simulator_.On("GET", "/orders/search")
      .WhenQueryContains("seller=9")
      .WhenQueryContains("x=1")
      .Reply(202, "seller 9 and x");

  struct Case {
    const char* method;
    std::string target;
    std::string body;
    int status;
    std::string reply;
  };
  // The last three cases show the fallback: a 404 with a JSON error when the query, the method or
  // the exact path fails to match. A longer path under a scripted one does not match.
  const Case cases[] = {
      {"POST", "/zivazivu/index.php/pedido", R"({"status":"READY"})", 201, R"({"ready":1})"},
      {"POST", "/zivazivu/index.php/pedido", R"({"status":"NEW"})", 200, R"({"any":1})"},
      {"GET", "/orders/search?seller=9", "", 200, "seller 9"},
      {"GET", "/orders/search?x=1&seller=9", "", 202, "seller 9 and x"},
      {"GET", "/orders/search?seller=8", "", 404, R"({"error":"not scripted"})"},
      {"PUT", "/zivazivu/index.php/pedido", "{}", 404, R"({"error":"not scripted"})"},
      {"POST", "/zivazivu/index.php/pedido/detalhe", "{}", 404, R"({"error":"not scripted"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.body);
    // PUT is the only other method in the table, so anything that is neither GET nor POST goes
    // through Put.
    httplib::Result result = std::string(c.method) == "GET" ? Get(c.target)
                             : std::string(c.method) == "POST"
                                 ? Post(c.target, c.body)
                                 : client_->Put(c.target.c_str(), c.body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body, c.reply);
    // Every reply here carries application/json, including the unscripted 404, so that is the type
    // Reply uses when none is given.
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
  }
}

TEST_F(SimulatorTest, NewestRuleWinsUntilItsTimesRunOut) {
  Rule& old_rule = simulator_.On("GET", "/t").Reply(200, "old");
  // Trace: requests 1 and 2 hit the newest rule. Its Times(2) then runs out, and requests 3 and 4
  // fall through to the older rule. Hits counts 2 for each.
  Rule& new_rule = simulator_.On("GET", "/t").Reply(500, "new").Times(2);
  std::vector<std::string> replies;
  for (int i = 0; i < 4; ++i) replies.push_back(Get("/t")->body);
  EXPECT_EQ(replies, (std::vector<std::string>{"new", "new", "old", "old"}));
  EXPECT_EQ(new_rule.Hits(), 2);
  EXPECT_EQ(old_rule.Hits(), 2);
}

TEST_F(SimulatorTest, RepliesCarryContentTypeHeadersAndComputedBodies) {
  // NotJson sends an HTML body that does not parse as JSON, with the given status.
  simulator_.On("GET", "/html").NotJson(502);
  // The length 6 is passed explicitly so the embedded NUL and the bytes after it stay in the
  // string.
  simulator_.On("GET", "/label")
      .Reply(200, std::string("PK\x03\x04\0\xff", 6), "application/zip")
      .WithHeader("Content-Disposition", "attachment; filename=label.zip");
  // WithHeader comes before ReplyWith in the chain and still reaches the reply, so the order in
  // the chain does not matter.
  simulator_.On("POST", "/echo")
      .WithHeader("X-Echo", "1")
      .ReplyWith([](const RecordedRequest& request) {
        // The callback receives the recorded request and builds the whole response from it:
        // status, body, type and extra headers.
        return Response{
            207, "echo:" + request.body + ":" + request.Header("X-Tag"), "text/plain", {}};
      });

  httplib::Result html = Get("/html");
  ASSERT_TRUE(html);
  EXPECT_EQ(html->status, 502);
  EXPECT_EQ(html->get_header_value("Content-Type"), "text/html");
  // With allow_exceptions set to false, parse returns a discarded value instead of throwing, which
  // is how "not JSON" is checked.
  EXPECT_TRUE(json::parse(html->body, nullptr, false).is_discarded());

  httplib::Result label = Get("/label");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->body, std::string("PK\x03\x04\0\xff", 6));
  EXPECT_EQ(label->get_header_value("Content-Disposition"), "attachment; filename=label.zip");

  // This Post overload also sends the X-Tag header that the callback echoes.
  httplib::Result echo = client_->Post("/echo", {{"X-Tag", "t1"}}, "abc", "text/plain");
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->status, 207);
  EXPECT_EQ(echo->body, "echo:abc:t1");
  EXPECT_EQ(echo->get_header_value("X-Echo"), "1");
}

TEST_F(SimulatorTest, ResetForgetsRulesAndRecords) {
  simulator_.On("GET", "/r").Reply(200, "scripted");
  ASSERT_EQ(Get("/r")->status, 200);
  // Reset clears both the rules and the record. The request that follows falls to the 404 and is
  // still recorded, so the count is 1.
  simulator_.Reset();
  EXPECT_TRUE(simulator_.Requests().empty());
  EXPECT_EQ(Get("/r")->status, 404);
  EXPECT_EQ(simulator_.Requests().size(), 1u);
}

// --- faults ------------------------------------------------------------------------------

TEST_F(SimulatorTest, DelayHoldsTheReplyBack) {
  simulator_.On("GET", "/slow").Delay(300).Reply(200, "late");
  auto start = steady_clock::now();
  httplib::Result patient = Get("/slow");
  ASSERT_TRUE(patient);
  EXPECT_EQ(patient->body, "late");
  // The elapsed time includes the whole 300 ms delay, so Delay runs before the reply is written.
  EXPECT_GE(steady_clock::now() - start, milliseconds(300));

  simulator_.On("GET", "/slower").Delay(3000).Reply(200, "too late");
  httplib::Client impatient = ClientFor(simulator_);
  // The read timeout is 200'000 microseconds, which is 200 ms and well under the 3000 ms delay, so
  // the read fails with Error::Read.
  impatient.set_read_timeout(0, 200'000);
  httplib::Result result = impatient.Get("/slower");
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error(), httplib::Error::Read);
}

TEST_F(SimulatorTest, DropGivesTheClientNoReplyAndServingGoesOn) {
  // Drop closes the connection without writing a reply, so the client sees a failed Result and no
  // status.
  simulator_.On("POST", "/zivazivu/index.php/pedido").Drop().Times(1);
  simulator_.On("GET", "/after").Reply(200, "still here");
  // The delay still runs before the connection is dropped.
  simulator_.On("GET", "/late-drop").Delay(100).Drop();

  httplib::Result dropped = Post("/zivazivu/index.php/pedido", "{}");
  EXPECT_FALSE(dropped);
  httplib::Result late = Get("/late-drop");
  EXPECT_FALSE(late);
  EXPECT_EQ(Get("/after")->body, "still here");
  EXPECT_EQ(Post("/zivazivu/index.php/pedido", "{}")->status, 404);  // Times(1) used up
  // Two requests were recorded, the dropped one and the 404, so dropped requests are recorded like
  // any other.
  EXPECT_EQ(simulator_.RequestsTo("/zivazivu/index.php/pedido").size(), 2u);
}

// Each request records the client port it came from; a kept connection can be closed between
// requests, as a server closes an idle one.
TEST_F(SimulatorTest, RecordsTheConnectionAndClosesAKeptOne) {
  simulator_.On("GET", "/eco").Reply(200, "{}");
  // With keep-alive, both requests travel on one connection and so record the same client port.
  client_->set_keep_alive(true);
  ASSERT_EQ(Get("/eco")->status, 200);
  ASSERT_EQ(Get("/eco")->status, 200);
  const auto kept = simulator_.RequestsTo("/eco");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_GT(kept[0].remote_port, 0);
  EXPECT_EQ(kept[1].remote_port, kept[0].remote_port);

  // CloseConnection returns true only when a connection from that port is open. Port 1 has none
  // and returns false.
  EXPECT_TRUE(simulator_.CloseConnection(kept[0].remote_port));
  EXPECT_FALSE(simulator_.CloseConnection(1));  // no client there
  // A client that opens a new connection is served on it.
  httplib::Client outro = ClientFor(simulator_);
  ASSERT_EQ(outro.Get("/eco")->status, 200);
  // The new client's connection has its own port, which differs from the closed one.
  EXPECT_NE(simulator_.RequestsTo("/eco").back().remote_port, kept[0].remote_port);
}

TEST_F(SimulatorTest, StopCutsPendingDelaysShort) {
  simulator_.On("GET", "/forever").Delay(30'000).Reply(200, "never");
  // The 60 s read timeout outlasts the 30 s delay, so only Stop can end this request early.
  httplib::Client waiting = ClientFor(simulator_, 60);
  // The result starts empty, and the caller thread overwrites it once Get returns.
  httplib::Result result{nullptr, httplib::Error::Unknown};
  std::thread caller([&] { result = waiting.Get("/forever"); });
  // Waiting until the request is recorded makes sure the delay has begun before Stop is called.
  ASSERT_TRUE(simulator_.WaitForRequests(1, milliseconds(5000)));

  auto start = steady_clock::now();
  simulator_.Stop();
  // Stop has to return well before the 30 s delay is over, which means it interrupts the waiting
  // handler.
  EXPECT_LT(steady_clock::now() - start, milliseconds(3000));
  // The join comes after Stop, because the request cannot complete before then.
  caller.join();
  EXPECT_FALSE(result) << "a stopped simulator must not answer";
  EXPECT_FALSE(simulator_.IsRunning());
}

// --- recording ---------------------------------------------------------------------------

TEST_F(SimulatorTest, RecordsEveryRequestAsSent) {
  const std::string body("caf\xe9\0\r\n{}", 9);  // single-byte text, a NUL and a line break
  // "ContentType" without a hyphen is a separate header from the real Content-Type that Post sets.
  httplib::Headers headers{{"X-User-Email", "Loja@Example.com"},
                           {"ContentType", "application/x-www-form-urlencoded"}};
  // The query repeats "a", has a percent-encoded space and a two-byte percent-encoded sequence.
  // The record keeps the raw query and the decoded params side by side.
  ASSERT_TRUE(client_->Post("/rec/path?a=1&b=x%20y&c=%C3%A9&a=2", headers, body,
                            "application/octet-stream"));
  ASSERT_TRUE(client_->Delete("/rec/other"));

  std::vector<RecordedRequest> all = simulator_.Requests();
  ASSERT_EQ(all.size(), 2u);
  const RecordedRequest& post = all[0];
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.path, "/rec/path");
  EXPECT_EQ(post.query, "a=1&b=x%20y&c=%C3%A9&a=2");
  // Both values of "a" are kept, and each value is percent-decoded.
  EXPECT_EQ(post.params, (Fields{{"a", "1"}, {"a", "2"}, {"b", "x y"}, {"c", "\xc3\xa9"}}));
  EXPECT_EQ(post.Param("b"), "x y");
  EXPECT_EQ(post.body, body);
  // Header names are stored in lowercase, and Header looks them up in any case.
  EXPECT_EQ(post.headers.count("x-user-email"), 1u);
  EXPECT_EQ(post.Header("X-USER-EMAIL"), "Loja@Example.com");
  EXPECT_EQ(post.Header("contenttype"), "application/x-www-form-urlencoded");
  EXPECT_EQ(post.Header("content-type"), "application/octet-stream");
  // httplib's server adds entries such as REMOTE_ADDR to a request's headers. The record must
  // leave those out.
  EXPECT_FALSE(post.HasHeader("remote_addr")) << "only headers the client sent";
  for (const auto& [name, value] : post.headers) EXPECT_EQ(name, ToLower(name));

  EXPECT_EQ(all[1].method, "DELETE");
  EXPECT_EQ(all[1].query, "");
  EXPECT_EQ(simulator_.RequestsTo("/rec/other").size(), 1u);
  // RequestsTo compares whole paths, so a prefix such as "/rec" matches nothing.
  EXPECT_TRUE(simulator_.RequestsTo("/rec").empty());

  simulator_.ClearRequests();
  EXPECT_TRUE(simulator_.Requests().empty());
  // The record is empty after clearing, so waiting for one request returns false once the 50 ms
  // run out.
  EXPECT_FALSE(simulator_.WaitForRequests(1, milliseconds(50)));
}

TEST_F(SimulatorTest, TakesLargeBodiesOfEveryType) {
  // "tail" sits at the very end of the 100'009-byte body, so the rule can only match if the whole
  // body was read.
  simulator_.On("POST", "/big").WhenBodyContains("tail").Reply(200, "whole");
  const std::string body = "a=" + std::string(100'000, 'x') + "&tail=1";
  // The empty type and the non-UTF-8 charset show that the body is kept as raw bytes whatever its
  // declared type.
  for (const char* type : {"application/x-www-form-urlencoded", "application/json", "",
                           "application/xml; charset=windows-1252"}) {
    SCOPED_TRACE(type);
    httplib::Result result = Post("/big", body, type);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "whole");
    EXPECT_EQ(simulator_.Requests().back().body, body);
  }
  // Methods without a body still reach the rules and the record.
  simulator_.On("POST", "/empty").WhenBodyContains("").Reply(200, "empty");
  EXPECT_EQ(Post("/empty", "", "")->body, "empty");
  EXPECT_EQ(simulator_.Requests().back().body, "");
}

TEST(UrlEncodingTest, DecodesFormsAndQueries) {
  // Trace: the empty piece between "&&" is skipped, "+" turns into a space, "%21" is decoded, a
  // key with no "=" gets an empty value, and the bad escapes "%zz" and "%4" are kept as literal
  // text.
  EXPECT_EQ(ParseUrlEncoded("a=1&&b=x+y%21&empty=&flag&%zz=%4"),
            (Fields{{"a", "1"}, {"b", "x y!"}, {"empty", ""}, {"flag", ""}, {"%zz", "%4"}}));
  // With the flag false, a literal "+" stays "+" and only "%2B" is decoded into "+".
  EXPECT_EQ(UrlDecode("a+b%2Bc", false), "a+b+c");
}

// --- token service -----------------------------------------------------------------------

class TokenServiceTest : public SimulatorTest {
 protected:
  static constexpr const char* kToken = "/v2/index.php/auth/token";

  void SetUp() override {
    SimulatorTest::SetUp();
    // "acme" gets the seller id "777". "other" gets none, so the lookup invents one for it (see
    // the variables test).
    simulator_.AddAccount("acme", "s3cr&t", "777");
    simulator_.AddAccount("other", "pw");
  }

  // As the monitor sends it: a form, with the unhyphenated "ContentType" header as well.
  httplib::Result RequestToken(const std::string& form,
                               const std::string& type = "application/x-www-form-urlencoded") {
    // Every token request carries the unhyphenated ContentType header. Only type sets the real
    // Content-Type that decides whether the body is read as a form.
    return client_->Post(kToken, {{"ContentType", "application/x-www-form-urlencoded"}}, form,
                         type);
  }
  // "%26" is the form encoding of "&", so the secret reaches the service as "s3cr&t" and does not
  // split the form. The helper returns "" on failure after recording the failed expectation.
  std::string IssueToken(const std::string& id = "acme", const std::string& secret = "s3cr%26t") {
    httplib::Result result = RequestToken("grant_type=client_credentials&client_id=" + id +
                                          "&client_secret=" + secret + "&client_document=1");
    EXPECT_TRUE(result && result->status == 200);
    return result ? json::parse(result->body).value("access_token", "") : "";
  }
  httplib::Result Variables(const std::string& token) {
    return Get("/v1/index.php/mercadolivre/variaveis?access_token=" + token);
  }
  httplib::Result MarketplaceToken(const std::string& token) {
    // The query also carries versao and sistema, which the test reads back from the record.
    return Get("/zivazivu/index.php/sistema/accesstoken?access_token=" + token +
               "&versao=1.0.0&sistema=NorvikMonitor");
  }
};

TEST_F(TokenServiceTest, AcceptsKnownAccountsAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string form;
    int status;
    json expected;  // members the reply must carry
  };
  const std::string good_tail = "&client_document=12345678000199";
  // Expected replies: 401 invalid_client for a bad secret, for another account's secret and for an
  // unknown id; 400 naming the first missing field when a field is absent or empty; 400
  // unsupported_grant_type for any other grant. The default expires_in is 3600.
  const Case cases[] = {
      {"known account",
       "grant_type=client_credentials&client_id=acme&client_secret=s3cr%26t" + good_tail,
       200,
       {{"token_type", "Bearer"}, {"expires_in", 3600}}},
      {"wrong secret",
       "grant_type=client_credentials&client_id=acme&client_secret=s3cr" + good_tail,
       401,
       {{"error", "invalid_client"}, {"error_description", "invalid_client"}}},
      {"secret of another account",
       "grant_type=client_credentials&client_id=other&client_secret=s3cr%26t" + good_tail,
       401,
       {{"error_description", "invalid_client"}}},
      {"unknown client",
       "grant_type=client_credentials&client_id=nobody&client_secret=x" + good_tail,
       401,
       {{"error_description", "invalid_client"}}},
      {"no document",
       "grant_type=client_credentials&client_id=acme&client_secret=s3cr%26t",
       400,
       {{"message", "missing field: client_document"}}},
      {"empty client id",
       "grant_type=client_credentials&client_id=&client_secret=x" + good_tail,
       400,
       {{"message", "missing field: client_id"}}},
      {"other grant",
       "grant_type=password&client_id=acme&client_secret=s3cr%26t" + good_tail,
       400,
       {{"error_description", "unsupported_grant_type"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Result result = RequestToken(c.form);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    json reply = BodyJson(result);
    // Only the listed members are checked, and other members of the reply are ignored.
    for (const auto& [member, value] : c.expected.items()) EXPECT_EQ(reply[member], value);
    // An access_token is present exactly when the request succeeded.
    EXPECT_EQ(reply.contains("access_token"), c.status == 200);
  }
}

TEST_F(TokenServiceTest, ReadsTheBodyOnlyAsAForm) {
  const std::string form =
      "grant_type=client_credentials&client_id=acme&client_secret=s3cr%26t&client_document=1";
  // The body counts as a form only when Content-Type says so. That check ignores case and allows
  // parameters such as a charset. Otherwise every field is seen as missing, and grant_type is
  // reported first.
  struct Case {
    std::string type;
    int status;
  } cases[] = {
      {"application/x-www-form-urlencoded", 200},
      {"Application/X-WWW-Form-Urlencoded; charset=UTF-8", 200},
      {"", 400},  // only the unhyphenated header: nothing says the body is a form
      {"text/plain", 400},
      {"application/json", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    httplib::Result result = RequestToken(form, c.type);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    if (c.status == 400) {
      EXPECT_EQ(BodyJson(result), json({{"message", "missing field: grant_type"}}));
    }
  }
}

TEST_F(TokenServiceTest, TokensAreUniqueCarryTheirLifetimeAndCanBeExpired) {
  // SetExpiresIn changes the expires_in reported for tokens issued from then on.
  simulator_.Tokens().SetExpiresIn(120);
  httplib::Result first = RequestToken(
      "grant_type=client_credentials&client_id=acme&client_secret=s3cr%26t&client_document=*");
  ASSERT_TRUE(first);
  EXPECT_EQ(BodyJson(first)["expires_in"], 120);
  std::string a = BodyJson(first)["access_token"];
  std::string b = IssueToken();
  EXPECT_NE(a, b);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(simulator_.IsValidGatewayToken(a));
  EXPECT_TRUE(simulator_.IsValidGatewayToken(b));
  EXPECT_FALSE(simulator_.IsValidGatewayToken("made-up"));
  // AccountOf maps a token back to the account it was issued to.
  EXPECT_EQ(simulator_.Tokens().AccountOf(a), "acme");

  // ExpireTokens invalidates every token already issued. Both a and b stop being valid.
  simulator_.ExpireTokens();
  EXPECT_FALSE(simulator_.IsValidGatewayToken(a));
  EXPECT_FALSE(simulator_.IsValidGatewayToken(b));

  simulator_.Tokens().SetExpiresIn(0);  // born expired
  EXPECT_FALSE(simulator_.IsValidGatewayToken(IssueToken()));
}

TEST_F(TokenServiceTest, GatewayTokenUnlocksSellerIdAndMarketplaceToken) {
  simulator_.Tokens().SetMarketplaceTokenLifetime(600);
  std::string acme = IssueToken();
  // The "other" account has no seller id configured. The lookup below returns generated digits for
  // it.
  std::string other = IssueToken("other", "pw");

  httplib::Result variables = Variables(acme);
  ASSERT_TRUE(variables);
  EXPECT_EQ(variables->status, 200);
  EXPECT_EQ(BodyJson(variables), json({{"seller_id", "777"}}));
  std::string generated = BodyJson(Variables(other))["seller_id"];
  EXPECT_TRUE(std::regex_match(generated, std::regex("[0-9]+"))) << generated;

  httplib::Result granted = MarketplaceToken(acme);
  ASSERT_TRUE(granted);
  json reply = BodyJson(granted);
  EXPECT_EQ(reply["success"], "true");
  EXPECT_EQ(reply["message"], "");
  // The marketplace token comes from its own namespace: it is valid as a marketplace token but not
  // as a gateway token, and it maps back to the gateway token's account.
  std::string marketplace = reply["access_token"];
  EXPECT_TRUE(simulator_.Tokens().IsValidMarketplaceToken(marketplace));
  EXPECT_FALSE(simulator_.IsValidGatewayToken(marketplace));
  EXPECT_EQ(simulator_.Tokens().AccountOf(marketplace), "acme");
  // "expires" is local time, now + lifetime, as "YYYY-MM-DD HH:MM:SS".
  std::string expires = reply["expires"];
  ASSERT_TRUE(std::regex_match(expires, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  std::tm parsed{};
  std::istringstream(expires) >> std::get_time(&parsed, "%Y-%m-%d %H:%M:%S");
  // -1 lets mktime work out daylight saving on its own. The 0 left by the {} initializer could
  // shift the time by an hour.
  parsed.tm_isdst = -1;
  // The 3 s tolerance allows for the time that passes between the reply and this check.
  EXPECT_NEAR(static_cast<double>(std::mktime(&parsed)),
              static_cast<double>(std::time(nullptr) + 600), 3.0);
  EXPECT_EQ(simulator_.Requests().back().Param("sistema"), "NorvikMonitor");

  simulator_.ExpireTokens();
  EXPECT_EQ(Variables(acme)->status, 401);
  EXPECT_EQ(BodyJson(Variables(acme)), json({{"message", "invalid token"}}));
  json refused = BodyJson(MarketplaceToken(acme));
  // On refusal, success is the string "false", and the reply carries no access_token.
  EXPECT_EQ(refused, json({{"success", "false"}, {"message", "Token inválido"}}));
  // ExpireTokens also invalidates marketplace tokens.
  EXPECT_FALSE(simulator_.Tokens().IsValidMarketplaceToken(marketplace));
}

TEST_F(TokenServiceTest, RulesComeBeforeTheServiceAndMayPassOnToIt) {
  // Rules are checked before the built-in service. This one answers once, with 503, and then runs
  // out.
  simulator_.On("POST", kToken).Reply(503, "<html>down</html>", "text/html").Times(1);
  EXPECT_EQ(RequestToken("grant_type=client_credentials")->status, 503);
  // Once the rule is used up, the service answers. The form lacks client_id and the other fields,
  // so it replies 400.
  EXPECT_EQ(RequestToken("grant_type=client_credentials")->status, 400);

  // A rule with a delay and no reply slows the service down without replacing it.
  simulator_.On("POST", kToken).Delay(200);
  auto start = steady_clock::now();
  EXPECT_FALSE(IssueToken().empty());
  EXPECT_GE(steady_clock::now() - start, milliseconds(200));
  // The service accepts only POST on this path, so a GET gets 405.
  EXPECT_EQ(Get(kToken)->status, 405);
}

TEST_F(SimulatorTest, ServicesAnswerUnderTheirPrefixNewestFirst) {
  struct Fixed : Service {
    Fixed(std::string text, bool answers) : text(std::move(text)), answers(answers) {}
    // Returning nullopt declines the request and passes it on to the next older service whose
    // prefix matches.
    std::optional<Response> Handle(const RecordedRequest&) override {
      if (!answers) return std::nullopt;
      return Response{200, text, "text/plain", {}};
    }
    std::string text;
    bool answers;
  };
  simulator_.AddService("/api/", std::make_shared<Fixed>("older", true));
  simulator_.AddService("/api/items", std::make_shared<Fixed>("items", true));
  simulator_.AddService("/api/", std::make_shared<Fixed>("declines", false));
  simulator_.On("GET", "/api/items/1").Reply(200, "rule");

  // The rule beats every service. "/api/items/2" skips the declining newest "/api/" and goes to
  // "/api/items". "/api/orders" matches only the oldest service. "/apix" lacks the trailing slash
  // of "/api/", so it reaches no service and gets 404.
  EXPECT_EQ(Get("/api/items/1")->body, "rule");
  EXPECT_EQ(Get("/api/items/2")->body, "items");
  EXPECT_EQ(Get("/api/orders")->body, "older");
  EXPECT_EQ(Get("/apix")->status, 404);
}

// --- HTTPS -------------------------------------------------------------------------------

class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder lives on the heap so the certificate files outlast every test in the suite.
    // Deleting it in TearDownTestSuite removes them.
    folder_ = new QTemporaryDir();
    certs_ = GenerateTestCertificates(folder_->filePath("tls").toStdString());
    // The second set has its own, unrelated authority, which the server certificate does not chain
    // to.
    stranger_ = GenerateTestCertificates(folder_->filePath("stranger").toStdString());
  }
  static void TearDownTestSuite() { delete folder_; }

  void SetUp() override {
    // The rules are added before Start and are served once it runs.
    simulator_.On("GET", "/hello").Reply(200, "hi");
    simulator_.On("GET", "/drop").Drop();
    simulator_.Start();
  }

  httplib::Client Trusting(const std::string& ca) {
    httplib::Client client(simulator_.BaseUrl());
    client.set_ca_cert_path(ca.c_str());
    // Verification is on and trusts only the given CA file, so the outcome depends on which
    // authority is passed in.
    client.enable_server_certificate_verification(true);
    return client;
  }

  static inline QTemporaryDir* folder_ = nullptr;
  static inline TestCertificates certs_;
  static inline TestCertificates stranger_;
  // This initializer runs when each test's fixture is built, which is after SetUpTestSuite, so
  // certs_ already holds the generated paths.
  Simulator simulator_{certs_.server_cert, certs_.server_key};
};

TEST_F(HttpsTest, ClientTrustingTheAuthorityIsServed) {
  // A simulator built with a certificate serves HTTPS, and BaseUrl reflects that.
  EXPECT_EQ(simulator_.BaseUrl(), "https://" + simulator_.HostPort());
  httplib::Client client = Trusting(certs_.ca_cert);
  httplib::Result result = client.Get("/hello");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->body, "hi");
  // A dropped request fails over TLS just as it does over plain HTTP.
  EXPECT_FALSE(client.Get("/drop"));
}

TEST_F(HttpsTest, ClientNotTrustingTheAuthorityRefusesTheServer) {
  httplib::Client client = Trusting(stranger_.ca_cert);
  httplib::Result result = client.Get("/hello");
  EXPECT_FALSE(result);
  // The handshake fails specifically on server verification, not on connecting or reading.
  EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
}

TEST_F(HttpsTest, ServerCertificateNamesLoopbackAndChainsToTheAuthority) {
  // The loader returns an owning pointer freed with X509_free. It is null when the file is missing
  // or does not hold a PEM certificate.
  auto load = [](const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    X509* cert = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file) std::fclose(file);
    return std::unique_ptr<X509, decltype(&X509_free)>(cert, X509_free);
  };
  auto server = load(certs_.server_cert);
  auto ca = load(certs_.ca_cert);
  auto stranger = load(stranger_.ca_cert);
  ASSERT_TRUE(server && ca && stranger);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 0);
  // X509_check_issued gives X509_V_OK only when the first certificate issued the second.
  EXPECT_EQ(X509_check_issued(ca.get(), server.get()), X509_V_OK);
  EXPECT_NE(X509_check_issued(stranger.get(), server.get()), X509_V_OK);
  // X509_check_ca returns 1 for a CA certificate and 0 for a leaf, so only the authority can sign.
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  EXPECT_EQ(X509_check_ca(server.get()), 0);
}

TEST(HttpsSetUpTest, UnusableCertificateIsReported) {
  QTemporaryDir folder;
  std::string missing = folder.filePath("none.pem").toStdString();
  // Building with unreadable paths does not throw. The failure is reported by Start instead.
  Simulator simulator(missing, missing);
  EXPECT_THROW(simulator.Start(), std::runtime_error);
}

// --- canned replies ----------------------------------------------------------------------

TEST_F(SimulatorTest, CannedRepliesBecomeRules) {
  // Each entry becomes a rule. A JSON body is sent as JSON text, and a string body is sent as it
  // is. Later entries are newer, so the "page":2 entry is checked before the catch-all.
  AddCannedReplies(simulator_, json::parse(R"([
    {"method": "POST", "path": "/zivazivu/index.php/pedido", "status": 200,
     "body": {"message": "", "response": {"order_list": []}}},
    {"method": "POST", "path": "/zivazivu/index.php/pedido", "bodyContains": "\"page\":2",
     "status": 500, "body": "<html/>", "contentType": "text/html", "times": 1},
    {"method": "GET", "path": "/orders/search", "queryContains": "offset=50", "status": 200,
     "body": "[]", "delayMs": 50},
    {"method": "GET", "path": "/gone", "status": 200, "drop": true}
  ])"));

  httplib::Result listing = Post("/zivazivu/index.php/pedido", R"({"page":1})");
  ASSERT_TRUE(listing);
  EXPECT_EQ(BodyJson(listing), json::parse(R"({"message":"","response":{"order_list":[]}})"));
  httplib::Result failing = Post("/zivazivu/index.php/pedido", R"({"page":2})");
  EXPECT_EQ(failing->status, 500);
  EXPECT_EQ(failing->get_header_value("Content-Type"), "text/html");
  // The "times":1 entry is used up, so this request falls back to the catch-all's 200.
  EXPECT_EQ(Post("/zivazivu/index.php/pedido", R"({"page":2})")->status, 200);
  EXPECT_EQ(Get("/orders/search?offset=50")->body, "[]");
  // The query condition fails, and no other rule covers the path, so the reply is 404.
  EXPECT_EQ(Get("/orders/search?offset=0")->status, 404);
  EXPECT_FALSE(Get("/gone"));
}

TEST_F(SimulatorTest, MalformedCannedRepliesAreRefusedWhole) {
  // In order: the top level is not an array, the method is missing, the status is a string, times
  // is a string, and bodyContains is a number.
  const char* bad[] = {
      R"({"method": "GET"})",
      R"([{"path": "/x", "status": 200}])",
      R"([{"method": "GET", "path": "/x", "status": "200"}])",
      R"([{"method": "GET", "path": "/x", "status": 200, "times": "once"}])",
      R"([{"method": "GET", "path": "/x", "status": 200, "bodyContains": 5}])",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(AddCannedReplies(simulator_, json::parse(text)), std::runtime_error);
  }
  // None of the refused lists leaves a rule behind.
  EXPECT_EQ(Get("/x")->status, 404);
}

// --- the program -------------------------------------------------------------------------

// Runs norvik-sim with arguments and reads the "KEY=value" lines it prints on start.
class SimProgram {
 public:
  explicit SimProgram(std::vector<std::string> args) {
    int out[2];
    // If the pipe fails, pid_ stays -1 and no values are read, so Value returns "" for every key.
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end. The read end is closed in the child so it
    // holds only the end it writes to.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The program path is also argv[0]. The argv pointers point into args, which stays alive
    // through posix_spawn.
    args.insert(args.begin(), NORVIK_SIM_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number rather than -1, so any nonzero value means no child was
    // started.
    if (posix_spawn(&pid_, NORVIK_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or reads would never see end-of-file when the child
    // exits.
    close(out[1]);
    ReadUntilPort(out[0]);
    close(out[0]);
  }
  ~SimProgram() {
    // A program still running when the test ends is stopped and reaped here.
    if (pid_ > 0) Terminate();
  }

  std::string Value(const std::string& key) const {
    auto it = values_.find(key);
    // A missing key gives "", which the tests read as "never printed".
    return it == values_.end() ? "" : it->second;
  }
  // SIGTERM, then the exit status (-1 when it did not end by itself within 5 s).
  int Terminate() {
    kill(pid_, SIGTERM);
    int status = 0;
    // 500 polls of 10 ms give the 5 s grace period.
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        // A child killed by a signal instead of exiting gives -1, so only a clean exit reports its
        // code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    // Past the grace period, SIGKILL and a blocking waitpid make sure the child is gone and
    // reaped.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }

 private:
  // Reads stdout until a PORT line is seen, the 10 s deadline passes, or the pipe reaches
  // end-of-file.
  void ReadUntilPort(int fd) {
    std::string text;
    auto deadline = steady_clock::now() + std::chrono::seconds(10);
    while (!values_.contains("PORT") && steady_clock::now() < deadline) {
      pollfd wait{fd, POLLIN, 0};
      // The 100 ms poll timeout lets the loop check the deadline even when the child prints
      // nothing.
      if (poll(&wait, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(fd, buffer, sizeof(buffer));
      // End-of-file means the child exited or closed stdout. For bad arguments this ends the wait
      // early, without a PORT.
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      size_t end;
      // Only complete lines are parsed. A partial line waits in text for the next read, and lines
      // with no "=" are skipped.
      while ((end = text.find('\n')) != std::string::npos) {
        std::string line = text.substr(0, end);
        text.erase(0, end + 1);
        size_t eq = line.find('=');
        // The value is everything after the first "=", so values may contain "=" themselves. A
        // repeated key keeps its last value.
        if (eq != std::string::npos) values_[line.substr(0, eq)] = line.substr(eq + 1);
      }
    }
  }

  pid_t pid_ = -1;
  std::map<std::string, std::string> values_;
};

TEST(SimProgramTest, ServesAccountsAndCannedRepliesOverHttps) {
  QTemporaryDir folder;
  std::string replies = folder.filePath("replies.json").toStdString();
  // The temporary stream is flushed and closed at the end of the statement, before the program
  // reads the file.
  std::ofstream(replies) << R"([{"method":"GET","path":"/ping","status":200,"body":{"pong":1}}])";
  // "--account" takes id, secret and seller id separated by colons, and "--expires-in" sets the
  // token lifetime checked below.
  SimProgram program({"--tls-dir", folder.filePath("tls").toStdString(), "--account",
                      "acme:pw:4242", "--replies", replies, "--expires-in", "90"});
  ASSERT_FALSE(program.Value("PORT").empty());
  // The program prints the CA file it generated, which the client must trust to reach the HTTPS
  // port.
  ASSERT_FALSE(program.Value("CA").empty());

  httplib::Client client("https://127.0.0.1:" + program.Value("PORT"));
  client.set_ca_cert_path(program.Value("CA").c_str());
  client.enable_server_certificate_verification(true);
  httplib::Result ping = client.Get("/ping");
  ASSERT_TRUE(ping) << httplib::to_string(ping.error());
  EXPECT_EQ(json::parse(ping->body), json({{"pong", 1}}));

  httplib::Result token =
      client.Post("/v2/index.php/auth/token",
                  "grant_type=client_credentials&client_id=acme&client_secret=pw&client_document=1",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(token);
  EXPECT_EQ(json::parse(token->body)["expires_in"], 90);
  std::string access = json::parse(token->body)["access_token"];
  httplib::Result variables =
      client.Get(("/v1/index.php/mercadolivre/variaveis?access_token=" + access).c_str());
  ASSERT_TRUE(variables);
  EXPECT_EQ(json::parse(variables->body)["seller_id"], "4242");

  // SIGTERM must make the program exit by itself with status 0.
  EXPECT_EQ(program.Terminate(), 0);
}

TEST(SimProgramTest, RefusesBadArguments) {
  // A non-numeric port, an account without a secret, a missing replies file and an unknown option
  // each must stop the program before it prints PORT.
  for (std::vector<std::string> args : {std::vector<std::string>{"--port", "x"},
                                        {"--account", "no-secret"},
                                        {"--replies", "/nonexistent/replies.json"},
                                        {"--bogus", "1"}}) {
    SimProgram program(args);
    EXPECT_TRUE(program.Value("PORT").empty());
    // Terminate reaps the child that already exited. Its status, or -1 if it was still running,
    // must not be 0.
    EXPECT_NE(program.Terminate(), 0);
  }
}

}  // namespace
}  // namespace norvik::sim
