// TikTok Shop orders becoming sales orders: the batch's detail from the
// simulator over HTTPS, one unit per line item, times three hours behind UTC,
// the state's full name turned into its two letters.
#include <gtest/gtest.h>

#include "integration/conversao_gateway.h"
#include "support/fuso_horario.h"
#include "tiktok_pedidos.h"

using namespace norvik;
using sim::TiktokItem;
using sim::TiktokOrder;
using sim::TiktokOrderService;

namespace {

// Demo stock items sold on TikTok Shop by SKU: the black sandal 36 and the black bag.
TiktokItem Sandalia(const std::string& linha = "L1") {
  // The fields, as the expectations below show them: line id (ITEM_ID_PI), an id, the variation
  // code (COD_VARIACAO_PI), the SKU, the original price and the sale price.
  return {linha, "1729582718312380123", "2729382476852921560", "SAND-PRETO-36", "129.90", "119.90"};
}
// The line id is a parameter because one order carries two bag lines, L2 and L3.
TiktokItem Bolsa(const std::string& linha) {
  return {linha, "1729582718312380456", "2729382476852921777", "BOLSA-PRETA", "50", "45.50"};
}

// By default an order holds one sandal line, L1. Every other field keeps TiktokOrder's defaults.
TiktokOrder Pedido(const std::string& id, std::vector<TiktokItem> itens = {Sandalia()}) {
  TiktokOrder o;
  o.id = id;
  o.items = std::move(itens);
  return o;
}

class TiktokConversao : public test::ConversaoGateway {
 protected:
  TiktokConversao() : ConversaoGateway(5) {}
  // The fixture keeps the service so tests can add orders to it after setup, as the failed-detail
  // test does.
  std::shared_ptr<TiktokOrderService> tiktok;

  // The service is built on the simulator's tokens and answers under the given path.
  void Montar(sim::Simulator& s) override {
    tiktok = std::make_shared<TiktokOrderService>(s.Tokens());
    s.AddService("/zivazivu/index.php/", tiktok);
  }
  // When noMarketplace is true, the order is put in the simulator before it is staged, so the next
  // pass's detail request finds it.
  void Estagiar(const TiktokOrder& o, bool noMarketplace = true) {
    if (noMarketplace) tiktok->Put(o);
    ConversaoGateway::Estagiar(o.id);
  }
};

using TiktokConversaoEmFuso = test::EmFuso<TiktokConversao>;
EM_UTC_E_UTC_MENOS_3(TiktokConversaoEmFuso);

}  // namespace

