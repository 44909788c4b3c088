// Mercado Livre listing and order staging against the simulator.
#include <QTimeZone>

#include "support/fuso_horario.h"
#include "support/simulated_engine.h"

using namespace norvik;

namespace {
// A search page: orders 1 and 2 of pack 900 (shipment 70), order 3 without
// pack or shipment, order 4 fulfilled, order 5 whose shipment is fulfilment.
const char* kPagina = R"({"display":"partial","results":[
 {"id":1,"pack_id":900,"shipping":{"id":70},"fulfilled":null,"order_items":[]},
 {"id":2,"pack_id":900,"shipping":{"id":70},"fulfilled":false,"order_items":[]},
 {"id":3,"pack_id":null,"shipping":{"id":null},"fulfilled":null,"order_items":[
   {"item":{"id":"MLB1","seller_sku":"SKU-1","variation_id":55},"quantity":2,"unit_price":14.290000000000001,"full_unit_price":20,"sale_fee":5.5},
   {"item":{"id":"MLB2","seller_sku":"SKU-2","variation_id":null},"quantity":1,"unit_price":30,"full_unit_price":30,"sale_fee":3}]},
 {"id":4,"pack_id":null,"shipping":{"id":71},"fulfilled":true,"order_items":[]},
 {"id":5,"pack_id":null,"shipping":{"id":72},"fulfilled":null,"order_items":[]}]})";

// Profile 2 starts with its checkpoint DTALTER_PEDVENDA_PI two days before now. Each test scripts
// the marketplace replies, runs the import and checks the staged E_PEDIDOS rows, the log entries
// and whether the checkpoint moved.
class MercadoLivre : public test::SimulatedEngine {
 protected:
  // This same dataset is passed to every ImportarPedidosECommerce call.
  TDataSet pedidos;
  void SetUp() override {
    SimulatedEngine::SetUp();
    // The checkpoint starts at now minus two days. Tests expect it either to stay at that value or
    // to move to midnight of today.
    InsertProfile(2, itMercadoLivre, {{"DTALTER_PEDVENDA_PI", now.addDays(-2)}});
    sim->AddAccount("cliente-2", "segredo-2", "998877");
    engine->SetPerfilIntegracao(2);
    // The profile must be valid here, or every import below would run against nothing.
    ASSERT_TRUE(engine->GetPerfilValido());
  }
  // The path gets the simulator's /ml prefix, and the status defaults to 200.
  void Ml(const std::string& path, const std::string& body, int status = 200) {
    sim->On("GET", "/ml" + path).Reply(status, body);
  }
  // A missing row is reported as a failure that names the number, and the query is then returned
  // without a current record.
  QSqlQuery Row(const QString& numero) {
    QSqlQuery q = ExecSql(db, "SELECT * FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N", {{":N", numero}});
    EXPECT_TRUE(q.next()) << numero.toStdString();
    return q;
  }
  // The search page kPagina over two pages, with every read its orders need.
  void ScriptPagina() {
    sim->On("GET", "/ml/orders/search")
        .WhenQueryContains("offset=50")
        .Reply(200, R"({"display":"complete","results":[]})");
    sim->On("GET", "/ml/orders/search").WhenQueryContains("offset=0").Reply(200, kPagina);
    // Shipment 70 gives the pack's amounts. The total is 100.5 from order_cost, the freight is 20
    // from list_cost, and the amount to receive is 100.5 - 20 = 80.5. The buffering date is 10:00
    // at -03:00.
    Ml("/shipments/70",
       R"({"id":70,"logistic_type":"drop_off","status":"ready_to_ship","substatus":"buffered","order_cost":100.5,
      "tracking_number":"BR70","shipping_option":{"list_cost":20,"cost":0,"buffering":{"date":"2026-12-14T10:00:00.000-03:00"}},
      "receiver_address":{"receiver_name":"Maria 😀 Souza"}})");
    // The document 12345678909 becomes the pack's customer id. The name, whose characters are
    // outside the ERP's code page, is stored as "Maria ? Souza ?".
    Ml("/shipments/70/billing_info",
       R"({"receiver":{"document":{"value":"12345678909"},"name":"Maria 😀 Souza ✓"}})");
    // A fulfillment shipment keeps order 5 from being staged.
    Ml("/shipments/72", R"({"id":72,"logistic_type":"fulfillment"})");
    // The pack's lines come from reading its member orders: order 1 gives SKU-9 and order 2 gives
    // SKU-8.
    Ml("/orders/1",
       R"({"id":1,"date_created":"2026-12-10T08:00:00.000-04:00","status":"paid","buyer":{"id":31,"email":"m@x.com"},
      "order_items":[{"item":{"id":"MLB9","seller_sku":"SKU-9","variation_id":1},"quantity":1,"unit_price":50,"full_unit_price":60,"sale_fee":0}]})");
    Ml("/orders/2",
       R"({"id":2,"date_created":"2026-12-10T08:01:00.000-04:00","status":"paid","buyer":{"id":31},
      "order_items":[{"item":{"id":"MLB8","seller_sku":"SKU-8","variation_id":2},"quantity":3,"unit_price":10,"full_unit_price":10,"sale_fee":0}]})");
    // The pack lists orders 1 and 2, which stage together as one row numbered 900.
    Ml("/packs/900", R"({"id":900,"orders":[{"id":1},{"id":2}],"shipment":{"id":70}})");
    // total_amount 58.58 is order 3's total, and the buyer's first and last names become "João
    // D'Ávila".
    Ml("/orders/3",
       R"({"id":3,"date_created":"2026-12-11T09:00:00Z","status":"paid","total_amount":58.58,
      "buyer":{"id":4477,"first_name":"João","last_name":"D'Ávila"}})");
    // With no billing document, the customer id falls back to "ML" + buyer id, giving ML4477.
    Ml("/orders/3/billing_info", R"({"message":"not found"})", 404);
  }
  // Returns an invalid QDateTime when profile 2's row is gone.
  QDateTime Checkpoint() {
    QSqlQuery q =
        ExecSql(db, "SELECT DTALTER_PEDVENDA_PI FROM E_PERFIL_INTEGRACAO WHERE ID_PI = 2");
    return q.next() ? q.value(0).toDateTime() : QDateTime();
  }
  // Values are trimmed, so padded text compares by its content.
  QStringList Column(const QString& sql) {
    QSqlQuery q = ExecSql(db, sql);
    QStringList out;
    while (q.next()) out << q.value(0).toString().trimmed();
    return out;
  }
};

