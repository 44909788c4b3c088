/*
 * Exercises the engine's HTTP client against the TLS simulator of the SimulatedEngine fixture. It
 * covers gateway requests with their token and encoding, error statuses returned as replies or
 * raised as Erro, connections kept and replaced, per-marketplace headers and errors, time limits,
 * unusable settings, and the reading of gateway reply envelopes. Tests pick a profile and
 * integrator with SelectProfile, set replies with sim->On, call the engine, then read what the
 * simulator recorded. Each request's remote port tells connections apart, and log entries read as
 * profile|step|order|E|message.
 */
#include <QElapsedTimer>
#include <map>
#include <set>

#include "common/error.h"
#include "integration/gateway/envelope.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "integration/skyhub/skyhub.h"
#include "platform/codepage.h"
#include "support/simulated_engine.h"

using namespace norvik;

namespace {
// Adds nothing to the fixture. kPedido is the simulator path that the gateway route pedido
// resolves to.
class Http : public test::SimulatedEngine {};
constexpr const char* kPedido = "/zivazivu/index.php/pedido";
}  // namespace

TEST_F(Http, GatewayRequestsCarryTheTokenAndTheirBodyInWindows1252) {
  SelectProfile(7, itShopee);
  // Fetches the token first; it is the one the Authorization header must carry.
  engine->Marketplace().Token();
  sim->On("POST", kPedido).Reply(200, std::string("{\"message\":\"a\xe7\xe3o\"}"));  // Windows-1252
  // The body is handed over already in Windows-1252 and is sent byte for byte, while the reply is
  // given back as Unicode text.
  QByteArray body = ToWin1252(QString::fromUtf8(R"({"nome":"João"})"));
  const THttpResp resp =
      engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body);
  EXPECT_EQ(resp.StatusCode, 200);
  EXPECT_EQ(resp.RespStr, QString::fromUtf8("{\"message\":\"ação\"}"));
  const auto sent = sim->RequestsTo(kPedido).at(0);
  EXPECT_EQ(sent.Header("Authorization"), "Bearer " + engine->AccessTokenNorvik().toStdString());
  EXPECT_EQ(sent.body, "{\"nome\":\"Jo\xe3o\"}");
  EXPECT_FALSE(sent.HasHeader("Content-Type"));  // JSON bodies go without a content type

  QByteArray xml = "<nfeProc/>";  // the type is the caller's, whatever the body starts with
  engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("notafiscal/upload"),
                         xml, "application/xml");
  EXPECT_EQ(sim->RequestsTo("/zivazivu/index.php/notafiscal/upload").at(0).Header("Content-Type"),
            "application/xml");
}

TEST_F(Http, GatewayErrorStatusesComeBackLikeAnyReply) {
  SelectProfile(7, itShein);
  // A 500 is returned, not raised: its body is in RespStr and ErrorCode is 0. When the call fills
  // a stream, the body goes there and RespStr stays empty. Neither call writes a log entry.
  sim->On("POST", kPedido).Reply(500, R"({"msg":"falhou"})");
  sim->On("GET", "/zivazivu/index.php/pedido/detalhe").Reply(200, "{\"nome\":\"ação\"}");
  QByteArray body = "{}";
  THttpResp resp =
      engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body);
  EXPECT_EQ(resp.RespStr, R"({"msg":"falhou"})");
  EXPECT_EQ(resp.StatusCode, 500);
  EXPECT_EQ(resp.ErrorCode, 0);
  QByteArray stream;
  resp = engine->HttpRequestAPI(THttpRequestMethod::hmGet,
                                engine->getURLParamsAPI("pedido/detalhe"), stream);
  EXPECT_EQ(QString::fromUtf8(stream), "{\"nome\":\"ação\"}");
  EXPECT_TRUE(resp.RespStr.isEmpty());
  EXPECT_TRUE(Entries().isEmpty()) << Entries().join('\n').toStdString();

  // Only a request that gets no reply at all raises Erro.
  sim->On("POST", kPedido).Drop();
  EXPECT_THROW(
      engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body),
      Erro);
}

