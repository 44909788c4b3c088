// Unified stock publishing across marketplaces on the demo ERP database: one
// stock item (SAND-PRETO-36) sold on the Shopee profile and listed on the
// Mercado Livre, Shopee, Shein and TikTok Shop profiles of the demo group,
// each with its own listing and variation ids, published through the
// simulator's stock operations over HTTPS. The SkyHub profile of the group
// receives nothing.
#include <QRegularExpression>

#include "ml_estoque.h"
#include "publicacao_fixture.h"
#include "shein_estoque.h"
#include "shopee_estoque.h"
#include "tiktok_estoque.h"

using namespace norvik;

namespace {
// The simulator path shared by the Shopee, Shein and TikTok Shop stock updates; only their request
// bodies tell them apart.
constexpr const char* kGateway = "/zivazivu/index.php/produto/atualizar_estoque";
// The Mercado Livre listing path; of its two variations only 175000000036 is the sold stock item.
constexpr const char* kMl = "/ml/items/MLB3001001001";
// 19 digits, odd: a double would turn it into 1729382256910270464.
constexpr uint64_t kTiktokProduto = 1729382256910270465ULL;
// The TikTok SKU as text, the same value stored in COD_VARIACAO_ECOMMERCE_PV of variation 21.
constexpr const char* kTiktokSku = "1729382256910336001";

// Builds on the demo group: adds Shein (profile 4) and TikTok Shop (profile 5) listings, mounts
// one simulator service per marketplace, and leaves one stock item in the list as sold through
// Shopee profile 3.
class PublicacaoGrupo : public test::PublicacaoDemo {
 protected:
  std::shared_ptr<sim::MercadoLivreStockService> ml;
  std::shared_ptr<sim::ShopeeStockService> shopee;
  std::shared_ptr<sim::SheinStockService> shein;
  std::shared_ptr<sim::TiktokStockService> tiktok;

  void SetUp() override {
    PublicacaoDemo::SetUp();
    // Two repetitions on HTTP 429 and a wait of at most one second; RateLimitsAreWaitedOut counts
    // on these numbers.
    WriteSettings(true, "[HTTP]\nREPETICOES_429=2\nESPERA_MAXIMA_429=1\n");
    // Shein and TikTok Shop list the stock item too, with increments that
    // tell the profiles' quantities apart (10 in stock).
    Exec(
        "INSERT INTO E_PRODUTOS (ID_EP, ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP, PRODUTO_EP, "
        "PADRONIZ_EP, STATUS_ECOMMERCE_EP, INCREMENTO_ESTOQUE_EP) VALUES (10, 4, "
        "'sz2312010001', '1001', '001', 'NORMAL', 1)");
    // Worked quantities: 10 + 1 = 11 for Shein and 10 + 2 = 12 for TikTok Shop, while Mercado
    // Livre and Shopee publish the plain 10.
    Exec(
        "INSERT INTO E_PRODUTOS (ID_EP, ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP, PRODUTO_EP, "
        "PADRONIZ_EP, STATUS_ECOMMERCE_EP, INCREMENTO_ESTOQUE_EP) VALUES (11, 5, "
        "'1729382256910270465', '1001', '001', 'NORMAL', 2)");
    // Both new variations point at stock item 3, the one the sold list holds.
    Exec(
        "INSERT INTO E_PRODUTOS_VARIACOES (ID_PV, ID_E_PRODUTOS_PV, ID_PROD_ITEM_ESTOQUE_PV, "
        "COD_VARIACAO_ECOMMERCE_PV) VALUES (20, 10, 3, 'I2312010001-36')");
    Exec(
        "INSERT INTO E_PRODUTOS_VARIACOES (ID_PV, ID_E_PRODUTOS_PV, ID_PROD_ITEM_ESTOQUE_PV, "
        "COD_VARIACAO_ECOMMERCE_PV) VALUES (21, 11, 3, '1729382256910336001')");
    // Every demo profile gets simulator credentials, SkyHub included, even though it receives no
    // stock update.
    for (const char* marketplace : {"skyhub", "ml", "shopee", "shein", "tiktok"})
      sim->AddAccount(std::string("demo-") + marketplace + "-client",
                      std::string("demo-") + marketplace + "-secret", "478055419");
    ml = std::make_shared<sim::MercadoLivreStockService>();
    // Two variations on the listing let the test show that only the sold one is updated.
    ml->SetItem("MLB3001001001", {"175000000035", "175000000036"});
    sim->AddService(std::string(sim::MercadoLivreStockService::kPrefix), ml);
    shopee = std::make_shared<sim::ShopeeStockService>(sim->Tokens());
    shopee->SetItem(22334455, "NORMAL", {180000000036});
    sim->AddService(std::string(sim::ShopeeStockService::kPath), shopee);
    shein = std::make_shared<sim::SheinStockService>(sim->Tokens());
    shein->AddAccount("demo-shein-client");
    shein->SetSkus({"I2312010001-36"});
    sim->AddService(std::string(sim::SheinStockService::kPath), shein);
    tiktok = std::make_shared<sim::TiktokStockService>(sim->Tokens());
    tiktok->AddAccount("demo-tiktok-client");
    tiktok->SetProduct(kTiktokProduto, {kTiktokSku});
    sim->AddService(std::string(sim::TiktokStockService::kPath), tiktok);

    // The Shopee order-saving run sold the stock item.
    engine->SetPerfilIntegracao(3);
    ASSERT_TRUE(engine->GetPerfilValido());
    // Obtains the access token for the selected Shopee profile, as an order-saving run would have.
    engine->Marketplace().Token();
    // Adds the stock item behind Shopee model 180000000036; a list size of one shows the lookup
    // found it.
    Vendido("180000000036");
    ASSERT_EQ(lista.size(), 1u);
  }

