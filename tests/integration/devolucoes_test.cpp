// Returns synchronisation: the open returns of a Shopee, TikTok Shop or
// Shein profile read again from the simulator's "devolucao/detalhe" over
// HTTPS and stored in a real ERP database, run in UTC and in UTC-3.
#include "devolucoes.h"
#include "support/fuso_horario.h"
#include "support/simulated_engine.h"

using namespace norvik;
using nlohmann::ordered_json;

namespace {
// The engine reads each return with a request to this path, and the tests count and inspect the
// requests the simulator recorded there.
constexpr const char* kDetalhe = "/zivazivu/index.php/devolucao/detalhe";
// The tests compare stored dates with Local(kUpdate), so the engine keeps them in the machine's
// local time. Shein's "2025-12-12T20:00:00+0800" and "2025-12-12T12:00:00Z" are both this same
// instant.
constexpr qint64 kUpdate = 1765540800;  // 2025-12-12 12:00:00 UTC
// This is 259200 seconds, three days, after kUpdate. It is Shopee's due date, and in the listing
// test it is the update time of the return that must not be stored.
constexpr qint64 kDue = 1765800000;     // 2025-12-15 12:00:00 UTC

// Engine fixture with the simulator's returns service mounted, plus helpers that insert returns
// and items and read stored columns back as text.
class Devolucoes : public test::SimulatedEngine {
 protected:
  // Shared with the simulator, so a test can set the replies after SetUp.
  std::shared_ptr<sim::ReturnsService> returns;

  void SetUp() override {
    SimulatedEngine::SetUp();
    returns = std::make_shared<sim::ReturnsService>(sim->Tokens());
    sim->AddService(std::string(sim::ReturnsService::kPath), returns);
  }

  // The defaults let a test see what the engine overwrote. The status starts as REQUESTED, the
  // return is unresolved, and the reason is "ANTIGO", which survives when no new reason applies.
  void InsertReturn(int id, int perfil, const QString& numero, const QString& status = "REQUESTED",
                    const QString& resolvido = "N") {
    InsertRow("E_DEVOLUCOES", {{"ID_DE", id},
                               {"ID_PERFIL_INTEGRACAO_DE", perfil},
                               {"NUM_DEVOLUCAO_DE", numero},
                               {"STATUS_DE", status},
                               {"RESOLVIDO_DE", resolvido},
                               {"MOTIVO_DE", "ANTIGO"}});
  }
  // Description "antigo", quantity 1 and price 1 mark a line as old. Items() shows it as
  // "111|1|antigo|1|1|S" while it survives.
  void InsertItem(int id, int devolucao, const QString& item, const QString& model,
                  const QString& gerar) {
    InsertRow("E_DEVOLUCOES_ITENS", {{"ID_DI", id},
                                     {"ID_DEVOLUCAO_DI", devolucao},
                                     {"ITEM_ID_DI", item},
                                     {"MODEL_ID_DI", model},
                                     {"DESCRICAO_DI", "antigo"},
                                     {"QTDE_DI", 1},
                                     {"PRECO_DI", 1},
                                     {"GERAR_ESTOQUE_PROD_DI", gerar}});
  }

  // The fulfilment worker's selection of the profile's open returns.
  void Run(int perfil) {
    // Final statuses and resolved returns are left out, so only open returns of the profile reach
    // the engine.
    TDataSet q;
    q.Open(db,
           "SELECT * FROM E_DEVOLUCOES E WHERE E.STATUS_DE NOT IN "
           "('ACCEPTED','CLOSED','CANCELLED','REFUND_PAID') AND (E.RESOLVIDO_DE <> 'S') AND "
           "E.ID_PERFIL_INTEGRACAO_DE = " +
               QString::number(perfil));
    // The engine walks the selected rows and reads each return from the simulator.
    engine->AtualizarDevolucoesECommerce(q);
  }