// Every request of an engine goes over the connections of its one client:
// the token service and the gateway on one kept connection, Mercado Livre and
// SkyHub on theirs, while the peer keeps them (as a real one does, for longer
// than the simulator's usual second, and for up to five requests each).
TEST_F(Http, AnEngineKeepsItsConnectionsFromRequestToRequest) {
  // A simulator of its own, with a 60-second keep-alive and access checks on the Mercado Livre and
  // SkyHub paths, replaces the fixture's before the settings are written again.
  sim = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
  sim->SetKeepAliveTimeout(60);
  sim->RequireAccess("/ml/", sim::MercadoLivreAccess(sim->Tokens()));
  sim->RequireAccess("/skyhub/", sim::SkyHubAccess({kEmail}));
  sim->Start();
  WriteSettings(true);
  SelectProfile(10, itMercadoLivre);
  const QString base = engine->getEndPoint();
  engine->Marketplace().Token();
  sim->On("GET", "/ml/orders/3").Reply(200, "{}");
  sim->On("POST", kPedido).Reply(200, "{}");
  sim->On("GET", "/skyhub/queues/orders").Reply(204, "");
  // Two rounds alternate Mercado Livre and gateway requests, so each kept connection has to
  // outlast a request to another counterpart in between.
  for (int i = 0; i < 2; ++i) {
    QByteArray stream;
    EXPECT_EQ(Marketplace<TMercadoLivre>()
                  .Requisitar(THttpRequestMethod::hmGet, base + "/orders/3", stream)
                  .StatusCode,
              200);
    QByteArray body = "{}";
    EXPECT_EQ(engine
                  ->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"),
                                   body)
                  .StatusCode,
              200);
  }
  SelectProfile(11, itSkyHub);
  for (int i = 0; i < 2; ++i) {
    QByteArray stream;
    Marketplace<TSkyHub>().Requisitar(THttpRequestMethod::hmGet,
                                      engine->getEndPoint() + "/queues/orders", stream);
  }
  // Requests are grouped by counterpart from their path. One remote port per group means both of
  // its requests used one connection.
  std::map<std::string, std::set<int>> conexoes;  // by counterpart
  for (const auto& r : sim->Requests())
    conexoes[r.path.starts_with("/ml/")       ? "Mercado Livre"
             : r.path.starts_with("/skyhub/") ? "SkyHub"
                                              : "gateway"]
        .insert(r.remote_port);
  ASSERT_EQ(conexoes.size(), 3u);
  for (const auto& [destino, portas] : conexoes) EXPECT_EQ(portas.size(), 1u) << destino;
  // These three requests add up to three over the whole test, so repeating the rounds adds none.
  EXPECT_EQ(Count(kAuth) + Count(kVariaveis) + Count(kAccessToken), 3u);
}

