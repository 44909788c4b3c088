// Shein orders becoming sales orders: the batch's detail and each order's
// buyer address from the simulator over HTTPS; a cancelled order ends as
// "CANCELADO"; an address that cannot be read keeps the order pending.
#include <gtest/gtest.h>

#include "integration/conversao_gateway.h"
#include "shein_pedidos.h"
#include "support/fuso_horario.h"

using namespace norvik;
using sim::SheinItem;
using sim::SheinOrder;
using sim::SheinOrderService;

namespace {

// The second field ends up in ITEM_ID_PI and the third in COD_VARIACAO_PI; the ERP product comes
// from the SKU, 1001 here and 2001 for BOLSA-PRETA.
SheinItem Sandalia() {
  return {"sz1", "1001", "I5f0k2m9p1", "SAND-PRETO-36", 119.9};
}
SheinItem Bolsa() {
  return {"sz2", "1002", "I5f0k2m9q4", "BOLSA-PRETA", 89.5};
}

// An order with one sandal unless items are given; every other field keeps SheinOrder's defaults.
SheinOrder Pedido(const std::string& numero, std::vector<SheinItem> itens = {Sandalia()}) {
  SheinOrder o;
  o.orderNo = numero;
  o.items = std::move(itens);
  return o;
}

// A wall-clock time in the local zone, as the database returns it.
QString Local(const char* iso) {
  // Turns the instant into local time and adds the four fraction digits that the database's text
  // shows, so expectations hold whatever zone the test runs in.
  return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate)
             .toLocalTime()
             .toString("yyyy-MM-dd HH:mm:ss") +
         ".0000";
}

// Conversion fixture bound to profile 4, with a Shein order service mounted on the simulator.
class SheinConversao : public test::ConversaoGateway {
 protected:
  SheinConversao() : ConversaoGateway(4) {}
  std::shared_ptr<SheinOrderService> shein;

  // Mounted under the gateway prefix, so both detail and address requests reach this service.
  void Montar(sim::Simulator& s) override {
    shein = std::make_shared<SheinOrderService>(s.Tokens());
    s.AddService("/zivazivu/index.php/", shein);
  }
  // Puts the order in the simulator and stages its number for the pass; staging alone, as X1 does
  // below, leaves the marketplace without it.
  void Estagiar(const SheinOrder& o) {
    shein->Put(o);
    ConversaoGateway::Estagiar(o.orderNo);
  }
};

using SheinConversaoEmFuso = test::EmFuso<SheinConversao>;
EM_UTC_E_UTC_MENOS_3(SheinConversaoEmFuso);

}  // namespace

