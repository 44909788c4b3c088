// Shopee orders becoming sales orders: GravarPedidosECommerce on the demo
// database against the simulator's order and payment details over HTTPS.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <map>
#include <regex>

#include "config/firebird.h"
#include "integration/conversao_gateway.h"
#include "log/notificacoes.h"
#include "shopee_pedidos.h"
#include "support/fuso_horario.h"

using namespace norvik;
using sim::ShopeeItem;
using sim::ShopeeOrder;
using sim::ShopeeOrderService;

namespace {

// Two demo listings of the Shopee profile: a black sandal 36 and the black bag.
ShopeeItem Sandalia(double original = 100, double pago = 90, int qtde = 1) {
  return {8101, "SAND-PRETO", "180000000036", "SAND-PRETO-36", qtde, original, pago};
}
ShopeeItem Bolsa(double original = 50, double pago = 50) {
  return {8102, "BOLSA", "190000000001", "BOLSA-PRETA", 1, original, pago};
}

ShopeeOrder Pedido(const std::string& numero, std::vector<ShopeeItem> itens = {Sandalia()}) {
  ShopeeOrder o;
  o.order_sn = numero;
  o.items = std::move(itens);
  return o;
}

class ShopeeConversao : public test::ConversaoGateway {
 protected:
  ShopeeConversao() : ConversaoGateway(3) {}
  std::shared_ptr<ShopeeOrderService> shopee;

  void Montar(sim::Simulator& s) override {
    shopee = std::make_shared<ShopeeOrderService>(s.Tokens());
    s.AddService("/zivazivu/index.php/", shopee);
  }
  // The order on the simulator and staged, as the listing leaves it.
  void Estagiar(const ShopeeOrder& o, bool noMarketplace = true) {
    if (noMarketplace) shopee->Put(o);
    ConversaoGateway::Estagiar(o.order_sn);
  }
};

using ShopeeConversaoEmFuso = test::EmFuso<ShopeeConversao>;
EM_UTC_E_UTC_MENOS_3(ShopeeConversaoEmFuso);

}  // namespace

TEST_P(ShopeeConversaoEmFuso, ConvertsWithTotalsThatReconcileAndASecondPassAddsNothing) {
  ShopeeOrder a = Pedido("2407A", {Sandalia(100, 90), Bolsa(50, 50)});
  a.voucher_from_seller = 5;
  a.shipping_fee = 12.5;
  ShopeeOrder b = Pedido("2407B");
  b.buyer_cpf = "***.***.***-**";
  b.buyer_user_id = 12345;
  b.buyer_name = "B****a";
  Estagiar(a);
  Estagiar(b);
  Passar();

  const QString numA = Resultado("2407A");
  ASSERT_TRUE(numA.startsWith("EC")) << numA.toStdString();
  EXPECT_TRUE(Resultado("2407B").startsWith("EC"));
  // Discount: the seller's voucher 5 plus the items' 10; freight as paid;
  // the emission is the marketplace's UTC time.
  EXPECT_EQ(Texto("SELECT VRDESCTO_PV || '|' || VRFRETE_PV || '|' || USUARIO_INC_PV || '|' || "
                  "EMISSAO_PV FROM PEDVENDA WHERE NUM_PV = :N",
                  {{":N", numA}}),
            "15.00|12.50|SHOPEE|2024-07-25 14:02:11.0000");
  EXPECT_EQ(Texto("SELECT SUM(I.PRLIQ_IT) || '|' || SUM(G.QTPED_IT) FROM ITENSPV I JOIN "
                  "ITENSPVGRADE G ON G.PEDIDO_IT = I.PEDIDO_IT AND G.ITEM_IT = I.ITEM_IT "
                  "WHERE I.PEDIDO_IT = :N",
                  {{":N", numA}}),
            "140.00|2.0000");
  // The staged row reconciles with the payment detail.
  EXPECT_EQ(Texto("SELECT VALOR_TOTAL_PEDIDO_PE || '|' || VALOR_DESCTO_PE || '|' || "
                  "VR_CUSTO_ENTREGA_PE || '|' || STATUS_ECOMMERCE_PE || '|' || NOME_CLI_PE || "
                  "'|' || CNPJ_CPF_CLI_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = '2407A'"),
            "147.50|5.00|12.50|READY_TO_SHIP|Álvaro Mendes|529.982.247-25");
  EXPECT_EQ(Linhas("SELECT SKU_PI, QTDE_PI, PRECO_PI, PRECO_ORIGINAL_PI, STATUS_PI FROM "
                   "E_PEDIDOS_ITENS I JOIN E_PEDIDOS E ON E.ID_PE = I.ID_PEDIDOS_PI WHERE "
                   "E.NUM_PEDIDO_PE = '2407A' ORDER BY SKU_PI"),
            (QStringList{"BOLSA-PRETA|1|50|50|A", "SAND-PRETO-36|1|90|100|A"}));
  // A masked buyer is registered under "SH" + the buyer id.
  EXPECT_EQ(Texto("SELECT E.CNPJ_CPF_CLI_PE || '|' || C.CGC_CL FROM E_PEDIDOS E JOIN CLIENTE "
                  "C ON C.COD_CL = E.COD_CLI_PE WHERE E.NUM_PEDIDO_PE = '2407B'"),
            "SH12345|SH12345");
  EXPECT_EQ(Pedidos(ShopeeOrderService::kDetail), 1u);
  EXPECT_EQ(Pedidos(ShopeeOrderService::kPayment), 2u);

  const QString pedidosAntes = Texto("SELECT COUNT(*) FROM PEDVENDA");
  Passar();
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM PEDVENDA"), pedidosAntes);
  EXPECT_EQ(Pedidos(ShopeeOrderService::kDetail), 1u);
  EXPECT_EQ(PedidosVenda("2407A"), 1);
}

