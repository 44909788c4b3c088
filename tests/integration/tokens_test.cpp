#include "common/error.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "integration/shopee/shopee.h"
#include "integration/tiktok/tiktok.h"
#include "log/estado_tokens.h"
#include "support/fuso_horario.h"
#include "support/simulated_engine.h"

using namespace norvik;

namespace {
class Tokens : public test::SimulatedEngine {
 protected:
  // Nothing secret reaches the text log or the log store in clear.
  void ExpectNoSecretsLogged() {
    const QString logged = EngineLines().join('\n') + Entries().join('\n');
    for (const QString& secret :
         {engine->FSenhaAcesso, engine->AccessTokenNorvik(), engine->AccessToken()})
      if (!secret.isEmpty()) {
        EXPECT_FALSE(logged.contains(secret)) << secret.toStdString();
      }
  }
};
}  // namespace

TEST_F(Tokens, TheGatewayTokenIsAskedWithTheProfilesCredentials) {
  SelectProfile(7, itShopee);
  sim->Tokens().SetExpiresIn(600);
  EXPECT_EQ(engine->GerarTokenNorvikSistemas(), "");
  EXPECT_TRUE(sim->IsValidGatewayToken(engine->AccessTokenNorvik().toStdString()));
  EXPECT_EQ(engine->ExpiresAccessTokenNorvik(), now.addSecs(600));
  const auto requests = sim->RequestsTo(kAuth);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body,
            "grant_type=client_credentials&client_id=cliente-7&client_secret=segredo-7"
            "&client_document=12.345.678%2F0001-90");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("ContentType"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  EXPECT_EQ(EngineLines(), QStringList{"Gerar Token Norvik Sistemas"});
}