// The listing whose checkpoint is a local day, run in UTC and in UTC-3.
using MercadoLivreInZone = test::EmFuso<MercadoLivre>;
// Covers the listing in both UTC and UTC-3, since the checkpoint and local times depend on the
// zone.
EM_UTC_E_UTC_MENOS_3(MercadoLivreInZone);
}  // namespace

TEST_P(MercadoLivreInZone, StagesPacksOrdersFeesAndBuyers) {
  ScriptPagina();
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(sim->RequestsTo("/ml/orders/search").size(), 2u);
  // Orders 1 and 2 stage once as pack 900. Order 4 is fulfilled and order 5's shipment is
  // fulfilment, so neither is staged.
  EXPECT_EQ(Column("SELECT NUM_PEDIDO_PE FROM E_PEDIDOS ORDER BY ID_PE"),
            (QStringList{"900", "3"}));

  QSqlQuery pack = Row("900");
  EXPECT_EQ(pack.value("CNPJ_CPF_CLI_PE").toString(), "12345678909");
  // Characters the ERP's code page lacks don't stop the order.
  EXPECT_EQ(pack.value("NOME_CLI_PE").toString(), "Maria ? Souza ?");
  EXPECT_DOUBLE_EQ(pack.value("VALOR_TOTAL_PEDIDO_PE").toDouble(), 100.5);
  EXPECT_DOUBLE_EQ(pack.value("VR_CUSTO_ENTREGA_PE").toDouble(), 20);
  EXPECT_DOUBLE_EQ(pack.value("VALOR_RECEBER_PEDIDO_PE").toDouble(), 80.5);
  EXPECT_EQ(pack.value("ETIQ_STATUS_PE").toString(), "ready_to_ship");
  EXPECT_EQ(pack.value("TRACKING_NUMBER_PE").toString(), "BR70");
  EXPECT_EQ(pack.value("PRIM_COD_CLASS_DEST_PE").toString(), "70");
  EXPECT_EQ(pack.value("SEG_COD_CLASS_DEST_PE").toString(), "900");
  // The buffering moment in its own zone, as the local time it is.
  EXPECT_EQ(pack.value("ENVIAR_APARTIR_PE").toDateTime(),
            QDateTime(QDate(2026, 12, 14), QTime(10, 0), QTimeZone(-3 * 3600)).toLocalTime());
  // 08:00 is the clock time of order 1's date_created, compared as a local time in both zones,
  // with no shift for its -04:00 offset.
  EXPECT_EQ(pack.value("DATA_EMISSAO_PE").toDateTime(),
            QDateTime(QDate(2026, 12, 10), QTime(8, 0)));
  const int idPack = pack.value("ID_PE").toInt();
  // The pack keeps one E_PEDIDOS_ORDERS row per member order.
  EXPECT_EQ(Column("SELECT ID_ORDER_PD FROM E_PEDIDOS_ORDERS WHERE ID_E_PEDIDOS_PD = " +
                   QString::number(idPack) + " ORDER BY ID_ORDER_PD"),
            (QStringList{"1", "2"}));
  EXPECT_EQ(Column("SELECT SKU_PI FROM E_PEDIDOS_ITENS WHERE ID_PEDIDOS_PI = " +
                   QString::number(idPack) + " ORDER BY ID_PI"),
            (QStringList{"SKU-9", "SKU-8"}));  // the lines of both orders, read through the pack

  QSqlQuery avulso = Row("3");
  EXPECT_EQ(avulso.value("CNPJ_CPF_CLI_PE").toString(), "ML4477");
  EXPECT_EQ(avulso.value("NOME_CLI_PE").toString(), "João D'Ávila");
  EXPECT_EQ(avulso.value("SEG_COD_CLASS_DEST_PE").toString(), "");
  // The line fees add up without being multiplied by quantity: 5.5 + 3 = 8.5.
  EXPECT_DOUBLE_EQ(avulso.value("VALOR_TARIFA_ECOMMERCE_PE").toDouble(), 8.5);
  // 58.58 - 8.5 = 50.08.
  EXPECT_DOUBLE_EQ(avulso.value("VALOR_RECEBER_PEDIDO_PE").toDouble(), 58.58 - 8.5);
  EXPECT_EQ(Column("SELECT QTDE_PI FROM E_PEDIDOS_ITENS WHERE ID_PEDIDOS_PI = " +
                   avulso.value("ID_PE").toString() + " ORDER BY ID_PI"),
            (QStringList{"2", "1"}));
  QSqlQuery perfil =
      ExecSql(db, "SELECT DTALTER_PEDVENDA_PI FROM E_PERFIL_INTEGRACAO WHERE ID_PI = 2");
  ASSERT_TRUE(perfil.next());
  // After a complete listing, the checkpoint becomes midnight of the current date.
  EXPECT_EQ(perfil.value(0).toDateTime(), QDateTime(now.date(), QTime(0, 0)));
  const auto search = sim->RequestsTo("/ml/orders/search")[0];
  EXPECT_EQ(search.Param("seller"), "998877");
  EXPECT_EQ(search.Param("order.status"), "paid");

  // A second run adds nothing.
  engine->ImportarPedidosECommerce(pedidos);
  // Re-running the same pages stages nothing new. E_PEDIDOS_ORDERS keeps its 3 rows: orders 1 and
  // 2 of the pack, and order 3.
  EXPECT_EQ(Column("SELECT COUNT(*) FROM E_PEDIDOS"), QStringList{"2"});
  EXPECT_EQ(Column("SELECT COUNT(*) FROM E_PEDIDOS_ORDERS"), QStringList{"3"});
}

