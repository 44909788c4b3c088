// Unified stock publishing on the demo ERP database: a sold variation of the
// Shopee demo profile (3) and a second Shopee profile of the same group (6)
// that lists the same stock item, published through the simulator's Shopee
// product operations over HTTPS.
#include "common/error.h"
#include "publicacao_fixture.h"
#include "shopee_estoque.h"

using namespace norvik;

namespace {
constexpr const char* kEstoque = "/zivazivu/index.php/produto/atualizar_estoque";
constexpr const char* kDetalhe = "/zivazivu/index.php/produto/detalhe";
// SAND-PRETO-36: 10 in branch 1 of the demo group, none elsewhere.
constexpr int kItem = 3;

class Publicacao : public test::PublicacaoDemo {
 protected:
  std::shared_ptr<sim::ShopeeStockService> shopee;

  void SetUp() override {
    PublicacaoDemo::SetUp();
    // The group keeps its two Shopee profiles only.
    Exec("UPDATE E_PERFIL_INTEGRACAO SET STATUS_PI = 'I' WHERE ID_PI IN (1, 2, 4, 5)");
    InsertProfile(6, itShopee,
                  {{"DESCRICAO_PI", "Shopee Loja 2"},
                   {"GRUPO_PERFIL_PI", 1},
                   {"COD_PRAZO_PADRAO_PI", "001"},
                   {"COD_TAB_PRECO_PADRAO_PI", "001"},
                   {"ID_REPRES_PADRAO_PI", 1},
                   {"ID_TRANSP_PADRAO_PI", 1}});
    // Its listing sells the same stock item with an increment of 3, and an
    // item nobody sold.
    Exec(
        "INSERT INTO E_PRODUTOS (ID_EP, ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP, PRODUTO_EP, "
        "PADRONIZ_EP, STATUS_ECOMMERCE_EP, INCREMENTO_ESTOQUE_EP) VALUES (10, 6, '33445566', "
        "'1001', '001', 'NORMAL', 3)");
    Exec(
        "INSERT INTO E_PRODUTOS_VARIACOES (ID_PV, ID_E_PRODUTOS_PV, ID_PROD_ITEM_ESTOQUE_PV, "
        "COD_VARIACAO_ECOMMERCE_PV) VALUES (20, 10, 3, '280000000036')");
    Exec(
        "INSERT INTO E_PRODUTOS_VARIACOES (ID_PV, ID_E_PRODUTOS_PV, ID_PROD_ITEM_ESTOQUE_PV, "
        "COD_VARIACAO_ECOMMERCE_PV) VALUES (21, 10, 4, '280000000037')");
    sim->AddAccount("demo-shopee-client", "demo-shopee-secret");
    sim->AddAccount("cliente-6", "segredo-6");
    shopee = std::make_shared<sim::ShopeeStockService>(sim->Tokens());
    shopee->SetItem(22334455, "NORMAL", {180000000036, 180000000037});
    shopee->SetItem(33445566, "NORMAL", {280000000036, 280000000037});
    sim->AddService(std::string(sim::ShopeeStockService::kPath), shopee);
  }

