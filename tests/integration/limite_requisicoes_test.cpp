// Rate limits in the engine's one HTTP layer: a 429 from the gateway,
// Mercado Livre or SkyHub is waited out (Retry-After, within [HTTP]
// ESPERA_MAXIMA_429) and the request sent again, at most [HTTP]
// REPETICOES_429 times.
#include "common/error.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "integration/skyhub/skyhub.h"
#include "support/simulated_engine.h"

using namespace norvik;

namespace {

class LimiteRequisicoes : public test::SimulatedEngine {
 protected:
  // One request of the integrator's kind to path under its base.
  struct Canal {
    const char* nome;
    int perfil;
    int integrador;
    const char* metodo;
    const char* caminho;
  };
  static constexpr Canal kGateway{"gateway", 7, itShein, "POST", "/zivazivu/index.php/pedido"};
  static constexpr Canal kCanais[] = {
      kGateway,
      {"Mercado Livre", 10, itMercadoLivre, "GET", "/ml/orders/1"},
      {"SkyHub", 11, itSkyHub, "GET", "/skyhub/orders/1"},
  };

  void Limites(const QByteArray& http) { WriteSettings(true, "[HTTP]\n" + http + "\n"); }

  THttpResp Enviar(const Canal& canal) {
    if (engine->PerfilIntegracao() != canal.perfil) SelectProfile(canal.perfil, canal.integrador);
    const QString base = QString::fromStdString(sim->BaseUrl());
    QByteArray corpo = canal.metodo == std::string("POST") ? QByteArray("{}") : QByteArray();
    switch (canal.integrador) {
      case itMercadoLivre:
        return Marketplace<TMercadoLivre>().Requisitar(THttpRequestMethod::hmGet,
                                                       base + canal.caminho, corpo);
      case itSkyHub:
        return Marketplace<TSkyHub>().Requisitar(THttpRequestMethod::hmGet, base + canal.caminho,
                                                 corpo);
      default:
        engine->Marketplace().Token();
        return engine->HttpRequestAPI(THttpRequestMethod::hmPost, base + canal.caminho, corpo);
    }
  }
  QStringList Pausas() { return EngineLines().filter("HTTP 429 em "); }
};

TEST_F(LimiteRequisicoes, A429IsWaitedOutAndSentAgainOnEveryChannel) {
  Limites("REPETICOES_429=2\nESPERA_MAXIMA_429=1");
  for (const Canal& canal : kCanais) {
    SCOPED_TRACE(canal.nome);
    sim->Reset();
    dir.write("MonitorLog/engine.log", "");
    sim->On(canal.metodo, canal.caminho).Reply(200, R"({"ok":true})");
    sim->On(canal.metodo, canal.caminho)
        .Reply(429, R"({"message":"too many requests"})")
        .WithHeader("Retry-After", "0")
        .Times(1);
    const THttpResp resp = Enviar(canal);
    EXPECT_EQ(resp.StatusCode, 200);
    EXPECT_EQ(Count(canal.caminho), 2u);
    EXPECT_EQ(
        Pausas(),
        QStringList{QString("HTTP 429 em %1: nova tentativa em 0 ms (1 de 2)").arg(canal.caminho)});
    EXPECT_TRUE(Entries().filter("|E|").isEmpty()) << Entries().join('\n').toStdString();
  }
}

// The pause is the Retry-After (seconds or a date), never beyond the bound;
// without a readable one, 5 seconds within the bound.
TEST_F(LimiteRequisicoes, ThePauseFollowsRetryAfterWithinTheBound) {
  Limites("ESPERA_MAXIMA_429=1");
  struct Caso {
    const char* retryAfter;  // nullptr: no header
    int esperaMs;
  } casos[] = {
      {"1", 1000},    {"3600", 1000},  {"Wed, 21 Oct 2015 07:28:00 GMT", 0},
      {"logo", 1000}, {nullptr, 1000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retryAfter ? c.retryAfter : "none");
    sim->Reset();
    dir.write("MonitorLog/engine.log", "");
    sim->On("POST", kGateway.caminho).Reply(200, "{}");
    sim::Rule& limite = sim->On("POST", kGateway.caminho).Reply(429, "{}").Times(1);
    if (c.retryAfter) limite.WithHeader("Retry-After", c.retryAfter);
    EXPECT_EQ(Enviar(kGateway).StatusCode, 200);
    EXPECT_EQ(Pausas(), QStringList{QString("HTTP 429 em %1: nova tentativa em %2 ms (1 de 3)")
                                        .arg(kGateway.caminho)
                                        .arg(c.esperaMs)});
    // The pause is a wait on the engine's clock.
    ASSERT_FALSE(relogio.Esperas.empty());
    EXPECT_EQ(relogio.Esperas.back(), c.esperaMs);
  }
}

// A stop request cuts the pause short: the 429 comes back as it is, the
// request is not sent again and nothing waits out the Retry-After.
TEST_F(LimiteRequisicoes, AStopRequestEndsTheWait) {
  Limites("REPETICOES_429=3\nESPERA_MAXIMA_429=60");
  sim->On("POST", kGateway.caminho).Reply(429, "{}").WithHeader("Retry-After", "30");
  relogio.Parar();
  EXPECT_EQ(Enviar(kGateway).StatusCode, 429);
  EXPECT_EQ(Count(kGateway.caminho), 1u);
  EXPECT_TRUE(relogio.Esperas.empty());
}

TEST_F(LimiteRequisicoes, A429ThatLastsEndsAsALoggedFailure) {
  // The entry names the order the request was for, as every entry of an order does.
  struct Caso {
    const char* repeticoes;
    size_t pedidos;
    const char* pedido;
  } casos[] = {{"2", 3u, ""}, {"0", 1u, "260101ABC"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.repeticoes);
    Limites(QByteArray("REPETICOES_429=") + c.repeticoes + "\nESPERA_MAXIMA_429=0");
    sim->Reset();
    ExecSql(store.Connection(), "DELETE FROM log");
    sim->On("POST", kGateway.caminho)
        .Reply(429, R"({"code":"429","msg":"Too Many Requests"})")
        .WithHeader("Retry-After", "0");
    THttpResp resp;
    {
      const TPedidoEmCurso emCurso(*engine, c.pedido);
      resp = Enviar(kGateway);
    }
    EXPECT_EQ(resp.StatusCode, 429);
    EXPECT_EQ(resp.RespStr, R"({"code":"429","msg":"Too Many Requests"})");
    EXPECT_EQ(Count(kGateway.caminho), c.pedidos);
    EXPECT_EQ(Entries(),
              QStringList{QString("7|HTTP Request|%3|E|Limite de requisições excedido (HTTP 429) "
                                  "em %1 após %2 tentativas: {\"code\":\"429\",\"msg\":\"Too Many "
                                  "Requests\"}")
                              .arg(kGateway.caminho)
                              .arg(c.pedidos)
                              .arg(c.pedido)});
  }
}

// The token requests go through the same wait: a gateway that limits the
// token request still gives the token on the next try.
TEST_F(LimiteRequisicoes, TheGatewayTokenRequestWaitsOutA429) {
  Limites("REPETICOES_429=1\nESPERA_MAXIMA_429=0");
  SelectProfile(7, itShein);
  sim->On("POST", "/v2/index.php/auth/token")
      .Reply(429, R"({"message":"too many requests"})")
      .WithHeader("Retry-After", "0")
      .Times(1);
  EXPECT_EQ(engine->GerarTokenNorvikSistemas(), "");
  EXPECT_TRUE(sim->IsValidGatewayToken(engine->AccessTokenNorvik().toStdString()));
  EXPECT_EQ(Count("/v2/index.php/auth/token"), 2u);
  EXPECT_EQ(Pausas(), QStringList{"HTTP 429 em /v2/index.php/auth/token: nova tentativa em 0 ms "
                                  "(1 de 1)"});
}

// A profile's pass sends requests for LIMITE_PERFIL seconds: past it no
// request leaves (each fails at once, the first with an error entry), so
// peers that stall can't keep the next profiles waiting. A new pass has its
// own time.
TEST_F(LimiteRequisicoes, APassPastItsTimeSendsNothingMore) {
  Limites("LIMITE_PERFIL=120");
  SelectProfile(kGateway.perfil, kGateway.integrador);
  sim->On("POST", kGateway.caminho).Reply(200, "{}");
  engine->IniciarPassagem();
  relogio.Hora = relogio.Hora.addSecs(119);
  EXPECT_EQ(Enviar(kGateway).StatusCode, 200);
  relogio.Hora = relogio.Hora.addSecs(1);
  const QString esgotada =
      "Tempo da execução do perfil esgotado ([HTTP] LIMITE_PERFIL = 120 s): o que falta fica "
      "para a próxima execução.";
  for (int vez = 0; vez < 2; ++vez) {
    try {
      Enviar(kGateway);
      ADD_FAILURE() << "sent past the pass's time";
    } catch (const HttpFailure& e) {
      EXPECT_EQ(e.message(), esgotada);
    }
  }
  EXPECT_EQ(Count(kGateway.caminho), 1u);
  EXPECT_EQ(Entries(), QStringList{"7|HTTP Request||E|" + esgotada});
  engine->IniciarPassagem();
  EXPECT_EQ(Enviar(kGateway).StatusCode, 200);
}

TEST_F(LimiteRequisicoes, AnInvalidSettingFailsTheRequestWithItsName) {
  for (const char* valor : {"REPETICOES_429=-1", "REPETICOES_429=três", "ESPERA_MAXIMA_429=1.5",
                            "LIMITE_PERFIL=0"}) {
    SCOPED_TRACE(valor);
    Limites(valor);
    sim->Reset();
    sim->On("POST", kGateway.caminho).Reply(429, "{}");
    try {
      Enviar(kGateway);
      ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(QString(valor).section('=', 0, 0)))
          << e.message().toStdString();
    }
    EXPECT_EQ(Count(kGateway.caminho), 0u);
  }
}

}  // namespace