// What a failed or closed connection leaves in the engine's client is never
// the next request's failure.
TEST_F(Http, AConnectionThatFailedOrClosedIsNotTheNextRequestsFailure) {
  // With LIMITE_TOTAL at 1, the reply delayed 3000 ms in the last case is past the limit.
  WriteSettings(true, "[HTTP]\nLIMITE_TOTAL=1\n");
  SelectProfile(7, itShein);
  engine->Marketplace().Token();
  QByteArray body = "{}";
  auto enviar = [&] {
    return engine
        ->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body)
        .StatusCode;
  };
  // Expected POST counts, traced case by case. A closed connection gives only the first and the
  // last, 2. A single drop adds the dropped request and its resend, 4. Two drops add two and the
  // call raises, 4. A late reply is not resent, 3.
  struct Case {
    const char* name;
    std::function<void()> falha;
    size_t enviados;  // POSTs the simulator saw, the first and the last included
  } cases[] = {
      {"kept connection closed by the gateway",
       [&] { ASSERT_TRUE(sim->CloseConnection(sim->RequestsTo(kPedido).back().remote_port)); },
       2},
      // Nothing came back on a kept connection: sent once more on a fresh one.
      {"dropped once on the kept connection",
       [&] {
         sim->On("POST", kPedido).Drop().Times(1);
         EXPECT_EQ(enviar(), 200);
       },
       4},
      {"dropped on the fresh connection too",
       [&] {
         sim->On("POST", kPedido).Drop().Times(2);
         EXPECT_THROW(enviar(), Erro);
       },
       4},
      {"no reply within the time limit",
       [&] {
         sim->On("POST", kPedido).Delay(3000).Reply(200, "{}").Times(1);
         EXPECT_THROW(enviar(), Erro);
       },
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a single reply rule and one successful POST, which leaves the kept
    // connection that the failure then acts on.
    sim->Reset();
    sim->On("POST", kPedido).Reply(200, "{}");
    ASSERT_EQ(enviar(), 200);
    c.falha();
    // After each failure, the very next request must succeed.
    EXPECT_EQ(enviar(), 200);
    const auto enviados = sim->RequestsTo(kPedido);
    EXPECT_EQ(enviados.size(), c.enviados);
    // The last one came on a connection of its own.
    EXPECT_NE(enviados.back().remote_port, enviados.front().remote_port);
  }
}