  // Success entries of the stock update; the first field is the profile id.
  QStringList Atualizados() { return Entries().filter("|I|Estoque Atualizado"); }
  // Between passes it clears the simulator's records, queued entries, the entry store and the
  // published item log, so each case counts only its own.
  void Limpar() {
    sim->Reset();
    test::DrainMainThread();
    ExecSql(store.Connection(), "DELETE FROM log");
    Exec("DELETE FROM LOG_ATUALIZ_ESTOQUE_MP_ITENS");
  }
};

TEST_F(PublicacaoGrupo, OneStockItemReachesEveryMarketplaceWithItsOwnIds) {
  Publicar();
  // Only variation 175000000036 is sent, with the stock of 10.
  EXPECT_EQ(Corpos(kMl), std::vector<std::string>{
                             R"({"variations":[{"id":"175000000036","available_quantity":10}]})"});
  // Three gateway bodies in profile order 3, 4, 5; the TikTok product id is sent as an unquoted
  // 19-digit integer with its last digit intact.
  EXPECT_EQ(
      Corpos(kGateway),
      (std::vector<std::string>{
          R"({"item_id":22334455,"stock_list":[{"model_id":180000000036,"seller_stock":[{"stock":10}]}]})",
          R"({"updateSkuInventoryQuantityRequests":[{"skuCode":"I2312010001-36","changeInventoryQuantity":11}]})",
          R"({"produto_id":1729382256910270465,"skus":[{"id":"1729382256910336001","inventory":[{"quantity":12}]}]})"}));
  EXPECT_EQ(ml->LastStock("MLB3001001001", "175000000036"), 10);
  // The other variation of the listing gets no update.
  EXPECT_EQ(ml->LastStock("MLB3001001001", "175000000035"), std::nullopt);
  EXPECT_EQ(shopee->LastStock(22334455, 180000000036), 10);
  EXPECT_EQ(shein->LastStock("I2312010001-36"), 11);
  EXPECT_EQ(tiktok->LastStock(kTiktokProduto, kTiktokSku), 12);
  // One log header for group 1 that names the calling function given to Publicar.
  EXPECT_EQ(Linhas("SELECT GRUPO_PERFIL_LE, FUNCAO_CHAMADA_LE FROM LOG_ATUALIZ_ESTOQUE_MP"),
            QStringList{"1|GRAVAR_PEDIDOS_SHOPEE"});
  // Rows read log id|stock item|quantity|profile: one for each profile from 2 to 5 and none for
  // SkyHub.
  EXPECT_EQ(Publicados(), (QStringList{"1|3|10|2", "1|3|10|3", "1|3|11|4", "1|3|12|5"}));
  // Update-list entries carry no product code: Shein and TikTok Shop name
  // an empty product and standardisation.
  EXPECT_EQ(Atualizados(), (QStringList{"2|Atualizar Estoque|MLB3001001001|I|Estoque Atualizado",
                                        "3|Atualizar Estoque|22334455|I|Estoque Atualizado",
                                        "4|Atualizar Estoque| / |I|Estoque Atualizado",
                                        "5|Atualizar Estoque| / |I|Estoque Atualizado"}));
  EXPECT_TRUE(Erros().isEmpty()) << Erros().join('\n').toStdString();
  const QStringList linhas = EngineLines();
  // The SkyHub profile is visited, as its header line shows, yet gets no request.
  EXPECT_TRUE(linhas.contains("Perfil: SkyHub Demo"));
  for (const char* linha :
       {"Atualizar Estoque ML", "Atualizando Estoque Mercado Livre....", "Cód. Status: 200",
        "Atualizar Estoque Shein", "Saldo Estoque: 11", "Atualizar Estoque Tiktok",
        "Atualizar Estoque - Produto: 1729382256910270465",
        "Atualizar Estoque - Saldo Estoque: 12"})
    EXPECT_TRUE(linhas.contains(linha)) << linha;
  // After the pass the engine is back on profile 3, the one selected before it.
  EXPECT_EQ(engine->PerfilIntegracao(), 3);
}

// A reply that is no acceptance leaves the listing's stock unrecorded and
// says why; the other profiles publish as usual.
TEST_F(PublicacaoGrupo, AFailedPublishIsLoggedAndNotRecorded) {
  // corpoContem makes the reply apply only to requests whose body has that text, so just one of
  // the gateway's marketplaces gets the failure.
  struct Caso {
    const char* nome;
    int perfil;
    const char* metodo;
    const char* caminho;
    const char* corpoContem;  // tells the gateway's marketplaces apart
    int status;
    const char* resposta;
    const char* erro;  // part of the profile's error entry
  } casos[] = {
      {"ML not JSON", 2, "PUT", kMl, "", 200, "<html>ok</html>",
       "Resposta inválida do Mercado Livre (HTTP 200): <html>ok</html>"},
      {"ML refusal", 2, "PUT", kMl, "", 400,
       R"({"message":"Variation not found","error":"validation_error","status":400})",
       "Mercado Livre recusou o estoque (HTTP 400)"},
      {"ML server error", 2, "PUT", kMl, "", 503, R"({"message":"unavailable"})",
       "Mercado Livre recusou o estoque (HTTP 503)"},
      {"Shein not JSON", 4, "POST", kGateway, "skuCode", 200, "Fatal error",
       "Resposta inválida "
       "da Shein (HTTP 200)"},
      {"Shein message", 4, "POST", kGateway, "skuCode", 200,
       R"({"code":"20302","msg":"skuCode not exist","info":null})", "skuCode not exist"},
      {"Shein error status", 4, "POST", kGateway, "skuCode", 500, "{}",
       "Shein recusou o estoque (HTTP 500)"},
      {"TikTok not JSON", 5, "POST", kGateway, "produto_id", 502, "<html>Bad Gateway</html>",
       "Resposta inválida da TikTok Shop (HTTP 502)"},
      {"TikTok message", 5, "POST", kGateway, "produto_id", 200,
       R"({"code":12052048,"message":"Product does not exist","data":null})",
       "Product does not exist"},
      {"TikTok object without message", 5, "POST", kGateway, "produto_id", 200, "{}",
       "TikTok Shop recusou o estoque (HTTP 200)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Limpar();
    sim->On(c.metodo, c.caminho).WhenBodyContains(c.corpoContem).Reply(c.status, c.resposta);
    Publicar();
    const QString perfil = QString::number(c.perfil);
    QStringList esperados{"3|10|2", "3|10|3", "3|11|4", "3|12|5"};
    // The failing profile's row is dropped from the expected rows.
    esperados.removeIf([&](const QString& linha) { return linha.endsWith("|" + perfil); });
    QStringList publicados;
    // section('|', 1) drops the log id, which can differ between cases.
    for (const QString& linha : Publicados()) publicados << linha.section('|', 1);
    EXPECT_EQ(publicados, esperados);
    // The other three profiles still publish, so one failure does not stop the pass.
    EXPECT_EQ(Atualizados().size(), 3) << Entries().join('\n').toStdString();
    EXPECT_TRUE(Atualizados().filter(QRegularExpression("^" + perfil + "\\|")).isEmpty());
    const QStringList erros = Erros().filter(QRegularExpression("^" + perfil + "\\|"));
    // Exactly one error entry of the failing profile carries the expected text, whether the cause
    // was a body that isn't JSON, an error status or a message inside the JSON.
    EXPECT_EQ(erros.filter(c.erro).size(), 1) << Entries().join('\n').toStdString();
  }
}

// A 429 is waited out and the request sent again; one that lasts beyond the
// configured tries is a logged failure, never a publication, and the next
// pass publishes as usual.
TEST_F(PublicacaoGrupo, RateLimitsAreWaitedOut) {
  // Mercado Livre refuses once and TikTok three times; the waits show up in the log as 1000 ms and
  // 0 ms.
  ml->LimitRate(1, 1);
  tiktok->LimitRate(3, 0);  // the first try and both repetitions
  Publicar();
  // The refused try plus the repeated one.
  EXPECT_EQ(Count(kMl), 2u);
  EXPECT_EQ(ml->LastStock("MLB3001001001", "175000000036"), 10);
  EXPECT_EQ(tiktok->LastStock(kTiktokProduto, kTiktokSku), std::nullopt);
  // No row for TikTok's profile 5, since its 429 outlasted the tries.
  EXPECT_EQ(Publicados(), (QStringList{"1|3|10|2", "1|3|10|3", "1|3|11|4"}));
  const QStringList linhas = EngineLines();
  EXPECT_TRUE(
      linhas.contains("HTTP 429 em /ml/items/MLB3001001001: nova tentativa em 1000 ms (1 de 2)"));
  EXPECT_TRUE(
      linhas.contains("HTTP 429 em /zivazivu/index.php/produto/atualizar_estoque: nova tentativa "
                      "em 0 ms (2 de 2)"));
  const QStringList erros = Erros();
  // The failure is logged twice: once by the HTTP layer and once as profile 5's stock update
  // error.
  EXPECT_EQ(erros
                .filter("5|HTTP Request||E|Limite de requisições excedido (HTTP 429) em "
                        "/zivazivu/index.php/produto/atualizar_estoque")
                .size(),
            1)
      << erros.join('\n').toStdString();
  EXPECT_EQ(erros.filter("5|Atualizar Estoque| / |E|Too many requests").size(), 1);
  EXPECT_EQ(Atualizados().size(), 3);

  // A fresh pass publishes TikTok's 12 and all four rows, so the earlier failure left nothing
  // behind that blocks it.
  Limpar();
  Publicar();
  EXPECT_EQ(tiktok->LastStock(kTiktokProduto, kTiktokSku), 12);
  EXPECT_EQ(Publicados().size(), 4);
}

}  // namespace