// A page without "display" is a failed listing: it logs an error and leaves the checkpoint at now
// minus two days.
TEST_F(MercadoLivre, APageWithoutDisplayKeepsTheCheckpoint) {
  sim->On("GET", "/ml/orders/search").Reply(200, R"({"results":[]})");
  engine->ImportarPedidosECommerce(pedidos);
  const QStringList entries = Entries();
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_TRUE(entries.last().startsWith(
      "2|Importar Pedido||E|Erro no GetTokenML: Value 'display' not found"))
      << entries.last().toStdString();
  QSqlQuery perfil =
      ExecSql(db, "SELECT DTALTER_PEDVENDA_PI FROM E_PERFIL_INTEGRACAO WHERE ID_PI = 2");
  ASSERT_TRUE(perfil.next());
  EXPECT_EQ(perfil.value(0).toDateTime(), now.addDays(-2));
}

// Because the shipment's billing has no receiver, the document comes from the order's
// billing_info. The name still comes from receiver_address, a null buffering date leaves
// ENVIAR_APARTIR_PE null, and the text log gets "Sem Receiver".
TEST_F(MercadoLivre, AShipmentBillingWithoutReceiverFallsBackToTheOrdersBilling) {
  sim->On("GET", "/ml/orders/search")
      .Reply(
          200,
          R"({"display":"complete","results":[{"id":7,"pack_id":null,"shipping":{"id":77},"order_items":[]}]})");
  Ml("/shipments/77",
     R"({"id":77,"logistic_type":"cross_docking","status":"ready_to_ship","substatus":"in_hub",
    "order_cost":40,"shipping_option":{"list_cost":0,"cost":0,"buffering":{"date":null}},
    "receiver_address":{"receiver_name":"Carla Nunes"}})");
  Ml("/shipments/77/billing_info", R"({"billing_info":{}})");
  Ml("/orders/7",
     R"({"id":7,"date_created":"2026-12-11T10:00:00.000-03:00","status":"paid","buyer":{"id":9}})");
  Ml("/orders/7/billing_info", R"({"billing_info":{"doc_type":"CPF","doc_number":"98765432100"}})");
  engine->ImportarPedidosECommerce(pedidos);
  QSqlQuery row = Row("7");
  EXPECT_EQ(row.value("CNPJ_CPF_CLI_PE").toString(), "98765432100");
  EXPECT_EQ(row.value("NOME_CLI_PE").toString(), "Carla Nunes");
  EXPECT_TRUE(row.value("ENVIAR_APARTIR_PE").isNull());
  EXPECT_TRUE(EngineLines().contains("Sem Receiver"));
}

