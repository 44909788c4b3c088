// The built program on the demo database against the demo marketplaces over HTTPS: the
// fulfilment worker's first pass uploads each marketplace's invoice as its filed bytes and
// records it, arranges the shipment and stores the label, and synchronises the open return of
// every gateway marketplace (Shopee, Shein, TikTok Shop); its later passes upload and ask for
// nothing again.
#include <QFile>

#include "demo_atendimento.h"
#include "demo_marketplaces.h"
#include "devolucoes.h"
#include "pasta_programa.h"
#include "simulator.h"
#include "support/ini_simulador.h"
#include "test_certs.h"

using namespace norvik;

namespace {
class NFeDemoProcesso : public test::PastaPrograma {};
}  // namespace

TEST_F(NFeDemoProcesso, TheFulfilmentWorkerUploadsTheDemosInvoicesStoresLabelsAndSyncsReturns) {
  QFile::remove(dir.file("erp.fdb"));
  test::CopyDemoErpDatabase(dir.file("erp.fdb"));
  const sim::TestCertificates certs =
      sim::GenerateTestCertificates(dir.file("certs").toStdString());
  sim::Simulator marketplaces(certs.server_cert, certs.server_key);
  const auto atendimento = sim::AddDemoMarketplaces(marketplaces);
  marketplaces.Start();
  dir.write("NorvikMonitor.ini", test::IniSimulador(marketplaces, certs.ca_cert));
  Erp(
      {"UPDATE PARAM SET VALOR_PA = '0' WHERE GRUPO_PA = 'NORVIK_MP' AND PARAM_PA = "
       "'THREAD_INTERVALO'"});

  StartMonitor();
  // Three passes of the fulfilment worker over the last demo profile.
  ASSERT_TRUE(
      WaitFor([&] { return AtualizacaoLog().count("Perfil: 5 - TikTok Shop Demo") >= 3; }, 180000))
      << AtualizacaoLog().right(5000).toStdString();
  monitor.terminate();
  EXPECT_EQ(WaitForExit(), 0);

  size_t envios = 0, agendamentos = 0;
  for (const auto& r : marketplaces.Requests()) {
    if (r.method == "POST" &&
        (r.path.ends_with("/notafiscal/upload") || r.path.ends_with("/fiscal_documents")))
      ++envios;
    if (r.path.ends_with("/pedido/agendar_envio")) ++agendamentos;
  }
  EXPECT_EQ(agendamentos, 3u);  // Shopee and TikTok Shop ship, Shein schedules; once each
  const auto demo = sim::DemoFulfilmentOrders();
  const QString pasta = ErpValue("SELECT EMISNOTA_DIR_NFE_FI FROM FILIAL WHERE COD_FI = 1");
  EXPECT_EQ(envios, demo.size());  // once each, whatever the passes
  for (const sim::PedidoEstado& p : demo) {
    SCOPED_TRACE(p.marketplace);
    const QString chave = ErpValue(
        "SELECT N.CHAVE_NFE_NS FROM E_PEDIDOS E JOIN NOTASAI_PEDVEND NP ON NP.NUMPED_NP = "
        "E.NUM_PEDVENDA_PE JOIN NOTASAI N ON N.DOCTO_NS = NP.NUMNOTA_NP AND N.SERIE_NS = "
        "NP.SERIENOTA_NP AND N.FILIAL_NS = NP.FILIAL_NP WHERE E.NUM_PEDIDO_PE = '" +
        QString::fromStdString(p.numero) + "'");
    ASSERT_EQ(chave.size(), 44);
    // The file the program read: where the demo's branch files its NF-e.
    QFile arquivo(pasta + "/xml_nfe_prot/20" + chave.mid(2, 4) + "/" + chave +
                  "-NFe-protocolo.xml");
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
    EXPECT_EQ(atendimento->Get(p.numero)->nota, arquivo.readAll().toStdString());
    EXPECT_EQ(ErpValue("SELECT NF_ENVIADA_PE || '|' || CHAVE_NFE_PE FROM E_PEDIDOS WHERE "
                       "NUM_PEDIDO_PE = '" +
                       QString::fromStdString(p.numero) + "'"),
              "S|" + chave);
    EXPECT_NE(ErpValue("SELECT OCTET_LENGTH(ETIQ_CONTEUDO_PE) FROM E_PEDIDOS WHERE "
                       "NUM_PEDIDO_PE = '" +
                       QString::fromStdString(p.numero) + "'")
                  .toInt(),
              0);  // its label stored
  }
  // Every gateway marketplace's return, in the first pass (the first profile, SkyHub, has
  // none), as its marketplace reports it now.
  const QString log = AtualizacaoLog();
  for (const char* numero : {"261212DEMODEV02", "GSHDEMODEV0903", "4035990000000904"})
    EXPECT_EQ(log.count(QString("Atualizar dados Devolução: ") + numero), 1) << numero;
  EXPECT_EQ(marketplaces.RequestsTo(sim::ReturnsService::kPath).size(), 3u);
  EXPECT_EQ(ErpValue("SELECT LIST(ID_DE || ':' || STATUS_DE || ':' || COALESCE(COD_RASTREIO_DE, "
                     "''), ' ') FROM (SELECT * FROM E_DEVOLUCOES ORDER BY ID_DE)"),
            "901:PROCESSING:BR2612DEV02 902:2:SH-DEV-0903 903:AWAITING_BUYER_SHIP:");
  EXPECT_EQ(ErpValue("SELECT LIST(ITEM_ID_DI || '/' || MODEL_ID_DI, ' ') FROM (SELECT * FROM "
                     "E_DEVOLUCOES_ITENS ORDER BY ITEM_ID_DI)"),
            "22334455/180000000034 904-1/1729900000000904");
}
