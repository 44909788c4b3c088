// The returns step of the built program, whole: the fulfilment worker reads
// the open return of a Shein profile from the simulated gateway over HTTPS in
// its first pass, stores it, and does not ask again within the hour.
#include "devolucoes.h"
#include "pasta_programa.h"
#include "simulator.h"
#include "support/ini_simulador.h"
#include "test_certs.h"

using namespace norvik;

namespace {
class DevolucoesProcesso : public test::PastaPrograma {};
}  // namespace

TEST_F(DevolucoesProcesso, TheFulfilmentWorkerUpdatesOpenReturnsOnceAnHour) {
  const sim::TestCertificates certs =
      sim::GenerateTestCertificates(dir.file("certs").toStdString());
  sim::Simulator gateway(certs.server_cert, certs.server_key);
  auto returns = std::make_shared<sim::ReturnsService>(gateway.Tokens());
  gateway.AddService(std::string(sim::ReturnsService::kPath), returns);
  gateway.Start();
  gateway.AddAccount("c", "s");
  returns->SetReturn(sim::ReturnMarketplace::Shein, "S1",
                     {{"returnOrderNo", "S1"},
                      {"orderNo", "GSH123"},
                      {"lastUpdateTime", "2025-12-12T20:00:00+0800"},
                      {"returnOrderStatus", "2"},
                      {"shippingCode", "SH-77"},
                      {"returnGoodsInfoList",
                       {{{"estimateIncomeMoney", "30.10"},
                         {"sellerCurrencyPrice", "35"},
                         {"returnReasonList", {{{"language", "PT"}, {"reason", "Pequeno"}}}}}}}});
  dir.write("NorvikMonitor.ini", test::IniSimulador(gateway, certs.ca_cert));
  Erp({"INSERT INTO FILIAL (COD_FI, CGC_FI) VALUES (1, '12.345.678/0001-90')",
       "INSERT INTO PRAZOPAGTO (ID_PP, COD_PP) VALUES (5, '30')",
       "INSERT INTO TABELA_PRECOS (ID_TP, COD_TP) VALUES (6, 'T1')",
       "INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, STATUS_PI, "
       "ID_REPRES_PADRAO_PI, COD_PRAZO_PADRAO_PI, COD_TAB_PRECO_PADRAO_PI, TOKEN_ACESSO_PI, "
       "SENHA_ACESSO_PI, ID_TRANSP_PADRAO_PI, FILIAL_PEDVENDA_PI, LOGISTIC_PI) VALUES (7, 4, "
       "'Loja Shein', 'A', 1, '30', 'T1', 'c', 's', 1, 1, 'x')",
       "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
       "'THREAD_INTERVALO', '0')",
       "INSERT INTO E_DEVOLUCOES (ID_DE, ID_PERFIL_INTEGRACAO_DE, NUM_DEVOLUCAO_DE, STATUS_DE, "
       "RESOLVIDO_DE) VALUES (1, 7, 'S1', '1', 'N')",
       "INSERT INTO E_DEVOLUCOES (ID_DE, ID_PERFIL_INTEGRACAO_DE, NUM_DEVOLUCAO_DE, STATUS_DE, "
       "RESOLVIDO_DE) VALUES (2, 7, 'S2', '1', 'S')"});

  StartMonitor();
  // Three passes of the fulfilment worker: the returns step ran in the first only.
  ASSERT_TRUE(WaitFor([&] { return AtualizacaoLog().count("Perfil: 7 - Loja Shein") >= 3; }))
      << AtualizacaoLog().toStdString();
  monitor.terminate();
  EXPECT_EQ(WaitForExit(), 0);
  const QString log = AtualizacaoLog();
  EXPECT_EQ(log.count("Atualizando as devoluções"), 1) << log.toStdString();
  EXPECT_EQ(log.count("Atualizar dados Devolução: S1"), 1) << log.toStdString();
  EXPECT_EQ(gateway.RequestsTo(sim::ReturnsService::kPath).size(),
            1u);  // the settled one is not asked
  EXPECT_EQ(ErpValue("SELECT STATUS_DE || '|' || NUM_PEDIDO_DE || '|' || MOTIVO_DE || '|' || "
                     "VALOR_REEMBOLSO_DE FROM E_DEVOLUCOES WHERE ID_DE = 1"),
            "2|GSH123|Pequeno|30.10");
}
