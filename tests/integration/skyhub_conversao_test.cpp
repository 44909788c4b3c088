// SkyHub orders becoming sales orders: the demo's queue staged by the import,
// or staged documents of a case, converted by GravarPedidosECommerce from the
// document each staged row keeps.
#include "integration/conversao_demo.h"
#include "support/fuso_horario.h"

using namespace norvik;

namespace {

const QString kJoana = QStringLiteral("Lojas-1721930011845");      // a known customer
const QString kFerragens = QStringLiteral("Lojas-1721930457210");  // a new one
const QString kColunasCliente = QStringLiteral(
    "COD_CL, NOME_CL, CGC_CL, FONE_CL, RUA_CL, ENDER_NUMERO_CL, ENDER_COMPL_CL, BAIRRO_CL, "
    "CIDADE_CL, CODMUNICIPIO_CL, CEP_CL, UF_CL, EMAIL_CL, USUARIO_CADASTRO_CL");

class SkyHubConversao : public test::ConversaoDemo {
 protected:
  void SetUp() override {
    ConversaoDemo::SetUp();
    Perfil(1);
  }
  QStringList Clientes() {
    return Linhas("SELECT " + kColunasCliente + " FROM CLIENTE ORDER BY COD_CL");
  }
  QStringList Enderecos() {
    return Linhas(
        "SELECT CODCLI_EN, TIPO_EN, RUA_EN, NUMERO_EN, COMPL_EN, BAIRRO_EN, CIDADE_EN, CEP_EN, "
        "UF_EN, CODMUNICIPIO_EN FROM ENDERCLI ORDER BY CODCLI_EN");
  }
};

using SkyHubConversaoEmFuso = test::EmFuso<SkyHubConversao>;
EM_UTC_E_UTC_MENOS_3(SkyHubConversaoEmFuso);

}  // namespace

TEST_P(SkyHubConversaoEmFuso, TheDemoQueueBecomesSalesOrdersAndASecondPassAddsNothing) {
  Importar();
  const QStringList clientes = Clientes();
  Passar();
  EXPECT_EQ(Resultado(kJoana), "EC000001");
  EXPECT_EQ(Resultado(kFerragens), "EC000002");
  // The document's times are the wall-clock times they write, in any zone,
  // and the sales order carries the date the staged order has.
  EXPECT_EQ(Cabecalho(kJoana), "2|SKYHUB|10.00|19.90|2024-07-25 14:53:31.0000");
  const QString entrega = "2024-08-01T23:59:59.000";
  // One line per item, found by the item id without its three-letter prefix.
  EXPECT_EQ(LinhasPedido(kJoana), (QStringList{"001|4001|B|79.90|159.80|89.90|M|2|" + entrega,
                                               "002|5001|B|59.90|59.90|59.90|00|1|" + entrega}));
  EXPECT_EQ(Cabecalho(kFerragens), "4|SKYHUB|0.00|0.00|2024-07-25 15:00:57.0000");
  EXPECT_EQ(LinhasPedido(kFerragens), QStringList{"001|7001|B|449.00|449.00|529.90|00|1|"
                                                  "2024-07-20T22:00:00.000"});
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM E_PEDIDOS E JOIN PEDVENDA P ON P.NUM_PV = "
                    "E.NUM_PEDVENDA_PE WHERE E.DATA_EMISSAO_PE = P.EMISSAO_PV AND "
                    "E.NUM_PEDIDO_PE IN (:A, :B)",
                    {{":A", kJoana}, {":B", kFerragens}}),
            2);
  // The known customer gets neither a new row nor an address; the new one is
  // registered from the billing address, delivered to the shipping address.
  EXPECT_EQ(Clientes(),
            clientes + QStringList{QString::fromUtf8(
                           "4|FERRAGENS SÃO JOÃO LTDA|11444777000161|31 3222-0100|AVENIDA "
                           "AMAZONAS|5400|SALA 12|GAMELEIRA|BELO HORIZONTE|3106200|30510000|MG|"
                           "compras@ferragenssaojoao.com.br|SKYHUB")});
  EXPECT_EQ(Enderecos(), QStringList{"4|02|RUA ITAPECERICA|88||LAGOINHA|BELO HORIZONTE|31210460|"
                                     "MG|3106200"});
  EXPECT_EQ(Linhas("SELECT NUM_PEDIDO_PE, COD_CLI_PE FROM E_PEDIDOS WHERE " + kForaDaDemo +
                   " ORDER BY ID_PE"),
            (QStringList{kJoana + "|2", kFerragens + "|4"}));

  const int pedidosVenda = Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  Passar();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidosVenda);
  EXPECT_EQ(Clientes().size(), clientes.size() + 1);
  EXPECT_EQ(Enderecos().size(), 1);
}

