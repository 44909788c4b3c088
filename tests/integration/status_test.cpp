// Order status reconciliation against the simulator's per-order state:
// cancellations before and after invoicing, slices, unreadable reply
// elements, invoice and label states, deadlines in their own zone.
#include <gtest/gtest.h>

#include "atendimento_fixture.h"
#include "support/fuso_horario.h"

using namespace norvik;

namespace {

class Status : public test::Atendimento {};

// Lines, audit entries and stock outputs of sales order pv, as "lines|audit|outputs".
QString Rastro(Status& t, const QString& pv) {
  return t.Texto(
      "SELECT (SELECT COUNT(*) FROM ITENSPV WHERE PEDIDO_IT = :P AND STATUS_IT = 'C' "
      "AND MOTCANC_IT = 'EC' AND DTCANCELA_IT IS NOT NULL) || '|' || (SELECT COUNT(*) "
      "FROM LOG_ALTERACOES WHERE CHAVE = :P AND ARQ = 'PEDVENDA' AND CAMPO = "
      "'CANCELADO' AND VRANT = 'PEDIDO CANCELADO PELO ZIVAZIVU') || '|' || (SELECT "
      "COUNT(*) FROM PROD_ESTOQUE_MOV WHERE DOCTO_MV = :P) FROM RDB$DATABASE",
      {{":P", pv}});
}

// Each case converts one Shopee order that the marketplace reports as CANCELLED, and differs only
// in whether the order was invoiced. The Rastro string shows the result: the invoiced sales order
// keeps its lines and its stock output.
TEST_F(Status, AShopeeOrderCancelledBeforeInvoicingHasItsSalesOrderCancelledOnce) {
  struct Caso {
    const char* nome;
    bool faturado;
    const char* rastro;  // lines cancelled | audit entries | stock outputs left
  };
  SelectProfile(3, itShopee);
  // "1|1|0" means one line cancelled, one audit entry and the stock output removed. "0|0|1" means
  // nothing cancelled and the output still there.
  const Caso casos[] = {{"not invoiced", false, "1|1|0"}, {"invoiced", true, "0|0|1"}};
  // Starting at 10 makes ++id give 11 and 12, so the orders are SHP11 and SHP12 and their sales
  // orders are EC000011 and EC000012.
  int id = 10;
  for (const Caso& c : casos) {
    const QString numero = "SHP" + QString::number(++id);
    Convertido(id, 3, itShopee, numero, "shopee", "CANCELLED");
    mp->Update(numero.toStdString(), [](sim::PedidoEstado& e) { e.cancel_reason = "BUYER"; });
    // Only the invoiced case gets an invoice with its key before status is read.
    if (c.faturado) Faturar(id, Chave(id), false);
  }
  // Both passes run against the same state. The expectations below still count one cancellation
  // per order, so the second pass must not cancel again.
  for (int passada = 0; passada < 2; ++passada) {  // the second pass finds it cancelled
    Selecionar(3);
    engine->Marketplace().ConsultarStatus(q);
  }
  // The id is reset so this loop rebuilds the same order numbers as the staging loop.
  id = 10;
  for (const Caso& c : casos) {
    const QString numero = "SHP" + QString::number(++id);
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Coluna(numero, "STATUS_ECOMMERCE_PE"), "CANCELLED");
    EXPECT_EQ(Coluna(numero, "MOTIVO_CANCELAMENTO_PE"), "BUYER");
    // rightJustified(6, '0') pads 11 to "000011", giving the sales order number EC000011.
    EXPECT_EQ(Rastro(*this, "EC" + QString::number(id).rightJustified(6, '0')), c.rastro);
  }
  // Both orders fit in one status request per pass, so two passes make two POSTs.
  EXPECT_EQ(Pedidos("POST", kStatus).size(), 2u);
}

TEST_F(Status, ACancellationThatFailsMidwayLeavesTheSalesOrderWhole) {
  SelectProfile(3, itShopee);
  Convertido(11, 3, itShopee, "SHP11", "shopee", "CANCELLED");
  // The trigger refuses every delete on PROD_ESTOQUE_MOV, so the stock reversal fails. The
  // expected "0|0|1" shows the line cancellation and the audit entry were undone with it.
  Exec("CREATE EXCEPTION E_SEM_ESTORNO 'estorno recusado'");
  Exec(
      "CREATE TRIGGER T_SEM_ESTORNO FOR PROD_ESTOQUE_MOV BEFORE DELETE AS BEGIN EXCEPTION "
      "E_SEM_ESTORNO; END");
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Rastro(*this, "EC000011"), "0|0|1");
  EXPECT_NE(q.Value(0, "SIT_ZPX").toString(), "Cancelado");
  // The exception's message must reach the order's error entry.
  EXPECT_TRUE(Entries().filter("Consultar Status|SHP11|E|").join("").contains("estorno recusado"))
      << Entries().join("\n").toStdString();
}