TEST_P(TiktokConversaoEmFuso, ConvertsWithItsExactRowsAndASecondPassAddsNothing) {
  // Noon UTC; two line items of the same SKU are two units.
  TiktokOrder a = Pedido("5770001", {Sandalia("L1"), Bolsa("L2"), Bolsa("L3")});
  a.create_time = 1721995200;   // 2024-07-26 12:00:00 UTC
  a.tts_sla_time = 1722168000;  // 2024-07-28 12:00:00 UTC
  // These become VRDESCTO_PV 5.00 and VRFRETE_PV 12.50 on the sales order.
  a.seller_discount = "5";
  a.shipping_fee = "12.5";
  TiktokOrder b = Pedido("5770002");
  // A masked document is replaced by "TK" plus user_id, as checked below.
  b.cpf = "***.***.***-**";
  b.cpf_name = "B****z";
  b.recipient_name = "Beatriz Conceição";
  b.user_id = "7021436810468230911";
  b.state = "Rio de Janeiro";
  // Without an SLA time, order B's line gets no delivery date, hence "1|0".
  b.tts_sla_time.reset();
  TiktokOrder semDocumento = Pedido("5770003");
  // With an empty document, the order converts by buyer id just like the masked one.
  semDocumento.cpf = "";
  semDocumento.user_id = "7021436810468230555";
  Estagiar(a);
  Estagiar(b);
  Estagiar(semDocumento);
  Passar();

  const QString numA = Resultado("5770001");
  ASSERT_TRUE(numA.startsWith("EC")) << numA.toStdString();
  const QString numB = Resultado("5770002");
  ASSERT_TRUE(numB.startsWith("EC")) << numB.toStdString();
  // Noon UTC, three hours behind, gives 09:00 in both zones the test runs in.
  EXPECT_EQ(Texto("SELECT EMISSAO_PV || '|' || VRDESCTO_PV || '|' || VRFRETE_PV || '|' || "
                  "TPFRETE_PV || '|' || USUARIO_INC_PV || '|' || COALESCE(ID_E_PEDIDO_PV, 0) "
                  "FROM PEDVENDA WHERE NUM_PV = :N",
                  {{":N", numA}}),
            "2024-07-26 09:00:00.0000|5.00|12.50|2|TIKTOK|" + Staged("5770001", "ID_PE"));
  // Both bag lines stay separate lines of quantity 1, each with its own item number.
  EXPECT_EQ(
      Linhas(
          "SELECT I.ITEM_IT, I.PROD_IT, I.PRECO_IT, I.PRECO_BRUTO_IT, I.PRLIQ_IT, "
          "CAST(I.DTENTREGA_IT AS VARCHAR(24)), G.QTPED_IT FROM ITENSPV I JOIN ITENSPVGRADE G ON "
          "G.PEDIDO_IT = I.PEDIDO_IT AND G.ITEM_IT = I.ITEM_IT WHERE I.PEDIDO_IT = :N "
          "ORDER BY I.ITEM_IT",
          {{":N", numA}}),
      (QStringList{"001|1001|129.9|129.9|119.9|2024-07-28 09:00:00.0000|1",
                   "002|2001|50|50|45.5|2024-07-28 09:00:00.0000|1",
                   "003|2001|50|50|45.5|2024-07-28 09:00:00.0000|1"}));
  EXPECT_EQ(Texto("SELECT COUNT(*) || '|' || COUNT(DTENTREGA_IT) FROM ITENSPV "
                  "WHERE PEDIDO_IT = :N",
                  {{":N", numB}}),
            "1|0");
  // The total is the sum of sale prices 119.9 + 45.5 + 45.5 = 210.90, plus shipping 12.50 and
  // minus discount 5.00, which gives 218.40.
  EXPECT_EQ(Texto("SELECT DATA_EMISSAO_PE || '|' || ENVIAR_ATE_PE || '|' || "
                  "VALOR_TOTAL_PEDIDO_PE || '|' || VALOR_RECEBER_PEDIDO_PE || '|' || "
                  "VALOR_DESCTO_PE || '|' || VR_CUSTO_ENTREGA_PE || '|' || STATUS_ECOMMERCE_PE "
                  "|| '|' || PLP_NUMBER_PE || '|' || PRIM_COD_CLASS_DEST_PE || '|' || "
                  "CNPJ_CPF_CLI_PE || '|' || NOME_CLI_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = "
                  "'5770001'"),
            "2024-07-26 09:00:00.0000|2024-07-28 09:00:00.0000|218.40|218.40|5.00|12.50|"
            "AWAITING_SHIPMENT|1153132165770001|TIKTOK|168.995.350-09|Álvaro Mendes");
  EXPECT_EQ(Linhas("SELECT SKU_PI, COD_VARIACAO_PI, ITEM_ID_PI, QTDE_PI, PRECO_PI, "
                   "PRECO_ORIGINAL_PI, STATUS_PI FROM E_PEDIDOS_ITENS I JOIN E_PEDIDOS E ON "
                   "E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = '5770001' ORDER BY "
                   "ITEM_ID_PI"),
            (QStringList{"SAND-PRETO-36|2729382476852921560|L1|1|119.9|129.9|A",
                         "BOLSA-PRETA|2729382476852921777|L2|1|45.5|50|A",
                         "BOLSA-PRETA|2729382476852921777|L3|1|45.5|50|A"}));
  // The payment is stored as PIX with no processor document or transaction id.
  EXPECT_EQ(Linhas("SELECT METODO_PAGAMENTO_IP, COALESCE(DOCUMENTO_PROCESSADOR_IP, ''), "
                   "COALESCE(ID_TRANSACAO_IP, '') FROM E_PEDIDOS_INFO_PAGAMENTO P JOIN "
                   "E_PEDIDOS E ON E.ID_PE = P.ID_E_PEDIDOS_IP WHERE E.NUM_PEDIDO_PE = "
                   "'5770001'"),
            QStringList{"PIX||"});
  // The buyer's address from address_line1..4 and district_info; the state's
  // full name as its two letters.
  EXPECT_EQ(Texto("SELECT C.NOME_CL || '|' || C.RUA_CL || '|' || C.ENDER_NUMERO_CL || '|' || "
                  "C.ENDER_COMPL_CL || '|' || C.BAIRRO_CL || '|' || C.CIDADE_CL || '|' || "
                  "C.UF_CL || '|' || C.CEP_CL || '|' || C.EMAIL_CL || '|' || "
                  "C.USUARIO_CADASTRO_CL FROM E_PEDIDOS E JOIN CLIENTE C ON C.COD_CL = "
                  "E.COD_CLI_PE WHERE E.NUM_PEDIDO_PE = '5770001'"),
            "ÁLVARO MENDES|RUA DAS FLORES|120|APTO 31|CENTRO|CAMPINAS|SP|13010-000|"
            "v2b2V5@chat.seller.tiktok.com|TIKTOK");
  // A masked document becomes "TK" + the buyer id; the customer is filed
  // under its filtered form.
  EXPECT_EQ(Texto("SELECT E.CNPJ_CPF_CLI_PE || '|' || C.CGC_CL || '|' || C.NOME_CL || '|' || "
                  "C.UF_CL FROM E_PEDIDOS E JOIN CLIENTE C ON C.COD_CL = E.COD_CLI_PE WHERE "
                  "E.NUM_PEDIDO_PE = '5770002'"),
            "TK7021436810468230911|7021436810468230911|BEATRIZ CONCEIÇÃO|RJ");
  // So does a buyer without a document: the order is converted, not left pending.
  EXPECT_EQ(Texto("SELECT E.CNPJ_CPF_CLI_PE || '|' || C.CGC_CL FROM E_PEDIDOS E JOIN CLIENTE C "
                  "ON C.COD_CL = E.COD_CLI_PE WHERE E.NUM_PEDIDO_PE = '5770003'"),
            "TK7021436810468230555|7021436810468230555");
  EXPECT_EQ(PedidosVenda("5770003"), 1);
  // All three staged orders are read in a single detail request.
  EXPECT_EQ(Pedidos(TiktokOrderService::kDetail), 1u);

  const int pedidosAntes = Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  const int clientesAntes = Inteiro("SELECT COUNT(*) FROM CLIENTE");
  // A second pass adds no sales order or customer and makes no new detail request.
  Passar();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidosAntes);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientesAntes);
  EXPECT_EQ(Pedidos(TiktokOrderService::kDetail), 1u);
  EXPECT_EQ(PedidosVenda("5770001"), 1);
}

