// An order worker's passes over the demo profiles of the five marketplaces,
// against the simulator's built-in data set over HTTPS: it stages exactly
// the listed orders, and a second pass adds nothing. The worker asks for
// the profiles' tokens in its first pass only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QSqlQuery>

#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "demo_marketplaces.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "simulator.h"
#include "support/erp_database.h"
#include "support/espera.h"
#include "support/ini_simulador.h"
#include "support/temp_app_dir.h"
#include "test_certs.h"
#include "support/relogio_manual.h"
#include "token_service.h"
#include "workers/thread_pedido.h"

using namespace norvik;

namespace {
class FiveMarketplaces : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};
  LogStore store;
  QSqlDatabase db;
  QSet<int> demo;  // the staged rows the demo database holds before any pass
  std::unique_ptr<sim::Simulator> simulator;

  void SetUp() override {
    QDir().mkpath(dir.file("MonitorLog"));
    test::CopyDemoErpDatabase(dir.file("erp.fdb"));
    db = test::OpenEmbedded(ErpConnections::kConZPX, dir.file("erp.fdb"));
    for (QSqlQuery q = ExecSql(db, "SELECT ID_PE FROM E_PEDIDOS"); q.next();)
      demo << q.value(0).toInt();
    store.Open();
    SetMainLogStore(&store);
    const auto certs = sim::GenerateTestCertificates(dir.file("certs").toStdString());
    simulator = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim::AddDemoMarketplaces(*simulator);
    simulator->Start();
    settings.Set(test::IniSimulador(*simulator, certs.ca_cert));
  }
  void TearDown() override {
    simulator.reset();
    SetMainLogStore(nullptr);
    db = {};
    CloseConnection(ErpConnections::kConZPX);
  }

  QString Log(const QString& file) {
    QCoreApplication::processEvents();
    return QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(file)));
  }

  // Runs a worker until it has passed once over the five profiles.
  void Pass(const QString& name) {
    const QString file = dir.file("MonitorLog/" + name + ".log");
    TThreadPedido worker(file);
    worker.FConexaoParams = {"", dir.file("erp.fdb"), "", "", "SYSDBA", ""};
    worker.start();
    test::EsperarAte([&] { return Log(file).count("Totaliza Pedidos") >= 5; },
                     std::chrono::seconds(60));
    worker.Parar();
    while (!worker.wait(10)) QCoreApplication::processEvents();
    ASSERT_GE(Log(file).count("Totaliza Pedidos"), 5) << Log(file).toStdString();
  }

  // The token requests the simulator has seen.
  size_t TokenRequests() const {
    size_t n = 0;
    for (std::string_view path : {sim::TokenService::kTokenPath, sim::TokenService::kVariablesPath,
                                  sim::TokenService::kAccessTokenPath})
      n += simulator->RequestsTo(path).size();
    return n;
  }

  // The rows of the profile the passes staged.
  QStringList Staged(int perfil) {
    QSqlQuery q = ExecSql(db,
                          "SELECT ID_PE, NUM_PEDIDO_PE FROM E_PEDIDOS WHERE "
                          "ID_PERFIL_INTEGRACAO_PE = :P ORDER BY ID_PE",
                          {{":P", perfil}});
    QStringList out;
    while (q.next())
      if (!demo.contains(q.value(0).toInt())) out << q.value(1).toString();
    return out;
  }

  static QStringList Of(const std::vector<std::string>& numbers) {
    QStringList out;
    for (const auto& n : numbers) out << QString::fromStdString(n);
    return out;
  }
};
}  // namespace

TEST_F(FiveMarketplaces, AWorkerPassStagesEachMarketplacesNewOrdersOnce) {
  // Demo profiles: 1 SkyHub, 2 Mercado Livre, 3 Shopee, 4 Shein, 5 TikTok Shop.
  Pass("primeira");
  EXPECT_EQ(Staged(1), Of(sim::DemoOrderNumbers::SkyHub()));
  EXPECT_EQ(Staged(3), Of(sim::DemoOrderNumbers::Shopee()));
  EXPECT_EQ(Staged(4), Of(sim::DemoOrderNumbers::Shein()));
  EXPECT_EQ(Staged(5), Of(sim::DemoOrderNumbers::Tiktok()));
  // The two orders of the pack make one row under the pack id.
  const QStringList ml = Staged(2);
  EXPECT_EQ(ml.size(), 2);
  EXPECT_TRUE(ml.contains(QString::fromStdString(std::string(sim::kDemoMlPackId))));

  QSqlQuery total = ExecSql(db, "SELECT COUNT(*) FROM E_PEDIDOS");
  ASSERT_TRUE(total.next());
  const int rows = total.value(0).toInt();
  Pass("segunda");  // a later run adds nothing
  QSqlQuery again = ExecSql(db, "SELECT COUNT(*) FROM E_PEDIDOS");
  ASSERT_TRUE(again.next());
  EXPECT_EQ(again.value(0).toInt(), rows);
}

namespace {
// The worker's clock: at each pause (the end of a pass) it notes the
// simulator's request counts.
class RelogioDePassagens : public test::RelogioManual {
 public:
  using RelogioManual::RelogioManual;
  std::function<void()> AoPausar;
  bool EsperarAte(const QDateTime& quando) override {
    AoPausar();
    return RelogioManual::EsperarAte(quando);
  }
};
}  // namespace

// The worker keeps every profile's tokens from pass to pass: its second pass,
// a pause later, asks for none, and no profile runs with another's.
TEST_F(FiveMarketplaces, TheWorkerAsksForTokensInItsFirstPassOnly) {
  RelogioDePassagens relogio(QDateTime::currentDateTime());
  relogio.PararAposEsperas = 1;  // two passes, a pause of THREAD_INTERVALO between them
  std::vector<std::pair<size_t, size_t>> contagens;  // tokens, all requests; at each pause
  relogio.AoPausar = [&] { contagens.emplace_back(TokenRequests(), simulator->Requests().size()); };
  const QString file = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(file);
  worker.FConexaoParams = {"", dir.file("erp.fdb"), "", "", "SYSDBA", ""};
  worker.UsarRelogio(relogio);
  worker.start();
  QElapsedTimer t;
  t.start();
  while (!worker.wait(10) && t.elapsed() < 120000) QCoreApplication::processEvents();
  ASSERT_TRUE(worker.isFinished());
  ASSERT_EQ(contagens.size(), 2u) << Log(file).toStdString();
  EXPECT_GE(contagens[0].first, 9u);  // Mercado Livre's three, two of each gateway marketplace
  EXPECT_EQ(contagens[1].first, contagens[0].first) << Log(file).toStdString();
  EXPECT_GT(contagens[1].second, contagens[0].second);  // the second pass did its work
  // No token failed or was refused, no search ran with another profile's seller.
  WritePendingLogEntries();
  QSqlQuery erros = ExecSql(store.Connection(),
                            "SELECT operacao, mensagem FROM log WHERE tipo = 'E' AND "
                            "(operacao = 'Gerar Token' OR mensagem LIKE '%caller.id%' OR "
                            "mensagem LIKE '%401%')");
  EXPECT_FALSE(erros.next()) << erros.value(1).toString().toStdString();
}