TEST_F(Tokens, GatewayRefusalsAndFailures) {
  SelectProfile(7, itShopee);
  struct Case {
    const char* name;
    std::function<void()> script;
    QString result;  // a prefix for failures whose text comes from elsewhere
    bool logged;
  } cases[] = {
      {"refused client", [&] { engine->FSenhaAcesso = "errada-123"; },
       "Erro ao gerar o Token da Norvik Sistemas\r\rinvalid_client", false},
      {"message", [&] { sim->On("POST", kAuth).Reply(400, R"({"message":"conta bloqueada"})"); },
       "Erro ao gerar o Token da Norvik Sistemas\r\rconta bloqueada", false},
      {"not JSON", [&] { sim->On("POST", kAuth).NotJson(200); },
       "Erro ao gerar o Token da Norvik Sistemas:\r\rJSON inválido", true},
      {"empty reply", [&] { sim->On("POST", kAuth).Reply(200, ""); },
       "Erro ao gerar o Token da Norvik Sistemas:\r\r", false},
      {"dropped connection", [&] { sim->On("POST", kAuth).Drop(); },
       "Erro ao gerar o Token da Norvik Sistemas:\r\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    engine->FSenhaAcesso = "segredo-7";
    EXPECT_EQ(engine->GerarTokenNorvikSistemas(), "");  // a valid token first
    c.script();
    const qsizetype before = Entries().size();
    const QString result = engine->GerarTokenNorvikSistemas();
    EXPECT_TRUE(result.startsWith(c.result)) << result.toStdString();
    EXPECT_TRUE(engine->AccessTokenNorvik().isEmpty());
    const QStringList entries = Entries();
    EXPECT_EQ(entries.size() > before && entries.last().startsWith("7|Gerar Token||E|"), c.logged)
        << entries.join('\n').toStdString();
    ExpectNoSecretsLogged();
  }
}

// A reply that carries a new token the engine can't use must not leave that
// token in either log on its way to the error entry.
TEST_F(Tokens, AnUnusableTokenReplyLeavesNoTokenInTheLogs) {
  SelectProfile(7, itShopee);
  struct Case {
    const char* name;
    std::string reply;
    std::string secret;
  } cases[] = {
      {"no expires_in", R"({"access_token":"GW-novo-1111aaaa","token_type":"Bearer"})",
       "GW-novo-1111aaaa"},
      {"fractional expires_in",
       R"({"access_token":"GW-novo-2222bbbb","token_type":"Bearer","expires_in":3599.5})",
       "GW-novo-2222bbbb"},
      {"cut short", R"({"access_token":"GW-novo-3333cccc","refresh_token":"RT-4444dddd","exp)",
       "RT-4444dddd"},
      {"a form instead of JSON", "access_token=GW-novo-5555eeee&expires_in=3600",
       "GW-novo-5555eeee"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    dir.write("MonitorLog/engine.log", "");
    const qsizetype before = Entries().size();
    sim->On("POST", kAuth).Reply(200, c.reply);
    const QString result = engine->GerarTokenNorvikSistemas();
    EXPECT_TRUE(result.startsWith("Erro ao gerar o Token da Norvik Sistemas:\r\r"))
        << result.toStdString();
    EXPECT_TRUE(engine->AccessTokenNorvik().isEmpty());
    const QStringList lines = EngineLines();
    const QStringList entries = Entries();
    ASSERT_EQ(entries.size(), before + 1);
    EXPECT_TRUE(entries.last().startsWith("7|Gerar Token||E|Erro ao gerar o Token da Norvik"));
    EXPECT_EQ(lines.size(), 3) << lines.join('\n').toStdString();  // title, error, the reply
    const QString logged = lines.join('\n') + entries.join('\n');
    EXPECT_FALSE(logged.contains(QString::fromStdString(c.secret))) << logged.toStdString();
    EXPECT_FALSE(logged.contains("GW-novo-")) << logged.toStdString();
    ExpectNoSecretsLogged();
  }
}

TEST_F(Tokens, ShopeeTokensAreRenewedOnlyWhenExpired) {
  SelectProfile(7, itShopee);
  sim->Tokens().SetExpiresIn(3600);
  sim->Tokens().SetMarketplaceTokenLifetime(1800);
  const QString first = engine->Marketplace().Token();
  EXPECT_FALSE(first.isEmpty());
  EXPECT_EQ(engine->Marketplace().Token(), first);  // within both expiries: nothing asked
  EXPECT_EQ(Count(kAuth), 1u);
  EXPECT_EQ(Count(kAccessToken), 1u);
  const auto ask = sim->RequestsTo(kAccessToken)[0];
  EXPECT_EQ(ask.Param("access_token"), engine->AccessTokenNorvik().toStdString());
  EXPECT_EQ(ask.Param("sistema"), "NorvikMonitor");
  EXPECT_FALSE(ask.Param("versao").empty());

  now = now.addSecs(3601);  // the gateway token expired: both are renewed
  EXPECT_NE(engine->Marketplace().Token(), first);
  EXPECT_EQ(Count(kAuth), 2u);
  EXPECT_EQ(Count(kAccessToken), 2u);
  EXPECT_EQ(EngineLines().mid(0, 3),
            (QStringList{"GerarTokenNorvik - Executar", "Gerar Token Norvik Sistemas",
                         "GetAccessToken"}));
  ExpectNoSecretsLogged();
}

// "expires" without an offset is local time; with one it is a point in time,
// read in the users' zone and in UTC alike. The token is asked for again once
// less than a minute of it remains.
TEST_F(Tokens, ShopeeExpiryComesFromTheReply) {
  struct Case {
    const char* zone;
    const char* expires;
    QTime local;
  } cases[] = {
      {"<-03>3", "2026-12-12 12:30:00", QTime(12, 30)},
      {"UTC0", "2026-12-12 12:30:00", QTime(12, 30)},
      {"<-03>3", "2026-12-12 15:30:00+00:00", QTime(12, 30)},
      {"UTC0", "2026-12-12 12:30:00-03:00", QTime(15, 30)},
  };
  sim->Tokens().SetExpiresIn(24 * 3600);  // the gateway token outlives every expiry here
  int perfil = 30;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.expires);
    test::FusoHorario fuso(c.zone);
    now = QDateTime(QDate(2026, 12, 12), QTime(12, 0));
    SelectProfile(++perfil, itShopee);
    sim->Reset();
    sim->On("GET", kAccessToken)
        .Reply(200, std::string(R"({"success":"true","access_token":"shp-1","expires":")") +
                        c.expires + "\"}");
    EXPECT_EQ(engine->Marketplace().Token(), "shp-1");
    EXPECT_EQ(engine->ExpiresTokenMarketplace(), QDateTime(QDate(2026, 12, 12), c.local));
    now = QDateTime(QDate(2026, 12, 12), c.local).addSecs(-61);
    engine->Marketplace().Token();  // more than a minute left: nothing asked
    EXPECT_EQ(Count(kAccessToken), 1u);
    now = now.addSecs(2);
    engine->Marketplace().Token();
    EXPECT_EQ(Count(kAccessToken), 2u);
  }
}

