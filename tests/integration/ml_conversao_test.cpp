// Mercado Livre orders becoming sales orders: the demo's orders staged by the
// import, then GravarPedidosECommerce against the simulator's order, pack,
// shipment and billing reads over HTTPS.
#include "erp/transacao.h"
#include "integration/conversao_demo.h"
#include "support/fuso_horario.h"

using namespace norvik;

namespace {

const QString kPack = QString::fromLatin1(sim::kDemoMlPackId.data(), sim::kDemoMlPackId.size());
const QString kAvulso = QStringLiteral("2000008123460933");  // no pack, no shipment
const std::string kLeituraPack = "/ml/packs/" + std::string(sim::kDemoMlPackId);
const std::string kFaturamentoEnvio =
    "/ml/shipments/" + std::string(sim::kDemoMlShipmentId) + "/billing_info";
const QString kColunasCliente = QStringLiteral(
    "NOME_CL, CGC_CL, FONE_CL, RUA_CL, ENDER_NUMERO_CL, ENDER_COMPL_CL, BAIRRO_CL, CIDADE_CL, "
    "CODMUNICIPIO_CL, CEP_CL, UF_CL, EMAIL_CL, USUARIO_CADASTRO_CL");

class MlConversao : public test::ConversaoDemo {
 protected:
  void SetUp() override {
    ConversaoDemo::SetUp();
    Perfil(2);
    Importar();
    ASSERT_EQ(Resultado(kPack), "aberto");
    ASSERT_EQ(Resultado(kAvulso), "aberto");
    simulator->ClearRequests();
  }
  QStringList Clientes() {
    return Linhas("SELECT COD_CL, " + kColunasCliente + " FROM CLIENTE ORDER BY COD_CL");
  }
};

using MlConversaoEmFuso = test::EmFuso<MlConversao>;
EM_UTC_E_UTC_MENOS_3(MlConversaoEmFuso);

}  // namespace

TEST_P(MlConversaoEmFuso, ThePackAndTheSingleOrderBecomeSalesOrdersAndASecondPassAddsNothing) {
  const QStringList antes = Clientes();
  Passar();
  EXPECT_EQ(Resultado(kPack), "EC000001");
  EXPECT_EQ(Resultado(kAvulso), "EC000002");
  EXPECT_TRUE(Entradas().contains(kPack + "|I|Pedido importado com sucesso. EC000001"));
  // Customer, user, discount, freight and emission as staged; the lines of
  // both pack orders, priced per unit with the net value of the line.
  EXPECT_EQ(Cabecalho(kPack), "4|ML|0.00|24.90|2024-07-25 14:02:11.0000");
  EXPECT_EQ(LinhasPedido(kPack),
            (QStringList{"001|4001|B|79.90|79.90|89.90|M|1|2024-07-25T14:02:11.000",
                         "002|6101|B|129.95|129.95|129.95|00|1|2024-07-25T14:02:11.000"}));
  EXPECT_EQ(Cabecalho(kAvulso), "2|ML|0.00|0.00|2024-07-26 09:15:02.0000");
  EXPECT_EQ(LinhasPedido(kAvulso),
            (QStringList{"001|5001|B|34.50|69.00|39.90|00|2|2024-07-26T09:15:02.000",
                         "002|6001|B|24.90|24.90|24.90|00|1|2024-07-26T09:15:02.000"}));
  // The pack's unknown buyer is registered from the shipment's billing data,
  // with its address; the known buyer of the single order is left as it was.
  EXPECT_EQ(Clientes(), antes + QStringList{QString::fromUtf8(
                                    "4|ANA LÚCIA ? PRADO|38529174060||RUA DOUTOR ANTÔNIO "
                                    "BENTO|451|APTO 32 BLOCO B|SANTO AMARO|SAO "
                                    "PAULO|3550308|04750001|SP||ML")});
  EXPECT_EQ(Linhas("SELECT CODCLI_EN, TIPO_EN, RUA_EN, NUMERO_EN, BAIRRO_EN, CIDADE_EN, "
                   "CODMUNICIPIO_EN FROM ENDERCLI"),
            QStringList{QString::fromUtf8(
                "4|02|RUA DOUTOR ANTÔNIO BENTO|451|SANTO AMARO|SAO PAULO|3550308")});
  EXPECT_EQ(Linhas("SELECT NUM_PEDIDO_PE, COD_CLI_PE FROM E_PEDIDOS WHERE " + kForaDaDemo +
                   " ORDER BY ID_PE"),
            (QStringList{kPack + "|4", kAvulso + "|2"}));
  // The pack is read, not its orders; the known buyer's data is not asked.
  EXPECT_EQ(Pedidos(kLeituraPack), 1u);
  EXPECT_EQ(Pedidos("/ml/orders/2000008123456701"), 0u);
  EXPECT_EQ(Pedidos("/ml/orders/" + kAvulso.toStdString()), 1u);
  EXPECT_EQ(Pedidos("/ml/orders/" + kAvulso.toStdString() + "/billing_info"), 0u);
  EXPECT_EQ(Pedidos(kFaturamentoEnvio), 1u);

  simulator->ClearRequests();
  const int pedidosVenda = Inteiro("SELECT COUNT(*) FROM PEDVENDA");
  Passar();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM PEDVENDA"), pedidosVenda);
  EXPECT_EQ(Clientes().size(), antes.size() + 1);
  EXPECT_TRUE(simulator->Requests().empty());
}