TEST_F(SkyHubConversao, EachStagedDocumentEndsByItsOwnState) {
  const auto documento = [](const char* codigo, const char* itens) {
    return QString::fromUtf8(R"({"code":")") + codigo +
           R"(","placed_at":"2024-07-25T10:00:00-03:00","estimated_delivery":null,)"
           R"("total_ordered":100,"discount":0,"shipping_cost":0,)"
           R"("customer":{"name":"Comprador Novo","vat_number":"39053344705","email":"c@x.com"},)"
           R"("billing_address":{"street":"Rua A","number":"1","city":"Curitiba","region":"PR",)"
           R"("postcode":"80000000","neighborhood":"Centro","complement":null,"phone":"41"},)"
           R"("shipping_address":{"street":"Rua B","number":"2","city":"Curitiba","region":"PR",)"
           R"("postcode":"80000001","neighborhood":"Batel","complement":null},"items":[)" +
           itens + "]}";
  };
  const char* kCaneca = R"({"id":"LOJCAN-CER-350","qty":1,"special_price":50,"original_price":50})";
  struct Caso {
    const char* numero;
    QString conteudo;
    QString resultado;  // "EC" for a new sales order
    int pedidosVenda;   // with its number afterwards
  };
  const Caso casos[] = {
      // The first item is written before the second one turns out unknown.
      {"K1",
       documento("K1", (QString(kCaneca) +
                        R"(,{"id":"LOJNAO-EXISTE","qty":1,"special_price":9,"original_price":9})")
                           .toUtf8()),
       "SKUINV", 0},
      {"J1", "<html>não é JSON</html>", "aberto", 0},
      {"S1", documento("S1", R"({"id":"LO","qty":1,"special_price":9,"original_price":9})"),
       "aberto", 0},
      {"D1", documento("D1", kCaneca), "EC900001", 1},  // converted before: linked
      {"OK", documento("OK", kCaneca), "EC", 1},
  };
  ExecSql(db_,
          "INSERT INTO PEDVENDA (NUM_PV, CODCLI_PV, NUMPEDCLI_PV, ID_PERFIL_INTEGRACAO_PV) VALUES "
          "('EC900001', 2, 'D1', 1)");
  ExecSql(db_, "INSERT INTO ITENSPV (PEDIDO_IT, ITEM_IT) VALUES ('EC900001', '001')");
  int id = 5000;
  for (const Caso& c : casos)
    ExecSql(db_,
            "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
            "NUM_PEDIDO_PE, CNPJ_CPF_CLI_PE, CONTEUDO_ORIG_PE, DATA_SINC_PE) VALUES (:ID, 1, 1, "
            ":NUM, '39053344705', :DOC, CURRENT_TIMESTAMP)",
            {{":ID", ++id}, {":NUM", c.numero}, {":DOC", c.conteudo}});
  // K1's lines as the queue's import stages them, under each item's id.
  for (const char* item : {"LOJCAN-CER-350", "LOJNAO-EXISTE"})
    ExecSql(db_,
            "INSERT INTO E_PEDIDOS_ITENS (ID_PI, ID_PEDIDOS_PI, COD_PRODUTO_PI, QTDE_PI, "
            "STATUS_PI) VALUES (gen_id(ID_E_PEDIDOS_ITENS, 1), 5001, :COD, 1, 'A')",
            {{":COD", item}});
  const int clientes = Inteiro("SELECT COUNT(*) FROM CLIENTE");
  EXPECT_NO_THROW(Passar());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    EsperarResultado(c.numero, c.resultado);
    EXPECT_EQ(PedidosVenda(c.numero), c.pedidosVenda);
  }
  // No line of the order with the unknown item is left behind; the buyer is
  // registered once, by the order that was written.
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ITENSPV WHERE PRECO_IT = 9 OR PEDIDO_IT NOT IN "
                    "(SELECT NUM_PV FROM PEDVENDA)"),
            0);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientes + 1);
  const QStringList entradas = Entradas();
  for (const char* numero : {"J1", "S1"})
    EXPECT_EQ(
        entradas.filter(QString(numero) + "|E|Ocorreu um erro ao buscar os dados do pedido").size(),
        1)
        << entradas.join('\n').toStdString();
  EXPECT_EQ(entradas.filter("D1|E|Pedido D1 já importado. Vinculado ao Pedido: EC900001").size(),
            1);
  // The unknown item: its line marked, and the entry names it and what the ERP needs.
  EXPECT_EQ(Linhas("SELECT COD_PRODUTO_PI, SITUACAO_PI, STATUS_PI FROM E_PEDIDOS_ITENS WHERE "
                   "ID_PEDIDOS_PI = 5001 ORDER BY ID_PI"),
            (QStringList{"LOJCAN-CER-350|null|A", "LOJNAO-EXISTE|SKU INVALIDO|I"}));
  EXPECT_EQ(entradas
                .filter("K1|E|Rollback - Ocorreu um erro ao inserir os dados do pedido: Erro ao "
                        "importar o pedido. Item com SKU inválido. SKU \"NAO-EXISTE\": nenhum "
                        "item de estoque do ERP tem esse código. Cadastre o SKU no ERP.")
                .size(),
            1)
      << entradas.join('\n').toStdString();
}