TEST_F(ShopeeConversao, OneBatchSettlesEachOrderByItsOwnState) {
  struct Caso {
    std::string numero;
    ShopeeOrder pedido;
    QString resultado;  // "EC" for a new sales order
    QString status;     // STATUS_ECOMMERCE_PE afterwards
  };
  ShopeeOrder naoPago = Pedido("U1");
  naoPago.status = "UNPAID";
  ShopeeOrder cancelado = Pedido("C1");
  cancelado.status = "CANCELLED";
  cancelado.cancel_reason = "BUYER_CANCELLED";
  ShopeeOrder skuDesconhecido = Pedido("K1", {Sandalia(), {9, "X", "", "NAO-EXISTE", 1, 10, 10}});
  ShopeeOrder full = Pedido("F1");
  full.fulfilled_by_shopee = true;
  ShopeeOrder fullCancelado = Pedido("F2");
  fullCancelado.fulfilled_by_shopee = true;
  fullCancelado.status = "CANCELLED";
  fullCancelado.cancel_reason = "OUT_OF_STOCK";
  ShopeeOrder malformado = Pedido("M1");
  malformado.malformed = true;
  // The buyer document null, as in the marketplace's own published sample.
  ShopeeOrder semCpf = Pedido("N1");
  semCpf.buyer_cpf.reset();
  semCpf.buyer_user_id = 88231;
  const Caso casos[] = {
      {"U1", naoPago, "aberto", "UNPAID"},
      {"C1", cancelado, "CANCELAD", "CANCELLED"},
      {"K1", skuDesconhecido, "SKUINV", "READY_TO_SHIP"},
      {"F1", full, "EC", "FULL"},
      {"F2", fullCancelado, "CANCELAD", "CANCELLED"},
      {"M1", malformado, "aberto", "null"},
      {"N1", semCpf, "EC", "READY_TO_SHIP"},
      {"OK", Pedido("OK"), "EC", "READY_TO_SHIP"},
  };
  for (const Caso& c : casos) Estagiar(c.pedido);
  Passar();

  EXPECT_EQ(Pedidos(ShopeeOrderService::kDetail), 1u);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const QString resultado = Resultado(c.numero);
    if (c.resultado == "EC")
      EXPECT_TRUE(resultado.startsWith("EC")) << resultado.toStdString();
    else
      EXPECT_EQ(resultado, c.resultado);
    EXPECT_EQ(PedidosVenda(c.numero), c.resultado == "EC" ? 1 : 0);
    EXPECT_EQ(Texto("SELECT COALESCE(STATUS_ECOMMERCE_PE, 'null') FROM E_PEDIDOS WHERE "
                    "NUM_PEDIDO_PE = :N",
                    {{":N", QString::fromStdString(c.numero)}}),
              c.status);
  }
  EXPECT_EQ(Texto("SELECT MOTIVO_CANCELAMENTO_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = 'F2'"),
            "OUT_OF_STOCK");
  // Without a document the buyer is filed under "SH" + the buyer id.
  EXPECT_EQ(Texto("SELECT E.CNPJ_CPF_CLI_PE || '|' || C.CGC_CL FROM E_PEDIDOS E JOIN CLIENTE C "
                  "ON C.COD_CL = E.COD_CLI_PE WHERE E.NUM_PEDIDO_PE = 'N1'"),
            "SH88231|SH88231");
  // The item whose SKU no stock item has is staged as invalid.
  EXPECT_EQ(Linhas("SELECT SKU_PI, SITUACAO_PI, STATUS_PI FROM E_PEDIDOS_ITENS I JOIN "
                   "E_PEDIDOS E ON E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = 'K1'"),
            QStringList{"NAO-EXISTE|SKU INVALIDO|I"});
  const QStringList entradas = Entradas();
  for (const QString& esperada :
       {QString("U1|E|Pedido sem pagamento"), QString("C1|E|Pedido Cancelado: BUYER_CANCELLED"),
        QString("F1|I|Pedido 'Fulfilled by Shopee'.")})
    EXPECT_TRUE(entradas.contains(esperada)) << esperada.toStdString();
  EXPECT_TRUE(entradas.filter("M1|E|Ocorreu um erro ao buscar os dados do pedido. ").size() == 1)
      << entradas.join('\n').toStdString();
}

