/*
 * Checks which staged orders the engine's filters pick for each step of a profile, and how the
 * engine totals them, on the fixture's database. Each test inserts profiles and orders, selects
 * the profile with SetPerfilIntegracao and only then filters or totals. Selected runs
 * FiltrarPedidos for a step and returns the ID_PE values sorted. Converted gives an order a sales
 * order number and an active sales line. Invoice adds an invoice linked to a sales order.
 */
#include <algorithm>

#include "log/notificacoes.h"
#include "support/engine_fixture.h"

using namespace norvik;

namespace {
class Filters : public test::EngineFixture {
 protected:
  // Ids of the rows the filter selects for the operation.
  std::vector<int> Selected(TPasso passo) {
    TDataSet pedidos;
    engine->FiltrarPedidos(pedidos, passo);
    std::vector<int> ids;
    for (const auto& row : pedidos.Rows()) ids.push_back(row.value("ID_PE").toInt());
    // Sorted so that the comparison with the expected ids does not depend on the order in which
    // the filter returns its rows.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // A converted order whose sales order has an active line.
  void Converted(int id, int perfil, int integrador, std::map<QString, QVariant> cols = {}) {
    // The sales order number is EC plus the id padded to six digits with zeros: id 31 gives
    // EC000031, the number the totals test invoices. Any NUM_PEDVENDA_PE passed in cols is
    // overwritten.
    const QString pv = QString("EC%1").arg(id, 6, 10, QChar('0'));
    cols["NUM_PEDVENDA_PE"] = pv;
    InsertPedido(id, perfil, integrador, cols);
    InsertItemPedidoVenda(pv);
  }
  // A sales invoice of the sales order.
  void Invoice(const QString& pedidoVenda, const QString& docto, const QVariant& impressa = {}) {
    // A null impressa leaves DTIMP_ETIQUETA_NS null, which is an invoice whose label is not
    // printed. The link row ties the invoice (series 1, branch 1) to the sales order.
    InsertRow("NOTASAI", {{"DOCTO_NS", docto},
                          {"SERIE_NS", "1"},
                          {"FILIAL_NS", 1},
                          {"TPNOTA_NS", "V"},
                          {"DTIMP_ETIQUETA_NS", impressa}});
    InsertRow("NOTASAI_PEDVEND", {{"NUMNOTA_NP", docto},
                                  {"SERIENOTA_NP", "1"},
                                  {"FILIAL_NP", 1},
                                  {"NUMPED_NP", pedidoVenda}});
  }
};

// Read once when the tests load. DATA_SINC_PE values are counted in days back from it, so 10 and
// 40 days fall on either side of the window the tracking-update case expects.
const QDateTime kHoje = QDateTime::currentDateTime();
}  // namespace

TEST_F(Filters, ImportFilterTakesUnconvertedOrdersUpToTheLimit) {
  InsertProfile(7, itShopee);
  InsertProfile(8, itShopee);
  for (int id = 1; id <= 8; ++id) InsertPedido(id, 7, itShopee);
  // An empty sales order number is still selected as unconverted. The FULL marker and the
  // converted order 10 are not selected, and order 12 belongs to profile 8.
  InsertPedido(9, 7, itShopee, {{"NUM_PEDVENDA_PE", ""}});
  Converted(10, 7, itShopee);
  InsertPedido(11, 7, itShopee, {{"NUM_PEDVENDA_PE", "FULL"}});
  InsertPedido(12, 8, itShopee);
  engine->SetPerfilIntegracao(7);
  EXPECT_EQ(Selected(TPasso::FiltrarPedidos), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The limit is written first, then the profile is selected again before filtering. Five of the
  // nine candidates come back.
  SetParametroMP("LIMITE_PEDIDOS_CONSULTAS", "5");
  engine->SetPerfilIntegracao(7);
  EXPECT_EQ(Selected(TPasso::FiltrarPedidos).size(), 5u);
}

TEST_F(Filters, WorkFiltersByOperationAndMarketplace) {
  struct Row {
    int id;
    std::map<QString, QVariant> cols;
    bool activeLine = true;
  };
  struct Case {
    const char* name;
    int integrador;
    TPasso passo;
    std::vector<Row> rows;
    std::vector<int> expected;
  };
  // Null status, used for the Shopee row that also has no active sales line; that row is not
  // selected.
  const QVariant nulo;
  const std::map<QString, QVariant> autorizada{{"NF_AUTORIZADA_ENVIO_PE", "S"}};
  // Merges by value: keys of more replace those of base, which is a copy, so autorizada and
  // enviada stay unchanged.
  auto with = [](std::map<QString, QVariant> base, std::map<QString, QVariant> more) {
    for (auto& [k, v] : more) base[k] = v;
    return base;
  };
  const std::map<QString, QVariant> enviada{{"NF_ENVIADA_PE", "S"}};
  const Case cases[] = {
      {"Shein invoices: status 1 only",
       itShein,
       TPasso::EnviarDadosNFe,
       {{1, with(autorizada, {{"STATUS_ECOMMERCE_PE", "1"}})},
        {2, with(autorizada, {{"STATUS_ECOMMERCE_PE", "2"}})},
        {3, with(autorizada, {{"STATUS_ECOMMERCE_PE", "1"}, {"NF_ENVIADA_PE", "S"}})}},
       {1}},
      {"Mercado Livre invoices: cancelled in any case excluded",
       itMercadoLivre,
       TPasso::EnviarDadosNFe,
       {{1, with(autorizada, {{"STATUS_ECOMMERCE_PE", "cancelled"}})},
        {2, with(autorizada, {{"STATUS_ECOMMERCE_PE", "paid"}})},
        {3, with(autorizada, {{"STATUS_ECOMMERCE_PE", "Invalid"}})}},
       {2}},
      {"Shopee invoices: open, authorised, with an active line",
       itShopee,
       TPasso::EnviarDadosNFe,
       {{1, with(autorizada, {{"STATUS_ECOMMERCE_PE", "READY_TO_SHIP"}})},
        {2, with(autorizada, {{"STATUS_ECOMMERCE_PE", "SHIPPED"}})},
        {3, {{"STATUS_ECOMMERCE_PE", "READY_TO_SHIP"}}},
        {4, with(autorizada, {{"STATUS_ECOMMERCE_PE", nulo}}), false}},
       {1}},
      {"tracking: missing, SELLER or FAILED",
       itShopee,
       TPasso::GerarRastreio,
       {{1, enviada},
        {2, with(enviada, {{"TRACKING_NUMBER_PE", "BR1"}, {"PRIM_COD_CLASS_DEST_PE", "SELLER"}})},
        {3, with(enviada, {{"TRACKING_NUMBER_PE", "BR2"}, {"ETIQ_STATUS_PE", "FAILED"}})},
        {4, with(enviada, {{"TRACKING_NUMBER_PE", "BR3"}, {"PRIM_COD_CLASS_DEST_PE", "SP"}})},
        {5, {{"NF_ENVIADA_PE", "N"}}},
        {6, with(enviada, {{"ETIQ_STATUS_PE", "READY"}})}},
       {1, 2, 3}},
      {"tracking update: staged within 35 days",
       itShopee,
       TPasso::AtualizarRastreio,
       {{1, with(enviada, {{"DATA_SINC_PE", kHoje.addDays(-10)}})},
        {2, with(enviada, {{"DATA_SINC_PE", kHoje.addDays(-40)}})},
        {3, with(enviada, {{"ETIQ_STATUS_PE", "CANT_PRINT"}})},
        {4, with(enviada, {{"STATUS_ECOMMERCE_PE", "IN_CANCEL"}})}},
       {1}},
      {"Shein shipment scheduling: ready labels of status 2",
       itShein,
       TPasso::AgendarEnvio,
       {{1, {{"ETIQ_STATUS_PE", "READY"}, {"STATUS_ECOMMERCE_PE", "2"}}},
        {2, {{"ETIQ_STATUS_PE", "READY"}, {"STATUS_ECOMMERCE_PE", "1"}}},
        {3, {{"ETIQ_STATUS_PE", "NEW"}, {"STATUS_ECOMMERCE_PE", "2"}}}},
       {1}},
  };
  // Each case gets its own profile from 101 upward, and its order ids are perfil*10 + row id, so
  // rows of earlier cases never match. For example, the third case is profile 103 and its row 4 is
  // order 1034.
  int perfil = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++perfil;
    InsertProfile(perfil, c.integrador);
    for (const Row& row : c.rows) {
      const int id = perfil * 10 + row.id;
      // A row without an active line still gets a sales order number, EC9 followed by the id
      // (EC91034 for order 1034), but no line is inserted for it.
      if (row.activeLine)
        Converted(id, perfil, c.integrador, row.cols);
      else
        InsertPedido(id, perfil, c.integrador,
                     with(row.cols, {{"NUM_PEDVENDA_PE", QString("EC9%1").arg(id)}}));
    }
    engine->SetPerfilIntegracao(perfil);
    std::vector<int> expected;
    for (int id : c.expected) expected.push_back(perfil * 10 + id);
    EXPECT_EQ(Selected(c.passo), expected);
  }
}

TEST_F(Filters, TotalsPerProfileAndForAll) {
  for (int p : {1, 2, 3}) InsertProfile(p, itShopee);
  Converted(11, 1, itShopee);                                    // not invoiced
  InsertPedido(12, 1, itShopee, {{"NUM_PEDVENDA_PE", "FULL"}});  // imported with error
  InsertPedido(13, 1, itShopee, {{"NUM_PEDVENDA_PE", "CANCELAD"}});
  InsertPedido(14, 1, itShopee);                                       // not converted yet
  Converted(21, 2, itShopee, {{"DATA_SINC_PE", kHoje.addDays(-40)}});  // past the month
  InsertPedido(22, 2, itShopee, {{"NUM_PEDVENDA_PE", "SKUINV"}});
  Converted(31, 3, itShopee,
            {{"ETIQ_STATUS_PE", "READY"},
             {"ETIQ_CONTEUDO_PE", QByteArray("^XA^XZ")},
             {"TRACKING_NUMBER_PE", "BR9"}});
  Invoice("EC000031", "5001");

  // Installed so the notifications of the totals can be read here. It is removed before the test
  // ends because it lives on this stack.
  TFilaNotificacao fila;
  SetFilaNotificacao(&fila);
  // For profile 1, order 11 is converted but not invoiced and FULL counts as imported with error.
  // CANCELAD and the unconverted order 14 count in neither total.
  const TTotaisPedidos um = engine->TotalizarPedidos(db, 1, true);
  EXPECT_EQ(um.NumPerfis, 1);
  EXPECT_EQ(um.QtdeNaoFaturados, 1);
  EXPECT_EQ(um.QtdeImportadosErro, 1);
  EXPECT_EQ(um.EtiqNaoImpressa, 0);
  // Only the call with notify true posts. Its message joins the three totals with carriage
  // returns.
  ASSERT_EQ(fila.Tamanho(), 1u);
  const TNotificacao n = *fila.Retirar();
  EXPECT_EQ(n.Titulo, "Perfil 1");
  EXPECT_EQ(n.Tipo, tnMensagem);
  EXPECT_EQ(n.Menssagem,
            "- Pedidos importados ainda não faturados: 1\r- Pedidos importados com erro: 1\r"
            "- Pedidos para imprimir etiqueta: 0");

  // Profile 3's order 31 has a ready label and an invoice without a print date, so one label is
  // due and nothing is uninvoiced.
  const TTotaisPedidos tres = engine->TotalizarPedidos(db, 3, false);
  EXPECT_EQ(tres.EtiqNaoImpressa, 1);
  EXPECT_EQ(tres.QtdeNaoFaturados, 0);

  // Profile 0 totals all three profiles. Order 21, synced 40 days ago, adds no uninvoiced order,
  // and SKUINV of profile 2 is the second error.
  const TTotaisPedidos todos = engine->TotalizarPedidos(db, 0, false);
  EXPECT_EQ(todos.NumPerfis, 3);
  EXPECT_EQ(todos.QtdeNaoFaturados, 1);
  EXPECT_EQ(todos.QtdeImportadosErro, 2);
  EXPECT_EQ(todos.EtiqNaoImpressa, 1);
  // Once the main thread's pending work has run, the totals query is found written under SQL. The
  // calls with notify false added no notification.
  test::DrainMainThread();
  EXPECT_TRUE(dir.read("SQL/Monitor_sqlTotalizarPedidos.sql").startsWith("SELECT COUNT(ID_PI)"));
  EXPECT_TRUE(fila.Vazia());

  // With EXIBIR_NOTIFICACOES at N, even a notifying call posts nothing.
  SetParametroMP("EXIBIR_NOTIFICACOES", "N");
  engine->TotalizarPedidos(db, 1, true);
  test::DrainMainThread();
  EXPECT_TRUE(fila.Vazia());
  // All profiles together have no description to title a notification.
  SetParametroMP("EXIBIR_NOTIFICACOES", "S");
  engine->TotalizarPedidos(db, 0, true);
  const QStringList lines = EngineLines();
  EXPECT_TRUE(!lines.isEmpty() && lines.last().startsWith("Totalizar Pedidos: "))
      << lines.join('\n').toStdString();
  // Cleared before fila goes out of scope.
  SetFilaNotificacao(nullptr);
}