TEST_F(Status, AFailedInvoiceLookupNeverCancels) {
  SelectProfile(3, itShopee);
  Convertido(11, 3, itShopee, "SHP11", "shopee", "CANCELLED");
  Faturar(11, Chave(11), false);
  // Dropping the column makes the invoice lookup fail. The order must then stay uncancelled, keep
  // its CANCELLED status and log exactly one lookup error.
  Exec("ALTER TABLE ITENSNS DROP CFOP_SA");  // the lookup's statement no longer runs
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Rastro(*this, "EC000011"), "0|0|1");
  EXPECT_EQ(Coluna("SHP11", "STATUS_ECOMMERCE_PE"), "CANCELLED");
  EXPECT_EQ(Entries().filter("Buscar Dados NFe|EC000011|E|").size(), 1);
}

TEST_F(Status, FortyFiveShopeeOrdersAreAskedInSlicesOf20_20And5) {
  SelectProfile(3, itShopee);
  // Ids 1 to 45 give orders SHP1 to SHP45, all staged as READY_TO_SHIP.
  for (int id = 1; id <= 45; ++id)
    Convertido(id, 3, itShopee, "SHP" + QString::number(id), "shopee", "READY_TO_SHIP");
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);
  const auto pedidos = Pedidos("POST", kStatus);
  ASSERT_EQ(pedidos.size(), 3u);
  std::vector<size_t> tamanhos;
  for (const auto& r : pedidos) {
    const auto corpo = nlohmann::json::parse(r.body);
    // orderList is a comma-separated string, so the number of pieces after split is the number of
    // orders in that request.
    tamanhos.push_back(QString::fromStdString(corpo["orderList"]).split(',').size());
  }
  EXPECT_EQ(tamanhos, (std::vector<size_t>{20, 20, 5}));
  // All 45 keep their status, so no order is lost between slices.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM E_PEDIDOS WHERE STATUS_ECOMMERCE_PE = 'READY_TO_SHIP'"),
            "45");
}

TEST_F(Status, AReplyElementMissingAMemberIsLoggedAndBlocksNoOtherOrder) {
  struct Caso {
    int integrador;
    const char* marketplace;
    const char* ausente;
  };
  // Each marketplace is paired with the member the simulator leaves out of one order's reply
  // element.
  const Caso casos[] = {
      {itShopee, "shopee", "invoice_data"},
      {itTiktok, "tiktok", "status"},
      {itShein, "shein", "invoiceStatus"},
  };
  // Profiles become 11, 12 and 13. Order ids are perfil * 10 + i, so 111 to 113 for the first
  // case.
  int perfil = 10;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.marketplace);
    SelectProfile(++perfil, c.integrador);
    const QString base = QString(c.marketplace).toUpper() + "-";
    for (int i = 1; i <= 3; ++i)
      Convertido(perfil * 10 + i, perfil, c.integrador, base + QString::number(i), c.marketplace,
                 c.integrador == itShein ? "2" : "PROCESSED");
    // Only the middle order's reply lacks the member, so orders 1 and 3 must come through
    // unchanged.
    mp->Update((base + "2").toStdString(),
               [&](sim::PedidoEstado& e) { e.membros_ausentes = {c.ausente}; });
    Selecionar(perfil);
    engine->Marketplace().ConsultarStatus(q);
    EXPECT_EQ(Coluna(base + "1", "STATUS_ECOMMERCE_PE"),
              c.integrador == itShein ? "2" : "PROCESSED");
    EXPECT_EQ(Coluna(base + "3", "STATUS_ECOMMERCE_PE"),
              c.integrador == itShein ? "2" : "PROCESSED");
    // The middle order's status column reads empty after the run.
    EXPECT_EQ(Coluna(base + "2", "STATUS_ECOMMERCE_PE"), "");
    EXPECT_EQ(Entries().filter("Consultar Status|" + base + "2|E|").size(), 1)
        << Entries().join("\n").toStdString();
  }
}