// A read an order needs fails through a whole pass, then works: the orders
// that needed it stage nothing (no row without its lines, no zero amounts,
// no fulfilment order taken for the seller's), each gets its error entry, the
// checkpoint stays; the next pass stages them right.
TEST_F(MercadoLivre, AFailedSubReadFailsItsOrderUntilTheNextPass) {
  // Each case makes one read fail, either with status 500 or with a closed connection. The staged
  // field lists the orders that must still be staged in that failed pass.
  const struct {
    const char* path;
    bool drop;  // the connection closes instead of an error status
    QStringList staged;
  } cases[] = {
      {"/orders/1", false, {"3"}},  // read for the order and as a member of the pack
      {"/orders/2", false, {"3"}},
      {"/packs/900", false, {"3"}},
      {"/packs/900", true, {"3"}},
      {"/shipments/70", false, {"3"}},
      {"/shipments/70/billing_info", false, {"3"}},
      {"/orders/3", true, {"900"}},
      {"/orders/3/billing_info", false, {"900"}},
      {"/shipments/72", false, {"3", "900"}},  // whether order 5 is fulfilment
  };
  const QDateTime checkpoint = now.addDays(-2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.drop ? " dropped" : ""));
    // Each case starts from empty staging tables and the original checkpoint, so the result of one
    // case can't hide the result of the next.
    Exec("DELETE FROM E_PEDIDOS_ORDERS");
    Exec("DELETE FROM E_PEDIDOS");
    ExecSql(db, "UPDATE E_PERFIL_INTEGRACAO SET DTALTER_PEDVENDA_PI = :D WHERE ID_PI = 2",
            {{":D", checkpoint}});
    // Profile 2 is selected again after its row was rewritten.
    engine->SetPerfilIntegracao(2);
    sim->Reset();
    ScriptPagina();
    if (c.drop)
      sim->On("GET", std::string("/ml") + c.path).Drop();
    else
      sim->On("GET", std::string("/ml") + c.path).Reply(500, R"({"message":"internal error"})");
    // Only the entries written by this case's failing pass are checked.
    const qsizetype antes = Entries().size();

    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(Column("SELECT NUM_PEDIDO_PE FROM E_PEDIDOS ORDER BY NUM_PEDIDO_PE"), c.staged);
    EXPECT_EQ(Checkpoint(), checkpoint);
    const QStringList entries = Entries().mid(antes);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QString& e) {
      return e.contains("|Importar Pedido|") && e.contains("|E|Erro ao Adicionar EPedidos: ");
    })) << entries.join('\n').toStdString();
    // What was staged is whole.
    EXPECT_EQ(Column("SELECT P.NUM_PEDIDO_PE || ':' || (SELECT COUNT(*) FROM E_PEDIDOS_ITENS I "
                     "WHERE I.ID_PEDIDOS_PI = P.ID_PE) FROM E_PEDIDOS P ORDER BY P.NUM_PEDIDO_PE"),
              c.staged.contains("900")
                  ? (c.staged.contains("3") ? QStringList{"3:2", "900:2"} : QStringList{"900:2"})
                  : QStringList{"3:2"});

    // With the failure removed, the same pages must stage both orders with correct amounts and
    // members, and move the checkpoint.
    sim->Reset();
    ScriptPagina();
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(Column("SELECT NUM_PEDIDO_PE FROM E_PEDIDOS ORDER BY NUM_PEDIDO_PE"),
              (QStringList{"3", "900"}));
    EXPECT_DOUBLE_EQ(Row("900").value("VALOR_RECEBER_PEDIDO_PE").toDouble(), 80.5);
    EXPECT_EQ(Column("SELECT O.ID_ORDER_PD FROM E_PEDIDOS_ORDERS O JOIN E_PEDIDOS P ON P.ID_PE = "
                     "O.ID_E_PEDIDOS_PD WHERE P.NUM_PEDIDO_PE = '900' ORDER BY O.ID_ORDER_PD"),
              (QStringList{"1", "2"}));
    EXPECT_EQ(Checkpoint(), QDateTime(now.date(), QTime(0, 0)));
  }
}