TEST_F(Http, MercadoLivreErrorStatuses) {
  SelectProfile(10, itMercadoLivre);
  const QString base = engine->getEndPoint();
  engine->Marketplace().Token();
  sim->On("GET", "/ml/orders/1").Reply(404, R"({"message":"not_found"})");
  sim->On("GET", "/ml/orders/2").Reply(500, R"({"message":"boom"})");
  sim->On("GET", "/ml/orders/3").Reply(200, R"({"id":3,"buyer":"José"})");
  // A 404 the caller expects ("nothing there yet") is an answer, not an
  // error; an error entry names the order its request was for, and only
  // while the step of that order runs.
  struct Case {
    const char* path;
    bool expected404;
    const char* order;
    int errorCode;
    QString respStr;
    QString stream;
    QString logged;
  } cases[] = {
      {"/orders/1", false, "2000123", 404, R"(ERROR: 404 {"message":"not_found"})", "",
       R"(ERROR: 404 {"message":"not_found"})"},
      {"/orders/1", true, "2000123", 404, R"(ERROR: 404 {"message":"not_found"})", "", ""},
      {"/orders/2", false, "", 500, "", "", R"(ERROR: 500 {"message":"boom"})"},
      {"/orders/3", false, "", 0, "", R"({"id":3,"buyer":"José"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.expected404 ? " expected 404" : "") + " " + c.order);
    const qsizetype before = Entries().size();  // drains what is pending first
    // The engine log is emptied so that EngineLines shows only this case's lines.
    dir.write("MonitorLog/engine.log", "");
    QByteArray stream;
    THttpResp resp;
    {
      // Scoped so the order is in progress only during the request. The case with an empty order
      // is logged with an empty order field.
      const TPedidoEmCurso emCurso(*engine, c.order);
      resp = Marketplace<TMercadoLivre>().Requisitar(THttpRequestMethod::hmGet, base + c.path,
                                                     stream, c.expected404);
    }
    // An expected 404 still comes back with ErrorCode 404 and the error text in RespStr, but it is
    // not logged. A 200 fills the stream and leaves RespStr empty.
    EXPECT_EQ(resp.ErrorCode, c.errorCode);
    EXPECT_EQ(resp.RespStr, c.respStr);
    EXPECT_EQ(QString::fromUtf8(stream), c.stream);
    const QStringList entries = Entries();
    if (c.logged.isEmpty()) {
      EXPECT_EQ(entries.size(), before);
      EXPECT_TRUE(EngineLines().isEmpty()) << EngineLines().join('\n').toStdString();
    } else {
      EXPECT_EQ(EngineLines(), QStringList{c.logged});
      ASSERT_EQ(entries.size(), before + 1);
      EXPECT_EQ(entries.last(), QString("10|HTTP Request|") + c.order + "|E|" + c.logged);
    }
  }
  // The order request carries the Mercado Livre access token, a JSON Accept header and a browser
  // User-Agent.
  const auto sent = sim->RequestsTo("/ml/orders/3").at(0);
  EXPECT_EQ(sent.Header("Authorization"), "Bearer " + engine->AccessToken().toStdString());
  EXPECT_EQ(sent.Header("Accept"), "application/json");
  EXPECT_NE(sent.Header("User-Agent").find("Chrome/105.0.0.0"), std::string::npos);
}

TEST_F(Http, SkyHubErrorStatusesAndHeaders) {
  SelectProfile(11, itSkyHub);
  const QString base = engine->getEndPoint();
  EXPECT_EQ(base.toStdString(), sim->BaseUrl() + "/skyhub");
  sim->On("GET", "/skyhub/orders/1").Reply(400, "pedido invalido");
  sim->On("GET", "/skyhub/orders/2").Reply(401, "sem acesso");
  QByteArray stream;
  // A 400 outside an order comes back with the error text and is not logged. A 401 during order
  // SKY-77 leaves RespStr empty and is logged against that order under profile 11.
  THttpResp resp =
      Marketplace<TSkyHub>().Requisitar(THttpRequestMethod::hmGet, base + "/orders/1", stream);
  EXPECT_EQ(resp.RespStr, "ERROR: 400 pedido invalido");
  EXPECT_EQ(resp.ErrorCode, 400);
  EXPECT_TRUE(Entries().isEmpty());
  {
    const TPedidoEmCurso emCurso(*engine, "SKY-77");
    resp = Marketplace<TSkyHub>().Requisitar(THttpRequestMethod::hmGet, base + "/orders/2", stream);
  }
  EXPECT_EQ(resp.RespStr, "");
  EXPECT_EQ(resp.ErrorCode, 401);
  EXPECT_EQ(Entries(), QStringList{"11|HTTP Request|SKY-77|E|ERROR: 401 sem acesso"});
  // The SkyHub request carries the configured e-mail, the key headers and its own User-Agent and
  // Accept.
  const auto sent = sim->RequestsTo("/skyhub/orders/1").at(0);
  EXPECT_EQ(sent.Header("X-User-Email"), "loja@exemplo.com.br");
  EXPECT_EQ(sent.Header("x-Api-Key"), "qTr_k7Vad29hwLpEz614");
  EXPECT_EQ(sent.Header("x-accountmanager-key"), "kTmRwZbEqH");
  EXPECT_EQ(sent.Header("User-Agent"), "Mozilla/3.0 (compatible;Indy Library)");
  EXPECT_EQ(sent.Header("Accept"), "application/json;charset=UTF-8");
}

TEST_F(Http, EndPointsByIntegrator) {
  SelectProfile(7, itShopee);
  // Gateway marketplaces have no endpoint of their own; their URLs are built on the gateway host
  // and path prefix. With no settings, the call raises an error naming [GATEWAY] HOST.
  EXPECT_EQ(engine->getEndPoint(), "");
  EXPECT_EQ(engine->getURLParamsAPI("pedido/detalhe").toStdString(),
            "https://" + sim->HostPort() + "/zivazivu/index.php/pedido/detalhe");
  settings.Set("");
  try {
    engine->getURLParamsAPI("pedido");
    FAIL() << "no error";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains("[GATEWAY] HOST")) << e.message().toStdString();
  }
}