TEST_F(Status, InvoiceAndLabelStatesFollowTheMarketplace) {
  SelectProfile(3, itShopee);
  // SHP1 starts as sent with a stored key, but the simulator has not accepted it. After the run it
  // must read "N" with no key.
  Convertido(1, 3, itShopee, "SHP1", "shopee", "PROCESSED", {{"NF_ENVIADA_PE", "S"}});
  ExecSql(db, "UPDATE E_PEDIDOS SET CHAVE_NFE_PE = :C WHERE ID_PE = 1", {{":C", Chave(1)}});
  Convertido(2, 3, itShopee, "SHP2", "shopee", "PROCESSED");
  // SHP2 is accepted by the marketplace, so its flag becomes "S" with the accepted key, and its
  // logistics state is copied.
  mp->Update("SHP2", [](sim::PedidoEstado& e) {
    e.nota_aceita = true;
    e.chave_aceita = Chave(2).toStdString();
    e.logistica = "LOGISTICS_READY";
  });
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Coluna("SHP1", "NF_ENVIADA_PE") + "|" + Coluna("SHP1", "CHAVE_NFE_PE"), "N|");
  EXPECT_EQ(Coluna("SHP2", "NF_ENVIADA_PE") + "|" + Coluna("SHP2", "CHAVE_NFE_PE"),
            "S|" + Chave(2));
  EXPECT_EQ(Coluna("SHP2", "LOGISTIC_STATUS_PE"), "LOGISTICS_READY");

  SelectProfile(4, itShein);
  // The Shein order starts as sent. It ends at "N" while the label state and tracking number are
  // copied from the simulator.
  Convertido(3, 4, itShein, "GSH3", "shein", "1", {{"NF_ENVIADA_PE", "S"}});
  mp->Update("GSH3", [](sim::PedidoEstado& e) {
    e.etiqueta_pronta = true;
    e.rastreio = "BR123";
  });
  Selecionar(4);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Coluna("GSH3", "NF_ENVIADA_PE") + "|" + Coluna("GSH3", "ETIQ_STATUS_PE") + "|" +
                Coluna("GSH3", "TRACKING_NUMBER_PE"),
            "N|READY|BR123");
}

// A TikTok Shop order cancelled before its package was made still has its
// status read, and its sales order cancelled.
TEST_F(Status, ATiktokOrderWithoutPackagesIsUpdated) {
  SelectProfile(5, itTiktok);
  Convertido(11, 5, itTiktok, "TT11", "tiktok", "CANCELLED");
  mp->Update("TT11", [](sim::PedidoEstado& e) { e.cancel_reason = "Buyer cancelled"; });
  Selecionar(5);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Coluna("TT11", "STATUS_ECOMMERCE_PE"), "CANCELLED");
  EXPECT_EQ(Coluna("TT11", "MOTIVO_CANCELAMENTO_PE"), "Buyer cancelled");
  // Same trace as an uninvoiced cancellation: one line cancelled, one audit entry, no stock output
  // left.
  EXPECT_EQ(Rastro(*this, "EC000011"), "1|1|0");
  // Any entry containing "|E|" would be an error, so the run must log none at all.
  EXPECT_TRUE(Entries().filter("|E|").isEmpty()) << Entries().join("\n").toStdString();
}

// Shopee holding an invoice without a key: the order stores no key (NULL),
// and its label lists no invoice's items, not those of another invoice
// stored with an empty key.
TEST_F(Status, AnEmptyShopeeKeyIsNoKey) {
  SelectProfile(3, itShopee);
  Convertido(1, 3, itShopee, "SHP1", "shopee", "PROCESSED");
  Convertido(2, 3, itShopee, "SHP2", "shopee", "PROCESSED", {{"NF_ENVIADA_PE", "S"}});
  // Order 2 gets an ERP invoice with its own key and one item.
  NotaComItens(2, Chave(2), 1);
  Convertido(3, 3, itShopee, "SHP3", "shopee", "PROCESSED");
  // Order 3's ERP invoice is stored with an empty key and two items.
  NotaComItens(3, "", 2);  // an ERP invoice without its key yet
  mp->Update("SHP1", [](sim::PedidoEstado& e) { e.nota_aceita = true; });  // "access_key": ""
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);

  for (const char* numero : {"SHP1", "SHP2"}) {
    SCOPED_TRACE(numero);
    // COALESCE shows NULL as "<null>", which separates a NULL key from an empty string. Neither
    // order may end with an empty-string key.
    EXPECT_EQ(Texto("SELECT NF_ENVIADA_PE || '|' || COALESCE(CHAVE_NFE_PE, '<null>') FROM "
                    "E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                    {{":N", numero}}),
              "N|<null>");
  }
  TDataSet itens;
  // Order 1 has no key and order 3's invoice has an empty one. Neither may pick up items through
  // an empty-key match.
  for (int id : {1, 3}) {
    engine->SQLItensEtiqueta(itens, id);
    EXPECT_EQ(itens.RecordCount(), 0) << id;
  }
}