TEST_F(Tokens, SheinUsesTheGatewayTokenItself) {
  SelectProfile(8, itShein);
  const QString token = engine->Marketplace().Token();
  EXPECT_EQ(token, engine->AccessTokenNorvik());
  EXPECT_TRUE(EngineLines().contains("getTokenShein:"));
}

TEST_F(Tokens, TikTokAndMercadoLivreTokensLastFiveMinutes) {
  SelectProfile(9, itTiktok);
  const QString tiktok = engine->Marketplace().Token();
  EXPECT_EQ(engine->ExpiresTokenMarketplace(), now.addSecs(300));
  now = now.addSecs(301);
  EXPECT_NE(engine->Marketplace().Token(), tiktok);

  SelectProfile(10, itMercadoLivre);
  EXPECT_FALSE(engine->Marketplace().Token().isEmpty());
  EXPECT_EQ(engine->ExpiresTokenMarketplace(), now.addSecs(300));
  EXPECT_EQ(Marketplace<TMercadoLivre>().SellerId(), "998877");
}

// A refused renewal forgets the profile's tokens: the next use asks again
// instead of going on with a token the gateway no longer grants.
TEST_F(Tokens, AMarketplaceRefusalDropsTheTokensAndRaises) {
  SelectProfile(7, itShopee);
  engine->Marketplace().Token();
  now = now.addDays(3);  // past the expiry the simulator gave (from its own clock)
  sim->On("GET", kAccessToken).Reply(200, R"({"success":"false","message":"Loja desativada"})");
  try {
    engine->Marketplace().Token();
    FAIL() << "no error raised";
  } catch (const Erro& e) {
    EXPECT_EQ(e.message(), "Loja desativada");
  }
  EXPECT_TRUE(engine->AccessToken().isEmpty());
  EXPECT_TRUE(engine->AccessTokenNorvik().isEmpty());
  EXPECT_TRUE(EngineLines().contains("Perfil 7 - Get Token Shopee erro:Loja desativada"));
  EXPECT_TRUE(Entries().contains("7|Gerar Token||E|Erro ao Gerar Token Shopee Loja desativada"));
  EXPECT_THROW(engine->Marketplace().Token(), Erro);
  EXPECT_EQ(Count(kAuth), 3u);  // each try asked from the gateway token on
}

TEST_F(Tokens, AnEmptyTikTokReplyIsAConnectionFailure) {
  SelectProfile(9, itTiktok);
  sim->On("GET", kAccessToken).Reply(200, "");
  EXPECT_THROW(engine->Marketplace().Token(), Erro);
  EXPECT_EQ(Marketplace<TTiktok>().GerarToken(), "Falha ao conectar com o servidor.");
  EXPECT_TRUE(Entries().contains("9|Gerar Token||E|Falha ao conectar com o servidor."));
}

TEST_F(Tokens, MercadoLivreFailuresDoNotRaise) {
  SelectProfile(10, itMercadoLivre);
  sim.reset();  // nothing answers any more
  EXPECT_EQ(engine->Marketplace().Token(), "");
  const QStringList lines = EngineLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
    return l.startsWith("Erro ao Gerar Token ML ");
  })) << lines.join('\n').toStdString();
}