TEST_F(Http, AnUntrustedCertificateIsRefused) {
  SelectProfile(7, itShein);
  // Without trust in the simulator's certificate, the call raises an error naming the certificate
  // and no request reaches the path. Once trust is restored, the same engine succeeds.
  WriteSettings(false);
  QByteArray body = "{}";
  try {
    engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body);
    FAIL() << "the simulator's certificate was accepted";
  } catch (const Erro& e) {
    EXPECT_TRUE(e.message().contains("certificate", Qt::CaseInsensitive))
        << e.message().toStdString();
  }
  EXPECT_TRUE(sim->RequestsTo(kPedido).empty());
  WriteSettings(true);
  sim->On("POST", kPedido).Reply(200, "{}");
  EXPECT_EQ(
      engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body)
          .StatusCode,
      200);
}

TEST_F(Http, AMercadoLivreReplyPastFiveSecondsTimesOut) {
  SelectProfile(10, itMercadoLivre);
  const QString base = engine->getEndPoint();
  engine->Marketplace().Token();
  // A reply delayed 7000 ms raises Erro instead of being waited for.
  sim->On("GET", "/ml/orders/9").Delay(7000).Reply(200, "{}");
  QByteArray stream;
  EXPECT_THROW(Marketplace<TMercadoLivre>().Requisitar(THttpRequestMethod::hmGet,
                                                       base + "/orders/9", stream),
               Erro);
}

// A peer that takes the connection and then says nothing holds a call no
// longer than the configured limits, whichever counterpart it is.
TEST_F(Http, AStalledPeerHoldsACallNoLongerThanTheLimit) {
  // Connection and total limits of 2, against replies delayed 60000 ms. Each call must end in
  // under 10000 ms with a single request sent, so a stalled request is not retried.
  WriteSettings(true, "[HTTP]\nLIMITE_CONEXAO=2\nLIMITE_TOTAL=2\n");
  struct Case {
    const char* name;
    int integrador;
    const char* method;
    const char* path;
    std::function<void()> call;  // raises, or records its failure itself
  } cases[] = {
      {"token service", itShopee, "POST", kAuth,
       [&] {
         // The token service returns its failure as text rather than raising.
         EXPECT_TRUE(engine->GerarTokenNorvikSistemas().startsWith(
             "Erro ao gerar o Token da Norvik Sistemas:\r\r"));
       }},
      {"Mercado Livre seller id", itMercadoLivre, "GET", kVariaveis,
       [&] { EXPECT_THROW(Marketplace<TMercadoLivre>().AddVariaveis(), Erro); }},
      {"gateway", itShein, "POST", kPedido,
       [&] {
         QByteArray body = "{}";
         EXPECT_THROW(engine->HttpRequestAPI(THttpRequestMethod::hmPost,
                                             engine->getURLParamsAPI("pedido"), body),
                      Erro);
       }},
      {"SkyHub order pass", itSkyHub, "GET", "/skyhub/queues/orders",
       [&] {
         TDataSet pedidos;
         engine->ImportarPedidosECommerce(pedidos);  // logs its own failure
         const QStringList entries = Entries();
         ASSERT_FALSE(entries.isEmpty());
         EXPECT_TRUE(entries.last().contains("Importar Pedido||E|Erro no GetTokenSkyHub: "))
             << entries.last().toStdString();
       }},
  };
  // Profiles 21 to 24, a new one per case.
  int perfil = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectProfile(++perfil, c.integrador);
    sim->On(c.method, c.path).Delay(60000).Reply(200, "{}");
    QElapsedTimer clock;
    clock.start();
    c.call();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(sim->RequestsTo(c.path).size(), 1u);
  }
}