TEST_F(SkyHubConversao, AFailureMidwayLeavesNothingAndTheNextProfileStillRuns) {
  Importar();
  // The new customer's order fails at its line, after its customer and header.
  ExecSql(db_, "CREATE EXCEPTION E_FALHA_TESTE 'falha simulada'");
  ExecSql(db_,
          "CREATE TRIGGER T_FALHA_TESTE FOR ITENSPV BEFORE INSERT AS BEGIN IF (NEW.PROD_IT = "
          "'7001') THEN EXCEPTION E_FALHA_TESTE; END");
  const int clientes = Inteiro("SELECT COUNT(*) FROM CLIENTE");
  const int pedidosVenda = Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  EXPECT_NO_THROW(Passar());
  EXPECT_EQ(Resultado(kFerragens), "aberto");
  EXPECT_EQ(PedidosVenda(kFerragens), 0);
  EXPECT_TRUE(Resultado(kJoana).startsWith("EC"));
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidosVenda + 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE"), clientes);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ENDERCLI"), 0);
  EXPECT_EQ(
      Entradas().filter(kFerragens + "|E|Ocorreu um erro ao inserir os dados do pedido. ").size(),
      1);

  // The next profile converts its own orders.
  Perfil(2);
  Importar();
  Passar();
  EXPECT_TRUE(Resultado("2000008123460933").startsWith("EC"));

  // Mended, the failed order is converted once on the next run.
  ExecSql(db_, "DROP TRIGGER T_FALHA_TESTE");
  Perfil(1);
  Passar();
  EXPECT_TRUE(Resultado(kFerragens).startsWith("EC"));
  EXPECT_EQ(PedidosVenda(kFerragens), 1);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM CLIENTE WHERE CGC_CL = '11444777000161'"), 1);
}