TEST_P(SheinConversaoEmFuso, ConvertsWithItsExactRowsAndASecondPassAddsNothing) {
  // Two goods of the same SKU are two units; the time carries its zone.
  SheinOrder a = Pedido("GSH'01", {Sandalia(), Bolsa(), Bolsa()});
  // 09:41:07 at -03:00 is 12:41:07 UTC, the emission expected below; the delivery date is three
  // days later.
  a.orderTime = "2024-07-26T09:41:07-03:00";
  Estagiar(a);
  Passar();

  // The apostrophe in the order number survives the conversion; the test's own SQL doubles it as
  // 'GSH''01'.
  const QString num = Resultado("GSH'01");
  ASSERT_TRUE(num.startsWith("EC")) << num.toStdString();
  const QString emissao = Local("2024-07-26T12:41:07Z");
  const QString entrega = Local("2024-07-29T12:41:07Z");
  // No discount or freight, freight type 2, and SHEIN as the user who created it.
  EXPECT_EQ(Texto("SELECT EMISSAO_PV || '|' || VRDESCTO_PV || '|' || VRFRETE_PV || '|' || "
                  "TPFRETE_PV || '|' || USUARIO_INC_PV FROM PEDVENDA WHERE NUM_PV = :N",
                  {{":N", num}}),
            emissao + "|0.00|0.00|2|SHEIN");
  // One sales item per unit: the two bags become items 002 and 003 with quantity 1 each.
  EXPECT_EQ(
      Linhas("SELECT I.ITEM_IT, I.PROD_IT, I.PRECO_IT, I.PRLIQ_IT, "
             "CAST(I.DTENTREGA_IT AS VARCHAR(24)), "
             "G.QTPED_IT FROM ITENSPV I JOIN ITENSPVGRADE G ON G.PEDIDO_IT = I.PEDIDO_IT "
             "AND G.ITEM_IT = I.ITEM_IT WHERE I.PEDIDO_IT = :N ORDER BY I.ITEM_IT",
             {{":N", num}}),
      (QStringList{"001|1001|119.9|119.9|" + entrega + "|1", "002|2001|89.5|89.5|" + entrega + "|1",
                   "003|2001|89.5|89.5|" + entrega + "|1"}));
  // Total 119.9 + 89.5 + 89.5 = 298.90, all of it receivable, with no delivery cost.
  EXPECT_EQ(Texto("SELECT DATA_EMISSAO_PE || '|' || ENVIAR_ATE_PE || '|' || "
                  "VALOR_TOTAL_PEDIDO_PE || '|' || VALOR_RECEBER_PEDIDO_PE || '|' || "
                  "VR_CUSTO_ENTREGA_PE || '|' || STATUS_ECOMMERCE_PE || '|' || "
                  "CNPJ_CPF_CLI_PE || '|' || NOME_CLI_PE FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = "
                  "'GSH''01'"),
            emissao + "|" + entrega + "|298.90|298.90|0.00|2|39053344705|Carla Nogueira");
  EXPECT_EQ(Linhas("SELECT SKU_PI, COD_VARIACAO_PI, ITEM_ID_PI, QTDE_PI, PRECO_PI, "
                   "PRECO_ORIGINAL_PI, STATUS_PI FROM E_PEDIDOS_ITENS I JOIN E_PEDIDOS E ON "
                   "E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = 'GSH''01' ORDER BY ID_PI"),
            (QStringList{"SAND-PRETO-36|I5f0k2m9p1|1001|1|119.9|119.9|A",
                         "BOLSA-PRETA|I5f0k2m9q4|1002|1|89.5|89.5|A",
                         "BOLSA-PRETA|I5f0k2m9q4|1002|1|89.5|89.5|A"}));
  EXPECT_EQ(Linhas("SELECT METODO_PAGAMENTO_IP, DOCUMENTO_PROCESSADOR_IP FROM "
                   "E_PEDIDOS_INFO_PAGAMENTO P JOIN E_PEDIDOS E ON E.ID_PE = P.ID_E_PEDIDOS_IP "
                   "WHERE E.NUM_PEDIDO_PE = 'GSH''01'"),
            QStringList{"PIX|18.236.120/0001-58"});
  // The buyer of "pedido/endereco": the dashed postal code as its digits,
  // the street number "*", the state's two letters.
  EXPECT_EQ(Texto("SELECT C.NOME_CL || '|' || C.CGC_CL || '|' || C.RUA_CL || '|' || "
                  "C.ENDER_NUMERO_CL || '|' || C.ENDER_COMPL_CL || '|' || C.BAIRRO_CL || '|' || "
                  "C.CIDADE_CL || '|' || C.UF_CL || '|' || C.CEP_CL || '|' || "
                  "C.USUARIO_CADASTRO_CL FROM E_PEDIDOS E JOIN CLIENTE C ON C.COD_CL = "
                  "E.COD_CLI_PE WHERE E.NUM_PEDIDO_PE = 'GSH''01'"),
            "CARLA NOGUEIRA|39053344705|AVENIDA BRASIL|*|CASA 2|CENTRO|CAMPINAS|SP|13010000|"
            "SHEIN");
  // One detail request for the batch and one address request for the order.
  EXPECT_EQ(Pedidos(SheinOrderService::kDetail), 1u);
  EXPECT_EQ(Pedidos(SheinOrderService::kAddress), 1u);

  const int pedidosAntes = Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  const int clientesAntes = Inteiro("SELECT COUNT(*) FROM CLIENTE");
  // A second pass finds the order converted: no new sales order, no new customer and no second
  // detail request.
  Passar();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidosAntes);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientesAntes);
  EXPECT_EQ(Pedidos(SheinOrderService::kDetail), 1u);
  EXPECT_EQ(PedidosVenda("GSH'01"), 1);
}

