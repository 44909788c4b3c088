#pragma once
// A Shopee profile of an embedded demo database whose gateway is the
// simulator over HTTPS on loopback, with no delay: staged orders of two
// lines each, known to the simulator, for the conversion benchmarks. The
// database, the certificates and the text log live in a temporary folder,
// which is also the application folder while the scenario lives, so that a
// run leaves nothing behind.

#include <QTemporaryDir>
#include <memory>

#include "banco_demo.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "demo_marketplaces.h"
#include "integration/integracao.h"
#include "platform/app_dir.h"
#include "shopee_pedidos.h"
#include "simulator.h"
#include "test_certs.h"

namespace norvik::bench {

struct CenarioShopee {
  QTemporaryDir dir;
  QString appDirAnterior = AppDir();
  std::unique_ptr<sim::Simulator> simulador;
  std::shared_ptr<sim::ShopeeOrderService> shopee;
  std::unique_ptr<DeploySettingsScope> configuracao;
  QSqlDatabase db;
  std::unique_ptr<TIntegracao> engine;
  int proximo = 700000;

  explicit CenarioShopee(const QString& nome) {
    SetAppDir(dir.path());
    db = CriarBancoDemo(dir.path(), nome);
    const auto certs = sim::GenerateTestCertificates(dir.filePath("certs").toStdString());
    simulador = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim::AddDemoMarketplaces(*simulador);
    shopee = std::make_shared<sim::ShopeeOrderService>(simulador->Tokens());
    simulador->AddService("/zivazivu/index.php/", shopee);
    simulador->Start();
    configuracao = std::make_unique<DeploySettingsScope>(
        "[GATEWAY]\nHOST=" + QByteArray::fromStdString(simulador->HostPort()) +
        "\n[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
    engine = std::make_unique<TIntegracao>();
    engine->FConnection = db;
    engine->FLogFile = dir.filePath("bench.log");
    engine->SetPerfilIntegracao(3);
  }
  ~CenarioShopee() {
    engine.reset();
    simulador.reset();
    SetAppDir(appDirAnterior);
  }

  // n new paid orders of two lines, staged and known to the simulator.
  void Estagiar(int n) {
    for (int i = 0; i < n; ++i) {
      sim::ShopeeOrder o;
      o.order_sn = "BS" + std::to_string(++proximo);
      o.items = {{8101, "SAND-PRETO", "180000000036", "SAND-PRETO-36", 1, 100, 90},
                 {8102, "BOLSA", "190000000001", "BOLSA-PRETA", 1, 50, 50}};
      o.voucher_from_seller = 5;
      shopee->Put(o);
      ExecSql(db,
              "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
              "NUM_PEDIDO_PE) VALUES (:ID, 3, 3, :NUM)",
              {{":ID", proximo}, {":NUM", QString::fromStdString(o.order_sn)}});
    }
  }
};

}  // namespace norvik::bench