  QString Column(int id, const QString& column) {
    QSqlQuery q =
        ExecSql(db, "SELECT " + column + " FROM E_DEVOLUCOES WHERE ID_DE = :ID", {{":ID", id}});
    return q.next() ? q.value(0).toString() : QString("<none>");
  }
  // Returns an invalid QDateTime when no return has that id.
  QDateTime When(int id, const QString& column) {
    QSqlQuery q =
        ExecSql(db, "SELECT " + column + " FROM E_DEVOLUCOES WHERE ID_DE = :ID", {{":ID", id}});
    return q.next() ? q.value(0).toDateTime() : QDateTime();
  }
  // Items as "item|model|descricao|qtde|preco|gerar", in item order.
  QStringList Items(int devolucao) {
    QSqlQuery q = ExecSql(db,
                          "SELECT ITEM_ID_DI, MODEL_ID_DI, DESCRICAO_DI, QTDE_DI, PRECO_DI, "
                          "GERAR_ESTOQUE_PROD_DI FROM E_DEVOLUCOES_ITENS WHERE ID_DEVOLUCAO_DI = "
                          ":ID ORDER BY ITEM_ID_DI, MODEL_ID_DI",
                          {{":ID", devolucao}});
    QStringList out;
    while (q.next())
      out << QStringList{q.value(0).toString(),
                         q.value(1).toString(),
                         q.value(2).toString(),
                         QString::number(q.value(3).toDouble()),
                         QString::number(q.value(4).toDouble()),
                         q.value(5).toString().trimmed()}
                 .join('|');
    return out;
  }
  // The instant is rebuilt from its local date and time alone, so it compares with a timestamp
  // column read without a zone. In UTC-3, kUpdate becomes 2025-12-12 09:00:00.
  static QDateTime Local(qint64 secs) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toLocalTime();
    return QDateTime(local.date(), local.time());
  }
  // A Shopee return R1 whose status, refund text and items vary per test. Its two dispute lists
  // are stored joined by CRLF.
  static ordered_json Shopee(const std::string& status, const std::string& refund,
                             ordered_json items) {
    return {{"return_sn", "R1"},
            {"reason", "NOT_RECEIPT"},
            {"text_reason", "Não recebi"},
            {"update_time", kUpdate},
            {"due_date", kDue},
            {"status", status},
            {"tracking_number", "BR123"},
            {"refund_amount", refund},
            {"amount_before_discount", 15.9},
            {"dispute_reason", {3, 7}},
            {"dispute_text_reason", {"Produto danificado", "Faltou peça"}},
            {"item", std::move(items)}};
  }
  // One Shopee item as the reply lists it, with item and model ids as strings.
  static ordered_json ShopeeItem(const std::string& item, const std::string& model,
                                 const std::string& name, int amount, double price) {
    return {{"item_id", item},
            {"model_id", model},
            {"name", name},
            {"amount", amount},
            {"item_price", price}};
  }
};

using DevolucoesEmFuso = test::EmFuso<Devolucoes>;
// Runs every TEST_P below in both time zones, so a date converted with the wrong zone fails in one
// of them.
EM_UTC_E_UTC_MENOS_3(DevolucoesEmFuso);
}  // namespace