  // The order-saving operation's start: its profile with a valid token.
  void Perfil(int id) {
    engine->SetPerfilIntegracao(id);
    ASSERT_TRUE(engine->GetPerfilValido());
    ASSERT_TRUE(engine->EstoqueUnificado());
    engine->Marketplace().Token();
  }
  QStringList Passagens() {
    return Linhas(
        "SELECT ID_LE, GRUPO_PERFIL_LE, FUNCAO_CHAMADA_LE FROM LOG_ATUALIZ_ESTOQUE_MP ORDER BY "
        "ID_LE");
  }
  size_t PedidosDeToken() { return Count(kAuth) + Count(kAccessToken); }
};

TEST_F(Publicacao, OneStockItemOnTwoProfilesOfTheGroup) {
  Perfil(3);
  Vendido("180000000036");
  Vendido("180000000036");  // a second order of the batch: the same entry
  Vendido("999");           // not listed: nothing
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(lista[0].CodProduto, "1001");
  ASSERT_EQ(lista[0].ListaVariacoes.size(), 1u);
  EXPECT_EQ(lista[0].ListaVariacoes[0].IdProdItemEstoque, kItem);

  const size_t tokens = PedidosDeToken();
  Publicar();
  // Each profile with its own listing id, variation id and increment.
  EXPECT_EQ(
      Corpos(kEstoque),
      (std::vector<std::string>{
          R"({"item_id":22334455,"stock_list":[{"model_id":180000000036,"seller_stock":[{"stock":10}]}]})",
          R"({"item_id":33445566,"stock_list":[{"model_id":280000000036,"seller_stock":[{"stock":13}]}]})"}));
  EXPECT_EQ(Passagens(), QStringList{"1|1|GRAVAR_PEDIDOS_SHOPEE"});
  EXPECT_EQ(Publicados(), (QStringList{"1|3|10|3", "1|3|13|6"}));
  EXPECT_EQ(shopee->LastStock(33445566, 280000000036), 13);
  EXPECT_EQ(shopee->LastStock(33445566, 280000000037), std::nullopt);
  EXPECT_EQ(Entries().filter("Estoque Atualizado"),
            (QStringList{"3|Atualizar Estoque|22334455|I|Estoque Atualizado",
                         "6|Atualizar Estoque|33445566|I|Estoque Atualizado"}));
  EXPECT_TRUE(Erros().isEmpty()) << Erros().join('\n').toStdString();
  EXPECT_EQ(engine->PerfilIntegracao(), 3);
  // Profile 6 asked for its tokens once; profile 3 kept its own.
  EXPECT_EQ(PedidosDeToken() - tokens, 2u);
  EXPECT_TRUE(EngineLines().contains("Perfil: Shopee Loja 2"));

  // A second pass while the tokens are valid asks for none.
  Publicar();
  EXPECT_EQ(PedidosDeToken() - tokens, 2u);
  EXPECT_EQ(Corpos(kEstoque).size(), 4u);
  EXPECT_EQ(Passagens().size(), 2);
}

// Only NORMAL listings and variations linked to a stock item take part; a
// stock item appears once per listing, with the first variation met.
TEST_F(Publicacao, TheListsKeepNormalLinkedListingsOnce) {
  Exec(
      "INSERT INTO E_PRODUTOS (ID_EP, ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP, PRODUTO_EP, "
      "PADRONIZ_EP, STATUS_ECOMMERCE_EP, INCREMENTO_ESTOQUE_EP) VALUES (11, 6, '33445567', "
      "'1001', '001', 'NORMAL', 0)");
  Exec(
      "INSERT INTO E_PRODUTOS (ID_EP, ID_PERFIL_INTEGRACAO_EP, COD_PRODUTO_EP, PRODUTO_EP, "
      "PADRONIZ_EP, STATUS_ECOMMERCE_EP, INCREMENTO_ESTOQUE_EP) VALUES (12, 6, '33445568', "
      "'1001', '001', 'UNLIST', 0)");
  for (const char* valores : {"(22, 11, 3, '380000000036')", "(23, 11, 3, '380000000099')",
                              "(24, 12, 3, '480000000036')", "(25, 10, 0, '280000000000')"})
    Exec(
        "INSERT INTO E_PRODUTOS_VARIACOES (ID_PV, ID_E_PRODUTOS_PV, ID_PROD_ITEM_ESTOQUE_PV, "
        "COD_VARIACAO_ECOMMERCE_PV) VALUES " +
        QString(valores));
  Perfil(6);
  for (const char* naoPublicado : {"480000000036", "280000000000"}) Vendido(naoPublicado);
  EXPECT_TRUE(lista.empty());
  Vendido("380000000099");
  Vendido("280000000036");  // same product and standardisation: one entry, two variations
  ASSERT_EQ(lista.size(), 1u);
  ASSERT_EQ(lista[0].ListaVariacoes.size(), 2u);
  EXPECT_EQ(lista[0].ListaVariacoes[1].IdECommerce, "280000000036");

  TListaRegProd atualizar;
  engine->PreencheListaAtualizar(db, lista, atualizar);
  QStringList entradas;
  for (const TRegProd& p : atualizar)
    for (const TRegVariacoes& v : p.ListaVariacoes)
      entradas << p.IdECommerce + "/" + v.IdECommerce + "/" + QString::number(v.IdProdItemEstoque);
  EXPECT_EQ(entradas, (QStringList{"33445566/280000000036/3", "33445567/380000000036/3"}));
}

TEST_F(Publicacao, ABatchThatTouchedNothingWritesThePassOnly) {
  Perfil(3);
  Publicar();
  EXPECT_EQ(Passagens(), QStringList{"1|1|GRAVAR_PEDIDOS_SHOPEE"});
  EXPECT_TRUE(Publicados().isEmpty());
  EXPECT_EQ(Count(kEstoque), 0u);
}

TEST_F(Publicacao, AFailedPublishIsLoggedAndNotRecorded) {
  struct Caso {
    const char* nome;
    int status;
    const char* corpo;
    const char* erro;  // part of the error entry
  } casos[] = {
      {"error status with a page", 502, "<html>Bad Gateway</html>", "Resposta inválida"},
      {"not JSON", 200, "Fatal error: out of memory", "Resposta inválida"},
      {"JSON that is no object", 200, "[]", "Resposta inválida"},
      {"error status with an empty object", 500, "{}", "HTTP 500"},
      {"message from the marketplace", 200,
       R"({"error":"error_server","message":"sistema indisponivel"})", "sistema indisponivel"},
  };
  Perfil(3);
  Vendido("180000000036");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sim->Reset();
    ExecSql(store.Connection(), "DELETE FROM log");
    sim->On("POST", kEstoque).Reply(c.status, c.corpo);
    Publicar();
    EXPECT_EQ(Count(kEstoque), 2u);
    EXPECT_TRUE(Publicados().isEmpty());
    EXPECT_TRUE(Entries().filter("Estoque Atualizado").isEmpty())
        << Entries().join('\n').toStdString();
    EXPECT_EQ(Erros().filter(c.erro).size(), 2) << Entries().join('\n').toStdString();
  }
  EXPECT_EQ(shopee->LastStock(22334455, 180000000036), std::nullopt);
}