// Settings that can't work give an error that names them, before anything is sent.
TEST_F(Http, UnusableSettingsGiveAClearError) {
  SelectProfile(7, itShein);
  // An empty file, a missing file and a directory each make an unusable CA bundle.
  dir.write("vazio.pem", "");
  struct Case {
    QByteArray settings;
    QString named;
    bool skyhub;
  } cases[] = {
      {"[SKYHUB]\nEMAIL=\n", "[SKYHUB] EMAIL", true},
      {"[SKYHUB]\nEMAIL=  \n", "[SKYHUB] EMAIL", true},
      {"[TLS]\nCA_BUNDLE=" + dir.file("nao-existe.pem").toUtf8() + "\n", "[TLS] CA_BUNDLE", false},
      {"[TLS]\nCA_BUNDLE=" + dir.file("vazio.pem").toUtf8() + "\n", "[TLS] CA_BUNDLE", false},
      {"[TLS]\nCA_BUNDLE=" + dir.path().toUtf8() + "\n", "[TLS] CA_BUNDLE", false},
      {"[HTTP]\nLIMITE_TOTAL=abc\n", "[HTTP] LIMITE_TOTAL", false},
      {"[HTTP]\nLIMITE_CONEXAO=0\n", "[HTTP] LIMITE_CONEXAO", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings.toStdString());
    WriteSettings(true, c.settings);
    // Requests are cleared per case, so the check after it shows that the error came before
    // anything was sent.
    sim->ClearRequests();
    QByteArray body = "{}";
    try {
      // The SkyHub settings are read by a TSkyHub built on the engine, and the others by the
      // gateway call.
      if (c.skyhub)
        TSkyHub(*engine).Requisitar(THttpRequestMethod::hmGet,
                                    QString::fromStdString(sim->BaseUrl()) + "/skyhub/orders/1",
                                    body);
      else
        engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"), body);
      FAIL() << "no error";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
    }
    EXPECT_TRUE(sim->Requests().empty());
  }
  // The token request reports it like any failure of its own.
  WriteSettings(true, "[TLS]\nCA_BUNDLE=" + dir.file("nao-existe.pem").toUtf8() + "\n");
  // The error names the setting both in the returned text and in the last log entry.
  EXPECT_TRUE(engine->GerarTokenNorvikSistemas().contains("[TLS] CA_BUNDLE"));
  EXPECT_TRUE(Entries().last().contains("[TLS] CA_BUNDLE"));
}

// Shopee accepts a reply only when message is present and empty, and prefers error_description
// over message for the error. A reply with response but no message is refused, keeping its payload
// with an empty error. Shein accepts msg OK with info, and TikTok accepts message Success with
// data. Other refused replies have a null payload.
TEST(GatewayEnvelope, AcceptanceAndErrorsByMarketplace) {
  struct Case {
    int integrador;
    const char* reply;
    bool aceito;
    const char* payload;
    const char* erro;
  } cases[] = {
      {itShopee, R"({"message":"","response":{"a":1}})", true, R"({"a":1})", ""},
      {itShopee, R"({"message":"falhou","error_description":"token expirado"})", false, "null",
       "token expirado"},
      {itShopee, R"({"message":"falhou"})", false, "null", "falhou"},
      {itShopee, R"({"response":{}})", false, "{}", ""},
      {itShein, R"({"msg":"OK","info":[1]})", true, "[1]", ""},
      {itShein, R"({"msg":"pedido inexistente"})", false, "null", "pedido inexistente"},
      {itTiktok, R"({"message":"Success","data":{"x":null}})", true, R"({"x":null})", ""},
      {itTiktok, R"({"message":"Invalid order"})", false, "null", "Invalid order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    const TEnvelope e = LerEnvelope(c.integrador, QString::fromUtf8(c.reply));
    EXPECT_EQ(e.Aceito, c.aceito);
    EXPECT_EQ(e.Payload.dump(), c.payload);
    EXPECT_EQ(e.Erro.toStdString(), c.erro);
  }
  // A reply that is not a JSON object, such as HTML or an array, raises Erro.
  EXPECT_THROW(LerEnvelope(itShopee, QString("<html>")), Erro);
  EXPECT_THROW(LerEnvelope(itShopee, QString("[1]")), Erro);
}