// Each profile keeps its tokens, its Mercado Livre seller with them, for
// their lifetime: going from profile to profile asks for nothing while they
// hold and never runs a profile with another's token or seller. Changed
// credentials ask anew.
TEST_F(Tokens, EachProfileKeepsItsOwnTokensAcrossSwitches) {
  const int ml2 = 11;
  InsertProfile(ml2, itMercadoLivre, {{"DTALTER_PEDVENDA_PI", now.addDays(-1)}});
  sim->AddAccount("cliente-11", "segredo-11", "555111");
  SelectProfile(7, itShopee);
  SelectProfile(8, itShein);
  InsertProfile(10, itMercadoLivre, {{"DTALTER_PEDVENDA_PI", now.addDays(-1)}});
  sim->AddAccount("cliente-10", "segredo-10", "998877");
  struct Acesso {
    QString gateway, marketplace, seller;
  };
  std::map<int, Acesso> obtidos;
  auto acesso = [&] {
    return Acesso{engine->AccessTokenNorvik(), engine->AccessToken(),
                  engine->SellerIdMercadoLivre()};
  };
  for (int perfil : {7, 8, 10, ml2}) {
    engine->SetPerfilIntegracao(perfil);
    engine->Marketplace().Token();
    obtidos[perfil] = acesso();
  }
  EXPECT_EQ(obtidos[10].seller, "998877");
  EXPECT_EQ(obtidos[ml2].seller, "555111");
  const size_t pedidos = sim->Requests().size();

  // Back and forth, an order search of each Mercado Livre profile included.
  sim->On("GET", "/ml/orders/search")
      .Reply(200, R"({"display":"complete","results":[],"paging":{"total":0}})");
  TDataSet vazio;
  now = now.addSecs(200);  // within every token's lifetime, with more than a minute left
  for (int perfil : {10, ml2, 7, ml2, 8, 10, 7}) {
    SCOPED_TRACE(perfil);
    engine->SetPerfilIntegracao(perfil);
    EXPECT_EQ(engine->Marketplace().Token(), obtidos[perfil].marketplace);
    EXPECT_EQ(engine->AccessTokenNorvik(), obtidos[perfil].gateway);
    EXPECT_EQ(engine->SellerIdMercadoLivre(), obtidos[perfil].seller);
    if (perfil == 10 || perfil == ml2) engine->ImportarPedidosECommerce(vazio);
  }
  const auto buscas = sim->RequestsTo("/ml/orders/search");
  ASSERT_GE(buscas.size(), 3u);
  for (const auto& busca : buscas)  // the simulator refuses a search of another seller
    EXPECT_EQ(busca.Param("seller"),
              sim->Tokens().SellerId(sim->Tokens().AccountOf(busca.BearerToken())));
  EXPECT_EQ(sim->Requests().size(), pedidos + buscas.size());  // the searches only
  EXPECT_TRUE(Entries().filter("|E|").isEmpty()) << Entries().join('\n').toStdString();

  // New credentials of a profile: its tokens are asked for with them.
  sim->AddAccount("cliente-7", "segredo-novo", "");
  Exec("UPDATE E_PERFIL_INTEGRACAO SET SENHA_ACESSO_PI = 'segredo-novo' WHERE ID_PI = 7");
  engine->SetPerfilIntegracao(7);
  EXPECT_TRUE(engine->AccessToken().isEmpty());
  EXPECT_NE(engine->Marketplace().Token(), obtidos[7].marketplace);
  EXPECT_EQ(sim->RequestsTo(kAuth).back().FormFields().find("client_secret")->second,
            "segredo-novo");
}