// A row of an order that another connection of the ERP holds (a screen left
// open) holds back that order only, for [BD] LIMITE_BLOQUEIO seconds: it is
// logged, marked with nothing and tried again in the next pass, and the
// order behind it converts meanwhile.
TEST_F(ShopeeConversao, AnOrderWhoseRowAnErpUserHoldsWaitsAndTheNextConverts) {
  Configurar("[BD]\nLIMITE_BLOQUEIO=1\n");
  ReabrirFirebird(db_.connectionName());  // the limit in force on the engine's connection
  Estagiar(Pedido("L1"));
  Estagiar(Pedido("L2", {Bolsa()}));
  QSqlDatabase usuario = test::OpenEmbedded("usuario-erp", db_.databaseName());
  ASSERT_TRUE(usuario.transaction());
  ExecSql(usuario, "UPDATE E_PEDIDOS SET NUM_PEDIDO_PE = NUM_PEDIDO_PE WHERE NUM_PEDIDO_PE = 'L1'");
  Passar();
  EXPECT_EQ(Resultado("L1"), "aberto");
  EXPECT_EQ(PedidosVenda("L1"), 0);
  EsperarResultado("L2", "EC");
  EXPECT_EQ(Entradas().filter(QRegularExpression("^L1\\|E\\|.*Registro em uso por outra conexão "
                                                  "do ERP: a espera passou de 1 s")).size(),
            1)
      << Entradas().join('\n').toStdString();

  usuario.rollback();
  usuario = {};
  CloseConnection("usuario-erp");
  Passar();
  EsperarResultado("L1", "EC");
  EXPECT_EQ(PedidosVenda("L1"), 1);
}

TEST_F(ShopeeConversao, AnOrderTheMarketplaceDoesNotKnowIsCancelledAlone) {
  Estagiar(Pedido("K1"));
  Estagiar(Pedido("X9"), false);
  Estagiar(Pedido("K2"));
  Passar();
  EXPECT_TRUE(Resultado("K1").startsWith("EC"));
  EXPECT_TRUE(Resultado("K2").startsWith("EC"));
  EXPECT_EQ(Resultado("X9"), "CANCELAD");
  EXPECT_TRUE(Texto("SELECT MOTIVO_CANCELAMENTO_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = 'X9'")
                  .contains("the order is not found"));
  // The batch, then each of its orders on its own.
  EXPECT_EQ(Pedidos(ShopeeOrderService::kDetail), 4u);
}