// Each TEST_P of this fixture runs once per zone that the macro instantiates.
class StatusEmFuso : public test::EmFuso<Status> {};
EM_UTC_E_UTC_MENOS_3(StatusEmFuso);

TEST_P(StatusEmFuso, DeadlinesAreStoredAsTheMomentsTheyAre) {
  const QDateTime momento = QDateTime::fromSecsSinceEpoch(1797077400);  // 2026-12-12 12:10 UTC
  SelectProfile(3, itShopee);
  Convertido(1, 3, itShopee, "SHP1", "shopee", "READY_TO_SHIP");
  // ship_by is given as epoch seconds, the same moment as momento.
  mp->Update("SHP1", [&](sim::PedidoEstado& e) { e.ship_by = momento.toSecsSinceEpoch(); });
  Selecionar(3);
  engine->Marketplace().ConsultarStatus(q);

  SelectProfile(2, itMercadoLivre);
  Convertido(2, 2, itMercadoLivre, "2000001", "ml", "paid",
             {{"PRIM_COD_CLASS_DEST_PE", "4400001"}, {"STATUS_ECOMMERCE_PE", "paid"}});
  mp->Update("2000001", [](sim::PedidoEstado& e) {
    e.envio = "4400001";
    // 09:10 at -03:00 is 12:10 UTC, the same moment as momento, written with an offset instead.
    e.expiration_date = "2026-12-12T09:10:00.000-03:00";
  });
  Selecionar(2);
  engine->Marketplace().ConsultarStatus(q);

  for (const char* numero : {"SHP1", "2000001"}) {
    QSqlQuery r = ExecSql(db, "SELECT ENVIAR_ATE_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                          {{":N", numero}});
    ASSERT_TRUE(r.next());
    // Epoch seconds are compared so the check holds whatever zone the test runs in.
    EXPECT_EQ(r.value(0).toDateTime().toSecsSinceEpoch(), momento.toSecsSinceEpoch()) << numero;
  }
}

TEST_F(Status, MercadoLivreOrdersAreRefreshedOneByOne) {
  SelectProfile(2, itMercadoLivre);
  // Without a shipment (as in the demo data), cancelled, and one without a status.
  Convertido(1, 2, itMercadoLivre, "2000001", "ml", "paid");
  Convertido(2, 2, itMercadoLivre, "2000002", "ml", "cancelled",
             {{"PRIM_COD_CLASS_DEST_PE", "4400002"}});
  // The shipment refresh that follows copies the shipment's status: cancelled with its
  // order, and none for the order without one.
  mp->Update("2000002", [](sim::PedidoEstado& e) {
    e.envio = "4400002";
    e.status_envio = "cancelled";
  });
  // Order 2000003 is staged with an empty status, and its shipment also has none. It ends as
  // "invalid" with the invoice flag at "N".
  Convertido(3, 2, itMercadoLivre, "2000003", "ml", "", {{"PRIM_COD_CLASS_DEST_PE", "4400003"}});
  mp->Update("2000003", [](sim::PedidoEstado& e) {
    e.envio = "4400003";
    e.status_envio.clear();
  });
  Selecionar(2);
  engine->Marketplace().ConsultarStatus(q);
  EXPECT_EQ(Entries().filter("Consultar Status|2000001|E|").size(), 1);
  EXPECT_EQ(Coluna("2000002", "STATUS_ECOMMERCE_PE"), "cancelled");
  // The cancelled Mercado Livre order has its sales order cancelled like the Shopee ones.
  EXPECT_EQ(Rastro(*this, "EC000002"), "1|1|0");
  EXPECT_EQ(Coluna("2000003", "STATUS_ECOMMERCE_PE"), "invalid");
  EXPECT_EQ(Coluna("2000003", "NF_ENVIADA_PE"), "N");
}

}  // namespace