// A token the counterpart refuses (401) is forgotten: the next use asks for
// a new one, and the registry shows why.
TEST_F(Tokens, ARefusedTokenIsAskedForAgain) {
  struct Case {
    const char* name;
    int integrador;
    std::function<void()> request;  // with the profile's token, refused
    QString erro;
  } cases[] = {
      {"gateway", itShopee,
       [&] {
         QByteArray body = "{}";
         engine->HttpRequestAPI(THttpRequestMethod::hmPost, engine->getURLParamsAPI("pedido"),
                                body);
       },
       "Token recusado (HTTP 401) em /zivazivu/index.php/pedido"},
      {"Mercado Livre", itMercadoLivre,
       [&] {
         QByteArray stream;
         Marketplace<TMercadoLivre>().Requisitar(THttpRequestMethod::hmGet,
                                                 engine->getEndPoint() + "/orders/1", stream);
       },
       "Token recusado (HTTP 401) em /ml/orders/1"},
  };
  int perfil = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelectProfile(++perfil, c.integrador);
    const QString token = engine->Marketplace().Token();
    sim->ExpireTokens();  // the counterpart no longer knows the profile's tokens
    sim->On("POST", "/zivazivu/index.php/pedido").Reply(401, R"({"message":"Unauthorized"})");
    sim->ClearRequests();
    c.request();
    EXPECT_TRUE(engine->AccessToken().isEmpty());
    EXPECT_TRUE(engine->AccessTokenNorvik().isEmpty());
    const auto estado = RegistroTokens().Estado(perfil);
    ASSERT_TRUE(estado.has_value());
    EXPECT_EQ(estado->Erro, c.erro);
    EXPECT_EQ(estado->DataErro, now);

    const QString novo = engine->Marketplace().Token();
    EXPECT_FALSE(novo.isEmpty());
    EXPECT_NE(novo, token);
    EXPECT_EQ(Count(kAuth), 1u);
    EXPECT_TRUE(RegistroTokens().Estado(perfil)->Erro.isEmpty());
  }
}

// Every token obtained is registered for its profile with its expiry, and
// every failure with its error, for the main window.
TEST_F(Tokens, TheRegistryShowsEachProfilesTokenAndError) {
  RegistroTokens().Limpar();
  sim->Tokens().SetExpiresIn(3600);
  SelectProfile(8, itShein);  // the gateway token is the marketplace's
  engine->Marketplace().Token();
  SelectProfile(9, itTiktok);
  engine->Marketplace().Token();
  SelectProfile(10, itMercadoLivre);
  engine->FSenhaAcesso = "errada-123";
  EXPECT_EQ(engine->Marketplace().Token(), "");

  const auto estado = [](int perfil) { return RegistroTokens().Estado(perfil).value(); };
  EXPECT_EQ(estado(8).Obtido, now);
  EXPECT_EQ(estado(8).Expira, now.addSecs(3600));
  EXPECT_EQ(estado(9).Obtido, now);
  EXPECT_EQ(estado(9).Expira, now.addSecs(300));
  EXPECT_TRUE(estado(9).Erro.isEmpty());
  EXPECT_EQ(estado(10).Erro, "Erro ao gerar o Token da Norvik Sistemas invalid_client");
  EXPECT_EQ(estado(10).DataErro, now);
  EXPECT_FALSE(estado(10).Obtido.isValid());

  // A later failure keeps when the last token was obtained.
  engine->SetPerfilIntegracao(9);
  now = now.addSecs(301);
  sim->On("GET", kAccessToken).Reply(200, "");
  EXPECT_THROW(engine->Marketplace().Token(), Erro);
  EXPECT_TRUE(Entries().contains("9|Gerar Token||E|Falha ao conectar com o servidor."));
  EXPECT_EQ(estado(9).Erro, "Falha ao conectar com o servidor.");
  EXPECT_EQ(estado(9).Obtido, now.addSecs(-301));
  RegistroTokens().Limpar();
}

// A gateway token travels in the query strings of the Mercado Livre variables
// and of the marketplace token: characters that mean something in a URL
// arrive as they were issued.
TEST_F(Tokens, TheGatewayTokenIsEncodedInQueryStrings) {
  SelectProfile(10, itMercadoLivre);
  const std::string token = "GW+a/b&sistema=x#c d%";
  sim->On("POST", kAuth).Reply(200, R"({"access_token":")" + token + R"(","expires_in":600})");
  sim->On("GET", kVariaveis).Reply(200, R"({"seller_id":"998877"})");
  sim->On("GET", kAccessToken).Reply(200, R"({"success":"true","access_token":"ml-1"})");
  EXPECT_EQ(engine->Marketplace().Token(), "ml-1");
  for (const char* path : {kVariaveis, kAccessToken}) {
    SCOPED_TRACE(path);
    const auto requests = sim->RequestsTo(path);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("access_token"), token) << requests[0].query;
  }
  const auto ask = sim->RequestsTo(kAccessToken)[0];
  EXPECT_EQ(ask.params.count("sistema"), 1u) << ask.query;
  EXPECT_EQ(ask.Param("sistema"), "NorvikMonitor");
}