TEST_F(SheinConversao, OneBatchSettlesEachOrderByItsOwnState) {
  struct Caso {
    std::string numero;
    QString resultado;  // "EC" for a new sales order
    bool endereco;      // whether its buyer address was asked
  };
  SheinOrder cancelado = Pedido("C1");
  cancelado.status = SheinOrderService::kCancelled;
  cancelado.cancel_reason = "Cliente desistiu";
  // Cancelled with an item no stock item has: cancelled is its end.
  SheinOrder canceladoSkuDesconhecido = Pedido("C2", {{"sz9", "9", "9", "NAO-EXISTE", 10}});
  canceladoSkuDesconhecido.status = SheinOrderService::kCancelled;
  SheinOrder semEndereco = Pedido("A1");
  semEndereco.address_fails = true;
  Estagiar(cancelado);
  Estagiar(canceladoSkuDesconhecido);
  Estagiar(semEndereco);
  Estagiar(Pedido("K1", {Sandalia(), {"sz9", "9", "9", "NAO-EXISTE", 10}}));
  ConversaoGateway::Estagiar("X1");  // the marketplace leaves it out
  Estagiar(Pedido("OK"));
  // "CANCELAD" for cancelled orders whatever their items, "aberto" while pending, "SKUINV" for an
  // unknown SKU; only orders that get as far as conversion ask for an address.
  const Caso casos[] = {
      {"C1", "CANCELAD", false}, {"C2", "CANCELAD", false}, {"A1", "aberto", true},
      {"K1", "SKUINV", false},   {"X1", "aberto", false},   {"OK", "EC", true},
  };
  const int clientes = Inteiro("SELECT COUNT(*) FROM CLIENTE");
  Passar();

  const auto enderecos = simulator->RequestsTo(SheinOrderService::kAddress);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    const QString resultado = Resultado(c.numero);
    if (c.resultado == "EC")
      EXPECT_TRUE(resultado.startsWith("EC")) << resultado.toStdString();
    else
      EXPECT_EQ(resultado, c.resultado);
    EXPECT_EQ(PedidosVenda(c.numero), c.resultado == "EC" ? 1 : 0);
    // An address request is matched to its order by the quoted order number in the body.
    const bool perguntado = std::any_of(enderecos.begin(), enderecos.end(), [&](const auto& r) {
      return r.body.find("\"" + c.numero + "\"") != std::string::npos;
    });
    EXPECT_EQ(perguntado, c.endereco);
  }
  // Only the converted order registered a customer.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientes + 1);
  // The cancel reason is stored with ecommerce status 7.
  EXPECT_EQ(Staged("C1", "MOTIVO_CANCELAMENTO_PE || '|' || STATUS_ECOMMERCE_PE"),
            "Cliente desistiu|7");
  // The unknown SKU's item is marked SKU INVALIDO and inactive, while the known one stays A.
  EXPECT_EQ(Linhas("SELECT SKU_PI, SITUACAO_PI, STATUS_PI FROM E_PEDIDOS_ITENS I JOIN "
                   "E_PEDIDOS E ON E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = 'K1' "
                   "ORDER BY STATUS_PI"),
            (QStringList{"SAND-PRETO-36||A", "NAO-EXISTE|SKU INVALIDO|I"}));
  const QStringList entradas = Entradas();
  for (const QString& esperada :
       {QString("C1|E|Pedido Cancelado: Cliente desistiu"),
        QString("A1|E|Erro ao importar o pedido. Não foi possível buscar os dados do cliente: "
                "system busy, please try again later")})
    EXPECT_TRUE(entradas.contains(esperada)) << esperada.toStdString();
  // No entry reports a failed insert for any of the orders in the batch.
  EXPECT_TRUE(entradas.filter("Ocorreu um erro ao inserir").isEmpty())
      << entradas.join('\n').toStdString();
}