TEST_F(MlConversao, AFailedReadLeavesTheOrderPendingWithoutATransactionAcrossIt) {
  struct Caso {
    const char* nome;
    std::string caminho;
    int status;
    std::string corpo;
  };
  const Caso casos[] = {
      {"pack read fails", kLeituraPack, 500, R"({"message":"internal error"})"},
      {"pack read is not JSON", kLeituraPack, 200, "<html>manutenção</html>"},
      {"buyer billing read fails", kFaturamentoEnvio, 503, R"({"message":"unavailable"})"},
  };
  {
    TTransacao t(db_);  // the probe sees a transaction that is there
    ASSERT_TRUE(TransacaoAberta());
  }
  const QStringList clientes = Clientes();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    simulator->Reset();
    bool aberta = true;
    simulator->On("GET", c.caminho).ReplyWith([&](const sim::RecordedRequest&) {
      aberta = TransacaoAberta();
      return sim::Response{c.status, c.corpo, "application/json", {}};
    });
    Passar();
    EXPECT_FALSE(aberta);
    EXPECT_EQ(Resultado(kPack), "aberto");
    EXPECT_EQ(PedidosVenda(kPack), 0);
    EXPECT_EQ(Clientes(), clientes);
    // The conversion's error and, for a failed request, the request's own
    // error entry, both under the order.
    const QStringList erros = Entradas().filter(kPack + "|E|");
    const int http = c.status >= 400 ? 1 : 0;
    EXPECT_EQ(erros.size(), 1 + http) << Entradas().join('\n').toStdString();
    EXPECT_EQ(erros.filter(kPack + "|E|ERROR: " + QString::number(c.status)).size(), http);
    ExecSql(store.Connection(), "DELETE FROM log");
    // The other order of the profile is not held up.
    EXPECT_TRUE(Resultado(kAvulso).startsWith("EC"));
  }
  simulator->Reset();
  Passar();
  EXPECT_TRUE(Resultado(kPack).startsWith("EC"));
  EXPECT_EQ(PedidosVenda(kPack), 1);
}

TEST_F(MlConversao, AnItemWithoutStockItemMakesTheOrderSkuinvWithNothingWritten) {
  ExecSql(db_, "UPDATE E_PEDIDOS_ITENS SET SKU_PI = 'NAO-EXISTE' WHERE SKU_PI = 'PCO-COR-6'");
  const QStringList clientes = Clientes();
  Passar();
  EXPECT_EQ(Resultado(kAvulso), "SKUINV");
  EXPECT_EQ(PedidosVenda(kAvulso), 0);
  // The line that failed is marked; the entry names the SKU and what the ERP needs.
  EXPECT_EQ(Linhas("SELECT I.SKU_PI, I.SITUACAO_PI, I.STATUS_PI FROM E_PEDIDOS_ITENS I JOIN "
                   "E_PEDIDOS E ON E.ID_PE = I.ID_PEDIDOS_PI WHERE E.NUM_PEDIDO_PE = :N AND "
                   "I.STATUS_PI = 'I'",
                   {{":N", kAvulso}}),
            QStringList{"NAO-EXISTE|SKU INVALIDO|I"});
  const QStringList erros = Entradas().filter(
      kAvulso + "|E|Rollback - Ocorreu um erro ao inserir os dados do pedido: Erro ao importar "
                "o pedido. Item com SKU inválido. SKU \"NAO-EXISTE\"");
  ASSERT_EQ(erros.size(), 1) << Entradas().join('\n').toStdString();
  EXPECT_TRUE(erros[0].endsWith(". Cadastre o SKU no ERP.") ||
              erros[0].endsWith(" nos produtos do marketplace."))
      << erros[0].toStdString();
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM ITENSPV I JOIN PEDVENDA P ON P.NUM_PV = I.PEDIDO_IT "
                    "WHERE P.NUMPEDCLI_PV = :N",
                    {{":N", kAvulso}}),
            0);
  EXPECT_TRUE(Resultado(kPack).startsWith("EC"));
}