// Items are rebuilt from the reply. 111 keeps the user's "S", 999 is dropped because Shopee no
// longer lists it, and the new 222 starts as "N".
TEST_P(DevolucoesEmFuso, ShopeeReturnIsUpdatedAndItsItemsRebuiltKeepingTheUsersStockChoice) {
  SelectProfile(7, itShopee);
  InsertReturn(1, 7, "R1");
  InsertItem(100, 1, "111", "1", "S");  // the ERP user chose to restock this one
  InsertItem(101, 1, "999", "9", "S");  // no longer listed by Shopee
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R1",
                     Shopee("REQUESTED", "12.50",
                            {ShopeeItem("111", "1", "Sandália 36", 2, 6.25),
                             ShopeeItem("222", "0", "Bolsa", 1, 3.4)}));
  Run(7);

  EXPECT_EQ(Column(1, "STATUS_DE"), "REQUESTED");
  EXPECT_EQ(Column(1, "MOTIVO_DE"), "NOT_RECEIPT");
  EXPECT_EQ(Column(1, "MOTIVO_TEXTO_DE"), "Não recebi");
  EXPECT_EQ(Column(1, "COD_RASTREIO_DE"), "BR123");
  // The refund arrives as the text "12.50" and is stored as the number 12.5.
  EXPECT_DOUBLE_EQ(Column(1, "VALOR_REEMBOLSO_DE").toDouble(), 12.5);
  EXPECT_DOUBLE_EQ(Column(1, "VALOR_ANTES_DESCONTO_DE").toDouble(), 15.9);
  EXPECT_EQ(When(1, "DATA_ATUALIZACAO_DE"), Local(kUpdate));
  EXPECT_EQ(When(1, "DATA_VENCIMENTO_DE"), Local(kDue));
  // The dispute reasons [3, 7] are stored as one text joined by CRLF.
  EXPECT_EQ(Column(1, "RAZAO_DISPUTA_DE"), "3\r\n7");
  EXPECT_EQ(Column(1, "RAZAO_DISPUTA_TEXTO_DE"), "Produto danificado\r\nFaltou peça");
  // The whole reply is kept. ordered_json preserves member order, so it starts with return_sn.
  EXPECT_TRUE(Column(1, "CONTEUDO_DE").startsWith(R"({"return_sn":"R1")"));
  // Rows are ordered by item id. The amount 2 and price 6.25 come straight from the reply.
  EXPECT_EQ(Items(1), (QStringList{"111|1|Sandália 36|2|6.25|S", "222|0|Bolsa|1|3.4|N"}));
  const auto requests = sim->RequestsTo(kDetalhe);
  ASSERT_EQ(requests.size(), 1u);
  // Shopee is asked for one return by its number, with this exact body.
  EXPECT_EQ(requests[0].body, R"({"devolucao": "R1" })");
  EXPECT_TRUE(EngineLines().contains("Atualizar dados Devolução: R1"));
}

// Each TikTok line item is stored with quantity 1, its price taken from refund_subtotal.
TEST_P(DevolucoesEmFuso, TiktokReturnIsUpdatedWithOneUnitPerLineItem) {
  SelectProfile(8, itTiktok);
  InsertReturn(2, 8, "T1");
  returns->SetReturn(sim::ReturnMarketplace::Tiktok, "T1",
                     {{"return_id", "T1"},
                      {"order_id", "576461413038785752"},
                      {"update_time", kUpdate},
                      {"return_status", "AWAITING_BUYER_SHIP"},
                      {"return_tracking_number", "TT9"},
                      {"return_reason", "ecom_order_delivered_refund_and_return_reason_wrong_item"},
                      {"return_reason_text", "Item errado"},
                      {"return_line_items",
                       {{{"return_line_item_id", "L1"},
                         {"sku_id", "S1"},
                         {"sku_name", "Tênis 40"},
                         {"refund_amount", {{"currency", "BRL"}, {"refund_subtotal", "59.90"}}}},
                        {{"return_line_item_id", "L2"},
                         {"sku_id", "S2"},
                         {"sku_name", "Meia"},
                         {"refund_amount", {{"currency", "BRL"}, {"refund_subtotal", "9.5"}}}}}}});
  Run(8);

  // NUM_PEDIDO_DE comes from the reply's order_id.
  EXPECT_EQ(Column(2, "NUM_PEDIDO_DE"), "576461413038785752");
  EXPECT_EQ(Column(2, "STATUS_DE"), "AWAITING_BUYER_SHIP");
  EXPECT_EQ(Column(2, "COD_RASTREIO_DE"), "TT9");
  EXPECT_EQ(Column(2, "MOTIVO_TEXTO_DE"), "Item errado");
  EXPECT_EQ(When(2, "DATA_ATUALIZACAO_DE"), Local(kUpdate));
  // "59.90" is read back as 59.9. New lines start as "N", as they do for Shopee.
  EXPECT_EQ(Items(2), (QStringList{"L1|S1|Tênis 40|1|59.9|N", "L2|S2|Meia|1|9.5|N"}));
  const auto requests = sim->RequestsTo(kDetalhe);
  ASSERT_EQ(requests.size(), 1u);
  // TikTok is asked by a list of return ids with a page size of 1.
  EXPECT_EQ(requests[0].body, R"({"page_size": "1", "next_page": "", "return_ids": ["T1"] })");
  EXPECT_TRUE(EngineLines().contains("Atualizar Devoluções: Regs:1"));
  EXPECT_TRUE(Entries().contains("8|Atualizar Devoluções|T1|I|Devolução atualizada"));
}