TEST_F(SheinConversao, AnOrderWhoseAddressFailedIsConvertedOnceItCanBeRead) {
  SheinOrder o = Pedido("A2");
  o.address_fails = true;
  Estagiar(o);
  Passar();
  EXPECT_EQ(Resultado("A2"), "aberto");
  // No customer is linked while the address fails.
  EXPECT_EQ(Staged("A2", "COALESCE(COD_CLI_PE, 0)"), "0");

  // Once the address reads, the next pass converts the order and logs its new number.
  shein->SetAddressFails("A2", false);
  Passar();
  EXPECT_TRUE(Resultado("A2").startsWith("EC"));
  EXPECT_EQ(PedidosVenda("A2"), 1);
  EXPECT_TRUE(Entradas().contains("A2|I|Pedido importado com sucesso: " + Resultado("A2")));
}

TEST_F(SheinConversao, AnOrderCancelledAfterAFailedPassEndsCancelled) {
  SheinOrder o = Pedido("C2");
  o.address_fails = true;
  Estagiar(o);
  Passar();
  ASSERT_EQ(Resultado("C2"), "aberto");
  // Cancelling at the marketplace between passes turns the pending order into a cancellation with
  // no sales order.
  shein->Cancel("C2", "Fora de estoque");
  Passar();
  EXPECT_EQ(Resultado("C2"), "CANCELAD");
  EXPECT_EQ(PedidosVenda("C2"), 0);
  EXPECT_EQ(Staged("C2", "MOTIVO_CANCELAMENTO_PE"), "Fora de estoque");
}

TEST_F(SheinConversao, TheFreightTypeIsAlways2WhateverTheProfileSays) {
  ExecSql(db_, "UPDATE E_PERFIL_INTEGRACAO SET TIPO_FRETE_PADRAO_PI = 3 WHERE ID_PI = 4");
  // Perfil(4) runs after the update, so the changed default of 3 is in effect, yet the order gets
  // 2.
  Perfil(4);
  Estagiar(Pedido("GSHF1"));
  Passar();
  EXPECT_EQ(Texto("SELECT TPFRETE_PV FROM PEDVENDA WHERE NUMPEDCLI_PV = 'GSHF1'"), "2");
}

TEST_F(SheinConversao, TheTextLogListsTheStepsOfEachConversion) {
  // A header without lines an earlier run of this monitor left for the order.
  ExecSql(db_,
          "INSERT INTO PEDVENDA (NUM_PV, CODCLI_PV, NUMPEDCLI_PV, ID_PERFIL_INTEGRACAO_PV) VALUES "
          "('EC000777', 2, 'GSHL1', 4)");
  Estagiar(Pedido("GSHL1"));
  Passar();
  const QString num = Resultado("GSHL1");
  ASSERT_TRUE(num.startsWith("EC")) << num.toStdString();
  EXPECT_TRUE(LogEmOrdem({"Start Transaction", "VerificaDuplicidade", "Pedido duplicado: EC000777",
                          "Pedido Incompleto", "Inserindo Pedido:" + num, "Insert pedido", "Commit",
                          "Pedido importado com sucesso."}))
      << LinhasLog().join('\n').toStdString();
  EXPECT_EQ(PedidosVenda("GSHL1"), 1);

  // A failure while writing rolls back and says so.
  ExecSql(db_, "CREATE EXCEPTION E_FALHA_TESTE 'falha simulada'");
  // A trigger that raises on every ITENSPV insert makes the write fail after the header insert.
  ExecSql(db_,
          "CREATE TRIGGER T_FALHA_TESTE FOR ITENSPV BEFORE INSERT AS BEGIN EXCEPTION "
          "E_FALHA_TESTE; END");
  Estagiar(Pedido("GSHL2"));
  // Log size before the pass, so the expected steps are looked for only among the new lines.
  const qsizetype antes = LinhasLog().size();
  Passar();
  // The rollback leaves the order pending.
  EXPECT_EQ(Resultado("GSHL2"), "aberto");
  EXPECT_TRUE(LogEmOrdem(
      {"Start Transaction", "VerificaDuplicidade", "Insert pedido", "RollBack Inserir Pedido"},
      antes))
      << LinhasLog().join('\n').toStdString();
}