TEST_F(MlConversao, ALineSplitBetweenAReservationAndStockCarriesItsOwnNetValue) {
  // Unified stock: the group's reservation of two T-shirts M serves the
  // pack's T-shirt, now three of them; the third comes from stock.
  Parametro("NORVIK_MP", "ESTOQUE_UNIFICADO", "S");
  // Only this profile publishes the stock of what it sold.
  ExecSql(db_, "UPDATE E_PERFIL_INTEGRACAO SET STATUS_PI = 'I' WHERE ID_PI <> 2");
  Perfil(2);
  ExecSql(db_, "UPDATE E_PEDIDOS_ITENS SET QTDE_PI = 3 WHERE SKU_PI = 'CAM-ALG-M-PRT'");
  Passar();
  ASSERT_TRUE(Resultado(kPack).startsWith("EC"));
  EXPECT_EQ(LinhasPedido(kPack),
            (QStringList{"001|4001|R|79.90|159.80|89.90|M|2|2024-07-25T14:02:11.000",
                         "002|4001|B|79.90|79.90|89.90|M|1|2024-07-25T14:02:11.000",
                         "003|6101|B|129.95|129.95|129.95|00|1|2024-07-25T14:02:11.000"}));
}

TEST_F(MlConversao, AStockPublicationThatFailsAfterTheCommitIsLoggedAsSuchAndMadeInTheNextPass) {
  Parametro("NORVIK_MP", "ESTOQUE_UNIFICADO", "S");
  ExecSql(db_, "UPDATE E_PERFIL_INTEGRACAO SET STATUS_PI = 'I' WHERE ID_PI <> 2");
  Perfil(2);
  // The publication's log row cannot be written during the first pass.
  ExecSql(db_, "CREATE EXCEPTION E_FALHA_TESTE 'falha simulada'");
  ExecSql(db_,
          "CREATE TRIGGER T_FALHA_TESTE FOR LOG_ATUALIZ_ESTOQUE_MP BEFORE INSERT AS BEGIN "
          "EXCEPTION E_FALHA_TESTE; END");
  const auto publicacoes = [&] {
    size_t n = 0;
    for (const sim::RecordedRequest& r : simulator->Requests())
      if (r.method == "PUT" && r.path.rfind("/ml/items/", 0) == 0) ++n;
    return n;
  };
  Passar();
  const QString numero = Resultado(kPack);
  ASSERT_TRUE(numero.startsWith("EC")) << numero.toStdString();
  EXPECT_EQ(publicacoes(), 0u);
  const QStringList entradas = Entradas();
  EXPECT_TRUE(entradas.contains(kPack + "|I|Pedido importado com sucesso. " + numero))
      << entradas.join('\n').toStdString();
  EXPECT_EQ(entradas
                .filter(kPack + QString::fromUtf8("|E|A publicação do estoque vendido falhou e "
                                                  "será refeita na próxima execução: "))
                .size(),
            1)
      << entradas.join('\n').toStdString();
  EXPECT_TRUE(entradas.filter("Ocorreu um erro ao inserir os dados do pedido").isEmpty())
      << entradas.join('\n').toStdString();

  // Mended: the next pass publishes what the committed orders sold, once.
  ExecSql(db_, "DROP TRIGGER T_FALHA_TESTE");
  simulator->ClearRequests();
  Passar();
  EXPECT_GT(publicacoes(), 0u);
  EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM LOG_ATUALIZ_ESTOQUE_MP WHERE FUNCAO_CHAMADA_LE = "
                    "'GRAVAR_PEDIDOS_ML'"),
            1);
  simulator->ClearRequests();
  Passar();
  EXPECT_EQ(publicacoes(), 0u);
  EXPECT_EQ(PedidosVenda(kPack), 1);
}