TEST_P(DevolucoesEmFuso, SheinReturnTakesThePortugueseReasonAndSumsItsGoods) {
  SelectProfile(9, itShein);
  InsertReturn(3, 9, "S1");
  InsertReturn(4, 9, "S2");
  // Only the first of the two goods carries reasons.
  auto goods = [](ordered_json reasons) {
    return ordered_json{{{"estimateIncomeMoney", "30.10"},
                         {"sellerCurrencyPrice", "35"},
                         {"returnReasonList", std::move(reasons)}},
                        {{"estimateIncomeMoney", 10}, {"sellerCurrencyPrice", "12.5"}}};
  };
  returns->SetReturn(
      sim::ReturnMarketplace::Shein, "S1",
      {{"returnOrderNo", "S1"},
       {"orderNo", "GSH123"},
       {"lastUpdateTime", "2025-12-12T20:00:00+0800"},
       {"returnOrderStatus", "2"},
       {"shippingCode", "SH-77"},
       {"returnGoodsInfoList", goods({{{"language", "EN"}, {"reason", "Too small"}},
                                      {{"language", "PT"}, {"reason", "Pequeno"}}})}});
  // S2's goods list only an English reason.
  returns->SetReturn(sim::ReturnMarketplace::Shein, "S2",
                     {{"returnOrderNo", "S2"},
                      {"orderNo", "GSH124"},
                      {"lastUpdateTime", "2025-12-12T12:00:00Z"},
                      {"returnOrderStatus", "1"},
                      {"shippingCode", ""},
                      {"returnGoodsInfoList", goods({{{"language", "EN"}, {"reason", "Late"}}})}});
  Run(9);

  EXPECT_EQ(Column(3, "NUM_PEDIDO_DE"), "GSH123");
  EXPECT_EQ(Column(3, "STATUS_DE"), "2");
  EXPECT_EQ(Column(3, "COD_RASTREIO_DE"), "SH-77");
  // Of the EN and PT reasons, the PT one is taken, for both reason columns.
  EXPECT_EQ(Column(3, "MOTIVO_DE"), "Pequeno");
  EXPECT_EQ(Column(3, "MOTIVO_TEXTO_DE"), "Pequeno");
  EXPECT_DOUBLE_EQ(Column(3, "VALOR_REEMBOLSO_DE").toDouble(), 40.1);
  EXPECT_DOUBLE_EQ(Column(3, "VALOR_ANTES_DESCONTO_DE").toDouble(), 47.5);
  // "20:00 +0800" is 12:00 UTC, the same instant as kUpdate.
  EXPECT_EQ(When(3, "DATA_ATUALIZACAO_DE"), Local(kUpdate));
  EXPECT_TRUE(Column(3, "CONTEUDO_DE").contains(R"("orderNo":"GSH123")"));
  EXPECT_EQ(Column(4, "MOTIVO_DE"), "ANTIGO");  // no Portuguese reason: the old one stays
  EXPECT_EQ(When(4, "DATA_ATUALIZACAO_DE"), Local(kUpdate));
  // This Shein reply creates no item rows.
  EXPECT_TRUE(Items(3).isEmpty());
  const QStringList entries = Entries();
  EXPECT_TRUE(entries.contains("9|Atualizar Devoluções|S1|I|Devolução atualizada"));
  EXPECT_TRUE(entries.contains("9|Atualizar Devoluções|S2|I|Devolução atualizada"));
}