TEST_F(ShopeeConversao, AnUnpaidOrderIsConvertedOnceItIsPaid) {
  ShopeeOrder o = Pedido("P1");
  o.status = "UNPAID";
  Estagiar(o);
  Passar();
  EXPECT_EQ(Resultado("P1"), "aberto");
  EXPECT_EQ(PedidosVenda("P1"), 0);
  shopee->SetStatus("P1", "READY_TO_SHIP");
  Passar();
  EXPECT_TRUE(Resultado("P1").startsWith("EC"));
  EXPECT_EQ(PedidosVenda("P1"), 1);
}

// The pending orders are read 30 at a time, each once a pass: an order left
// pending (unpaid) is not read again, and the orders after it get their
// turn. The pass raises no notification of its own: the order worker's
// totals raise one per pass.
TEST_F(ShopeeConversao, PendingOrdersAreReadThirtyAtATimeAndEachOnceAPass) {
  for (int i = 0; i < 61; ++i) {
    ShopeeOrder o = Pedido("N" + std::to_string(i), {Bolsa()});
    if (i == 0 || i == 30) o.status = "UNPAID";
    Estagiar(o);
  }
  TFilaNotificacao fila;
  SetFilaNotificacao(&fila);
  Passar();
  test::DrainMainThread();
  EXPECT_TRUE(fila.Vazia());
  SetFilaNotificacao(nullptr);
  const auto detalhes = simulator->RequestsTo(ShopeeOrderService::kDetail);
  ASSERT_EQ(detalhes.size(), 3u);
  std::map<std::string, int> lidos;
  std::vector<size_t> porLote;
  for (const auto& d : detalhes) {
    static const std::regex kNumero("N[0-9]+");
    porLote.push_back(0);
    for (auto it = std::sregex_iterator(d.body.begin(), d.body.end(), kNumero);
         it != std::sregex_iterator(); ++it, ++porLote.back())
      ++lidos[it->str()];
  }
  EXPECT_EQ(porLote, (std::vector<size_t>{30, 30, 1}));
  EXPECT_EQ(lidos.size(), 61u);
  for (const auto& [numero, vezes] : lidos) EXPECT_EQ(vezes, 1) << numero;
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM E_PEDIDOS WHERE NUM_PEDVENDA_PE STARTING WITH 'EC' AND " +
                  kForaDaDemo),
            "59");
  EXPECT_EQ(Resultado("N0"), "aberto");
  EXPECT_EQ(Resultado("N30"), "aberto");
  EXPECT_TRUE(pedidos.IsEmpty());  // nothing of the backlog is held after the pass
}

TEST_F(ShopeeConversao, InAUnifiedStockGroupTheBatchPublishesTheStockOfWhatItSold) {
  ExecSql(db_,
          "UPDATE OR INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
          "'ESTOQUE_UNIFICADO', 'S') MATCHING (GRUPO_PA, PARAM_PA)");
  // Only the Shopee profile stays in the group, so only its listings publish.
  ExecSql(db_, "UPDATE E_PERFIL_INTEGRACAO SET STATUS_PI = 'I' WHERE ID_PI <> 3");
  engine->SetPerfilIntegracao(3);
  ASSERT_TRUE(engine->GetPerfilValido());
  ASSERT_TRUE(engine->EstoqueUnificado());

  Estagiar(Pedido("2407U"));
  Passar();
  ASSERT_TRUE(Resultado("2407U").startsWith("EC"));
  // One stock update, for the listing of the sandal sold, logged under the batch's pass.
  const auto envios = simulator->RequestsTo("/zivazivu/index.php/produto/atualizar_estoque");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_NE(envios[0].body.find("180000000036"), std::string::npos) << envios[0].body;
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM LOG_ATUALIZ_ESTOQUE_MP WHERE FUNCAO_CHAMADA_LE = "
                  "'GRAVAR_PEDIDOS_SHOPEE'"),
            "1");
}