// Shopee ids go out as JSON numbers: an id that is no whole number is an
// error of its listing or variation, never a broken body.
TEST_F(Publicacao, IdsThatAreNoNumbersAreRefusedBeforeSending) {
  Exec("UPDATE E_PRODUTOS SET COD_PRODUTO_EP = '3344x5566' WHERE ID_EP = 10");
  Exec(
      "UPDATE E_PRODUTOS_VARIACOES SET COD_VARIACAO_ECOMMERCE_PV = '0180000000036' WHERE ID_PV = "
      "9");
  Perfil(3);
  Vendido("0180000000036");
  Publicar();
  EXPECT_EQ(Count(kEstoque), 0u);
  EXPECT_TRUE(Publicados().isEmpty());
  EXPECT_EQ(Erros(),
            (QStringList{"3|Atualizar Estoque|22334455 / 0180000000036|E|IDEcommerce da Variação "
                         "inválido: 0180000000036",
                         "6|Atualizar Estoque|3344x5566|E|IDEcommerce inválido: 3344x5566"}));
}

TEST_F(Publicacao, AnAbnormalReplyReadsTheListingStatus) {
  shopee->SetItem(33445566, "UNLIST", {});
  Perfil(3);
  Vendido("180000000036");
  Publicar();
  EXPECT_EQ(Corpos(kDetalhe), std::vector<std::string>{R"({"prodList": "33445566" })"});
  EXPECT_EQ(Linhas("SELECT ID_EP, STATUS_ECOMMERCE_EP FROM E_PRODUTOS WHERE ID_EP IN (2, 10) "
                   "ORDER BY ID_EP"),
            (QStringList{"2|NORMAL", "10|UNLIST"}));
  EXPECT_EQ(Publicados(), QStringList{"1|3|10|3"});
  // Update-list entries carry no product code: the identifier is empty.
  EXPECT_EQ(Erros(), QStringList{"6|Atualizar Estoque| / |E|The item status is abnormal, can not "
                                 "update stock"});
  EXPECT_TRUE(EngineLines().contains("Atualizando status do Item: 33445566"));

  // The listing no longer takes part.
  Publicar();
  EXPECT_EQ(Count(kEstoque), 3u);
  EXPECT_EQ(Count(kDetalhe), 1u);
}

TEST_F(Publicacao, TheRememberedProfileComesBackWhenThePassFails) {
  // The log write of profile 3's quantity fails midway through the pass.
  Exec("CREATE EXCEPTION E_TESTE_LOG 'log de estoque recusado'");
  Exec(
      "CREATE TRIGGER T_TESTE_LOG FOR LOG_ATUALIZ_ESTOQUE_MP_ITENS BEFORE INSERT AS BEGIN IF "
      "(NEW.ID_PERFIL_LI = 3) THEN EXCEPTION E_TESTE_LOG; END");
  Perfil(6);
  const QString token = engine->AccessToken();
  Vendido("280000000036");
  EXPECT_THROW(Publicar(), Erro);
  EXPECT_EQ(engine->PerfilIntegracao(), 6);
  EXPECT_EQ(engine->AccessToken(), token);
  EXPECT_EQ(engine->FDescricao, "Shopee Loja 2");
  const size_t tokens = PedidosDeToken();
  engine->Marketplace().Token();
  EXPECT_EQ(PedidosDeToken(), tokens);
}

}  // namespace