// One transaction per return: an item the database refuses leaves the row
// and its former items as they were, and the walk goes on with the next one.
TEST_P(DevolucoesEmFuso, AFailingItemInsertKeepsTheOldItemsAndTheRow) {
  SelectProfile(7, itShopee);
  InsertReturn(1, 7, "R1");
  InsertReturn(2, 7, "R2");
  InsertItem(100, 1, "111", "1", "S");
  // The exception and trigger make the database refuse any item inserted with id RECUSADO.
  Exec("CREATE EXCEPTION E_ITEM_RECUSADO 'item recusado'");
  Exec(
      "CREATE TRIGGER T_RECUSA FOR E_DEVOLUCOES_ITENS BEFORE INSERT AS BEGIN IF "
      "(NEW.ITEM_ID_DI = 'RECUSADO') THEN EXCEPTION E_ITEM_RECUSADO; END");
  // R1's first item would be accepted. The second is refused, and the whole return must roll back.
  returns->SetReturn(
      sim::ReturnMarketplace::Shopee, "R1",
      Shopee("PROCESSING", "5",
             {ShopeeItem("222", "0", "Bolsa", 1, 3), ShopeeItem("RECUSADO", "0", "X", 1, 1)}));
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R2",
                     Shopee("PROCESSING", "5", {ShopeeItem("333", "0", "Cinto", 1, 8)}));
  Run(7);

  // R1 keeps its old status and old item because its update ran in one transaction.
  EXPECT_EQ(Column(1, "STATUS_DE"), "REQUESTED");
  EXPECT_EQ(Items(1), QStringList{"111|1|antigo|1|1|S"});
  // R2 is still processed after R1 failed.
  EXPECT_EQ(Column(2, "STATUS_DE"), "PROCESSING");
  EXPECT_EQ(Items(2), QStringList{"333|0|Cinto|1|8|N"});
  const QStringList entries = Entries();
  ASSERT_FALSE(entries.filter("7|Atualizar Devoluções|R1|E|").isEmpty());
  // The error entry carries the database's message.
  EXPECT_TRUE(entries.filter("7|Atualizar Devoluções|R1|E|")[0].contains("item recusado"));
}

// A reply that is not JSON, refused, or short of a member the store needs
// changes nothing and leaves an error entry.
TEST_P(DevolucoesEmFuso, UnusableRepliesChangeNothing) {
  // Without refund_amount, the store lacks a member it needs.
  ordered_json semReembolso = Shopee("PROCESSING", "1", ordered_json::array());
  semReembolso.erase("refund_amount");
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R-HTML", Shopee("PROCESSING", "1", {}));
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R-SEM", semReembolso);
  // A comma decimal in refund_amount is refused.
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R-VIRGULA",
                     Shopee("PROCESSING", "12,50", ordered_json::array()));
  // The html flag makes the detail request answer with a non-JSON 502. error is the text the error
  // entry must contain, and the empty text expected for R-HTML matches any entry. R-404 has no
  // reply set.
  struct Case {
    const char* numero;
    bool html;
    const char* error;
  } cases[] = {
      {"R-HTML", true, ""},
      {"R-404", false, "return_sn not found"},
      {"R-SEM", false, "refund_amount"},
      {"R-VIRGULA", false, "refund_amount"},
  };
  SelectProfile(7, itShopee);
  // Items are not deleted between cases, so each case checks that the same old item of return 1
  // survives.
  InsertItem(100, 1, "111", "1", "S");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numero);
    Exec("DELETE FROM E_DEVOLUCOES");
    InsertReturn(1, 7, c.numero);
    sim->Reset();
    if (c.html) sim->On("POST", kDetalhe).NotJson(502);
    // Only entries added by this case's run are searched.
    const int before = Entries().size();
    Run(7);
    EXPECT_EQ(Column(1, "STATUS_DE"), "REQUESTED");
    EXPECT_EQ(Items(1), QStringList{"111|1|antigo|1|1|S"});
    const QStringList errors =
        Entries().mid(before).filter(QString("|Atualizar Devoluções|") + c.numero + "|E|");
    // Exactly one error entry per case, for the return that was asked for.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(c.error)) << errors[0].toStdString();
  }
}

// A TikTok Shop token refused as inactive ends the walk after one line;
// another token failure goes on with the next return.
TEST_P(DevolucoesEmFuso, TiktokTokenFailures) {
  // "Token de Acesso inativo" stops the walk after one token line. "Conta bloqueada" gives one
  // line for each of the two returns.
  struct Case {
    const char* message;
    int tokenLines;
  } cases[] = {{"Token de Acesso inativo", 1}, {"Conta bloqueada", 2}};
  SelectProfile(8, itTiktok);
  InsertReturn(1, 8, "T1");
  InsertReturn(2, 8, "T2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sim->Reset();
    engine->SetPerfilIntegracao(8);  // forgets the tokens
    // The token request reports failure through success "false" with the message of the case.
    sim->On("GET", kAccessToken)
        .Reply(200, std::string(R"({"success":"false","message":")") + c.message + "\"}");
    const int before = EngineLines().size();
    Run(8);
    const QStringList lines = EngineLines().mid(before);
    EXPECT_EQ(lines.filter("Atualizar Devoluções (Token): " + QString(c.message)).size(),
              c.tokenLines);
    // No return reaches its update step, and no detail request is sent.
    EXPECT_TRUE(lines.filter("Atualizar Devoluções: T").isEmpty());
    EXPECT_TRUE(sim->RequestsTo(kDetalhe).empty());
  }
}