TEST_F(TiktokConversao, OneBatchSettlesEachOrderByItsOwnState) {
  struct Caso {
    std::string numero;
    // A case without an order is staged but never put in the simulator, so the detail reply leaves
    // it out.
    std::optional<TiktokOrder> pedido;  // none: the marketplace leaves it out
    QString resultado;                  // "EC" for a new sales order
    QString status;                     // STATUS_ECOMMERCE_PE afterwards
  };
  TiktokOrder naoPago = Pedido("U1");
  naoPago.status = "UNPAID";
  TiktokOrder cancelado = Pedido("C1");
  cancelado.status = "CANCELLED";
  cancelado.cancel_reason = "Pricing error";
  TiktokOrder skuDesconhecido =
      Pedido("K1", {Sandalia(), {"L9", "9", "9", "NAO-EXISTE", "10", "10"}});
  const Caso casos[] = {
      {"U1", naoPago, "aberto", "UNPAID"},
      {"C1", cancelado, "CANCELAD", "CANCELLED"},
      {"K1", skuDesconhecido, "SKUINV", "AWAITING_SHIPMENT"},
      {"X1", std::nullopt, "aberto", "null"},
      {"OK", Pedido("OK"), "EC", "AWAITING_SHIPMENT"},
  };
  for (const Caso& c : casos) {
    if (c.pedido)
      Estagiar(*c.pedido);
    else
      ConversaoGateway::Estagiar(c.numero);
  }
  Passar();
  // One detail request serves all five staged orders.
  EXPECT_EQ(Pedidos(TiktokOrderService::kDetail), 1u);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const QString resultado = Resultado(c.numero);
    // A new sales order's number isn't fixed, so only its "EC" prefix is checked.
    if (c.resultado == "EC")
      EXPECT_TRUE(resultado.startsWith("EC")) << resultado.toStdString();
    else
      EXPECT_EQ(resultado, c.resultado);
    EXPECT_EQ(PedidosVenda(c.numero), c.resultado == "EC" ? 1 : 0);
    // COALESCE shows a NULL status as "null", which is how X1 is told apart from an empty status.
    EXPECT_EQ(Staged(c.numero, "COALESCE(STATUS_ECOMMERCE_PE, 'null')"), c.status);
  }
  EXPECT_EQ(Staged("C1", "MOTIVO_CANCELAMENTO_PE"), "Pricing error");
  // ORDER BY STATUS_PI lists the active sandal line before the unknown SKU's line, which is marked
  // "I".
  EXPECT_EQ(Linhas("SELECT SKU_PI, SITUACAO_PI, STATUS_PI FROM E_PEDIDOS_ITENS I JOIN "
                   "E_PEDIDOS E ON E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = 'K1' "
                   "ORDER BY STATUS_PI"),
            (QStringList{"SAND-PRETO-36||A", "NAO-EXISTE|SKU INVALIDO|I"}));
  const QStringList entradas = Entradas();
  for (const QString& esperada :
       {QString("U1|E|Pedido sem pagamento"), QString("C1|E|Pedido Cancelado: Pricing error")})
    EXPECT_TRUE(entradas.contains(esperada)) << esperada.toStdString();
}

TEST_F(TiktokConversao, AFailedDetailKeepsTheBatchPendingUntilItCanBeRead) {
  // The order is staged but never put in the simulator, so the detail reply reports that it does
  // not exist.
  ConversaoGateway::Estagiar("N1");
  Passar();
  EXPECT_EQ(Resultado("N1"), "aberto");
  EXPECT_TRUE(Entradas().contains("|E|Erro ao importar o pedido. order not exist"))
      << Entradas().join('\n').toStdString();

  // Once the simulator has the order, the next pass converts it exactly once.
  tiktok->Put(Pedido("N1"));
  Passar();
  EXPECT_TRUE(Resultado("N1").startsWith("EC"));
  EXPECT_EQ(PedidosVenda("N1"), 1);
}