// A search reply without its results, or one that never ends, is a failed
// listing: logged, bounded, the checkpoint stays.
TEST_F(MercadoLivre, SearchRepliesWithoutResultsOrEndKeepTheCheckpoint) {
  // A page that stays partial forever stops after 200 search requests. Missing or null results
  // stop after the first request.
  const struct {
    const char* name;
    const char* page;
    size_t requests;
  } cases[] = {
      {"results null", R"({"display":"complete","results":null})", 1},
      {"no results", R"({"display":"complete"})", 1},
      {"always partial", R"({"display":"partial","results":[{"id":4,"fulfilled":true}]})", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    sim->On("GET", "/ml/orders/search").Reply(200, c.page);
    const qsizetype antes = Entries().size();
    engine->ImportarPedidosECommerce(pedidos);
    EXPECT_EQ(sim->RequestsTo("/ml/orders/search").size(), c.requests);
    EXPECT_EQ(Checkpoint(), now.addDays(-2));
    const QStringList entries = Entries().mid(antes);
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().startsWith("2|Importar Pedido||E|")) << entries.last().toStdString();
  }
}

// The text log names each search page by its size and orders; the page
// itself is written only when it can't be read.
TEST_F(MercadoLivre, TheTextLogHoldsThePageOnlyWhenItCantBeRead) {
  const QString pagina = R"({"display":"complete","results":[{"id":4,"fulfilled":true}]})";
  // The page is cut in the middle of a key, so it can't be parsed.
  const QString quebrada = R"({"display":"complete","results":[{"id":4,"fulf)";
  // Both runs write to the same engine text log, which is checked after the loop.
  for (const QString& p : {pagina, quebrada}) {
    sim->Reset();
    sim->On("GET", "/ml/orders/search").Reply(200, p.toStdString());
    engine->ImportarPedidosECommerce(pedidos);
  }
  const QStringList linhas = EngineLines();
  EXPECT_FALSE(linhas.contains(pagina)) << linhas.join('\n').toStdString();
  // The size is the byte length of the readable page, together with its count of 1 order.
  EXPECT_TRUE(linhas.contains("Página da busca de pedidos: " + QString::number(pagina.size()) +
                              " bytes, 1 pedidos"));
  EXPECT_TRUE(linhas.contains(quebrada)) << linhas.join('\n').toStdString();
}

// Ids go into the URL percent-encoded; a null billing document falls back to
// the buyer's id; a result without a usable id is refused with its entry and
// does not hold the checkpoint.
TEST_F(MercadoLivre, IdsArePercentEncodedAndANullDocumentFallsBackToTheBuyer) {
  // Of these three results, the null id and the object id are refused, each with its own entry,
  // and only "7#1 x" is staged.
  sim->On("GET", "/ml/orders/search")
      .Reply(200, R"({"display":"complete","results":[{"id":null},{"id":{"x":1}},)"
                  R"({"id":"7#1 x","pack_id":null,"shipping":{"id":null},"order_items":[]}]})");
  // The simulator matches the id at its decoded path, so "#" and the space must reach it
  // percent-encoded rather than as a fragment or a break in the URL.
  Ml("/orders/7#1 x",
     R"({"id":"7#1 x","date_created":"2026-12-11T09:00:00Z","status":"paid","total_amount":10,"buyer":{"id":4477}})");
  // Both doc_type and doc_number are null, so the customer id falls back to ML plus the buyer id
  // 4477.
  Ml("/orders/7#1 x/billing_info", R"({"billing_info":{"doc_type":null,"doc_number":null}})");
  engine->ImportarPedidosECommerce(pedidos);
  EXPECT_EQ(Row("7#1 x").value("CNPJ_CPF_CLI_PE").toString(), "ML4477");
  EXPECT_EQ(Entries().filter("|E|").filter("Pedido recusado").size(), 2);
  // The refused results don't keep the checkpoint from moving to midnight of today.
  EXPECT_EQ(Checkpoint(), QDateTime(now.date(), QTime(0, 0)));
}