// A reply that lists more returns than the one asked for: only the element
// of that return is stored in it.
TEST_P(DevolucoesEmFuso, OnlyTheElementOfTheReturnAskedForIsStored) {
  struct Case {
    int perfil;
    int integrador;
    sim::ReturnMarketplace marketplace;
    const char* numero;
    // proprio is the element of the return asked for. outro is another return listed in the same
    // reply, with a different order, status and update time.
    ordered_json proprio;
    ordered_json outro;
  } cases[] = {
      {8, itTiktok, sim::ReturnMarketplace::Tiktok, "T1",
       {{"return_id", "T1"},
        {"order_id", "PEDIDO-T1"},
        {"update_time", kUpdate},
        {"return_status", "AWAITING_BUYER_SHIP"},
        {"return_reason", "wrong_item"},
        {"return_reason_text", "Item errado"},
        {"return_line_items",
         {{{"return_line_item_id", "L1"},
           {"sku_id", "S1"},
           {"sku_name", "Tênis 40"},
           {"refund_amount", {{"refund_subtotal", "59.90"}}}}}}},
       {{"return_id", "T9"},
        {"order_id", "PEDIDO-T9"},
        {"update_time", kDue},
        {"return_status", "RETURN_OR_REFUND_REQUEST_COMPLETE"},
        {"return_reason", "other"},
        {"return_reason_text", "Outro"},
        {"return_line_items",
         {{{"return_line_item_id", "L9"},
           {"sku_id", "S9"},
           {"sku_name", "Bolsa"},
           {"refund_amount", {{"refund_subtotal", "1"}}}}}}}},
      {9, itShein, sim::ReturnMarketplace::Shein, "S1",
       {{"returnOrderNo", "S1"},
        {"orderNo", "PEDIDO-S1"},
        {"lastUpdateTime", "2025-12-12T12:00:00Z"},
        {"returnOrderStatus", "AWAITING_BUYER_SHIP"},
        {"shippingCode", "SH-1"},
        {"returnGoodsInfoList", ordered_json::array()}},
       {{"returnOrderNo", "S9"},
        {"orderNo", "PEDIDO-S9"},
        {"lastUpdateTime", "2025-12-15T12:00:00Z"},
        {"returnOrderStatus", "RETURN_OR_REFUND_REQUEST_COMPLETE"},
        {"shippingCode", "SH-9"},
        {"returnGoodsInfoList", ordered_json::array()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numero);
    Exec("DELETE FROM E_DEVOLUCOES_ITENS");
    Exec("DELETE FROM E_DEVOLUCOES");
    SelectProfile(c.perfil, c.integrador);
    InsertReturn(1, c.perfil, c.numero);
    returns->SetReturn(c.marketplace, c.numero, c.proprio);
    // The reply for the return also lists the other element.
    returns->ListAlso(c.marketplace, c.numero, c.outro);
    Run(c.perfil);
    // Every stored value must come from the element asked for: PEDIDO-T1 rather than PEDIDO-T9,
    // kUpdate rather than kDue.
    EXPECT_EQ(Column(1, "NUM_PEDIDO_DE"), QString("PEDIDO-") + c.numero);
    EXPECT_EQ(Column(1, "STATUS_DE"), "AWAITING_BUYER_SHIP");
    EXPECT_EQ(When(1, "DATA_ATUALIZACAO_DE"), Local(kUpdate));
    // Only TikTok elements carry line items in these cases.
    if (c.integrador == itTiktok) EXPECT_EQ(Items(1), QStringList{"L1|S1|Tênis 40|1|59.9|N"});
  }

  // A reply without the return asked for is a failed read of it.
  engine->SetPerfilIntegracao(8);
  Exec("DELETE FROM E_DEVOLUCOES");
  InsertReturn(1, 8, "T2");
  // T2's reply holds only T9's element. The row stays as it was, and an error entry names T2.
  returns->SetReturn(sim::ReturnMarketplace::Tiktok, "T2", cases[0].outro);
  Run(8);
  EXPECT_EQ(Column(1, "STATUS_DE"), "REQUESTED");
  EXPECT_FALSE(Entries().filter("8|Atualizar Devoluções|T2|E|Devolução T2 ").isEmpty());
}

// A return the ERP user settles after the walk selected it keeps its items;
// lines of the same item and model each keep their own stock choice.
TEST_P(DevolucoesEmFuso, ItemsFollowTheUsersLatestDecisions) {
  SelectProfile(7, itShopee);
  InsertReturn(1, 7, "R1");
  InsertReturn(2, 7, "R2");
  InsertItem(100, 1, "111", "1", "S");
  InsertItem(200, 2, "111", "1", "S");
  InsertItem(201, 2, "111", "1", "N");
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R1",
                     Shopee("PROCESSING", "5", {ShopeeItem("222", "0", "Bolsa", 1, 3)}));
  returns->SetReturn(sim::ReturnMarketplace::Shopee, "R2",
                     Shopee("PROCESSING", "5",
                            {ShopeeItem("111", "1", "Sandália", 1, 3),
                             ShopeeItem("111", "1", "Sandália", 1, 3)}));
  // The selection is read before the user settles return 1, so the walk still holds it as
  // unresolved.
  TDataSet q;
  q.Open(db, "SELECT * FROM E_DEVOLUCOES E WHERE E.RESOLVIDO_DE <> 'S' ORDER BY ID_DE");
  Exec("UPDATE E_DEVOLUCOES SET RESOLVIDO_DE = 'S' WHERE ID_DE = 1");  // meanwhile, in the ERP
  engine->AtualizarDevolucoesECommerce(q);

  // The settled return still takes the new status, but its items are not rebuilt.
  EXPECT_EQ(Column(1, "STATUS_DE"), "PROCESSING");
  EXPECT_EQ(Items(1), QStringList{"111|1|antigo|1|1|S"});
  // Return 2 had two lines of item 111 model 1, "S" then "N" by ID_DI. The reply's two matching
  // lines keep those choices in the same order.
  QSqlQuery itens = ExecSql(db,
                            "SELECT GERAR_ESTOQUE_PROD_DI FROM E_DEVOLUCOES_ITENS WHERE "
                            "ID_DEVOLUCAO_DI = 2 ORDER BY ID_DI");
  QStringList escolhas;
  while (itens.next()) escolhas << itens.value(0).toString().trimmed();
  EXPECT_EQ(escolhas, (QStringList{"S", "N"}));
}

// A Shein reason longer than the reason column is stored cut to it, whole
// where the longer column and the log hold it.
TEST_P(DevolucoesEmFuso, SheinReasonLongerThanItsColumn) {
  // The repeated text is 47 characters long, 94 in all, past the 60 kept in MOTIVO_DE.
  const QString longo = QString("Tamanho muito diferente do anunciado na página ").repeated(2);
  SelectProfile(9, itShein);
  InsertReturn(3, 9, "S1");
  returns->SetReturn(
      sim::ReturnMarketplace::Shein, "S1",
      {{"returnOrderNo", "S1"},
       {"orderNo", "GSH123"},
       {"lastUpdateTime", "2025-12-12T12:00:00Z"},
       {"returnOrderStatus", "2"},
       {"shippingCode", "SH-77"},
       {"returnGoodsInfoList",
        {{{"estimateIncomeMoney", "1"},
          {"sellerCurrencyPrice", "1"},
          {"returnReasonList", {{{"language", "PT"}, {"reason", longo.toStdString()}}}}}}}});
  Run(9);

  EXPECT_EQ(Column(3, "STATUS_DE"), "2");
  // Only the first 60 characters are stored in the reason column.
  EXPECT_EQ(Column(3, "MOTIVO_DE"), longo.left(60));
  // The longer column stores all 94 characters.
  EXPECT_EQ(Column(3, "MOTIVO_TEXTO_DE"), longo);
  // The engine log carries the whole reason too.
  EXPECT_TRUE(EngineLines().contains("Motivo da devolução S1: " + longo));
  EXPECT_TRUE(Entries().contains("9|Atualizar Devoluções|S1|I|Devolução atualizada"));
}
