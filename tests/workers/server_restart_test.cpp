// A worker against a real Firebird server that goes away in the middle of a
// pass and comes back: the worker's attachment still reports itself open,
// so only a fresh connection after the failed pass gets it working again.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>

#include "integration/engine_fixture.h"
#include "private_firebird_server.h"
#include "workers/thread_pedido.h"

using namespace norvik;

namespace {
class ServerRestart : public test::EngineFixture {
 protected:
  test::PrivateFirebirdServer server;

  void SetUp() override {
    if (!server.Unavailable().isEmpty()) GTEST_SKIP() << server.Unavailable().toStdString();
    if (test::RemoteServerPassword().isEmpty())
      GTEST_SKIP() << "no SYSDBA password of the server (NORVIK_TEST_FB_PASSWORD)";
    EngineFixture::SetUp();
  }

  QStringList Lines(const QString& file) {
    test::DrainMainThread();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(file)))
                                   .split("\r\n", Qt::SkipEmptyParts))
      lines << line.mid(20);
    return lines;
  }
  bool WaitForCount(const QString& file, const QString& line, int count) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      if (Lines(file).count(line) >= count) return true;
      QThread::msleep(20);
    }
    return false;
  }
};
}  // namespace

TEST_F(ServerRestart, AWorkerReconnectsAfterThePassTheRestartFailed) {
  InsertProfile(7, itShopee);
  SetParam("THREAD_INTERVALO", "0");
  // The server opens the database file: this process lets it go first.
  engine->FConnection = QSqlDatabase();
  db = QSqlDatabase();
  CloseConnection(ErpConnections::kConZPX);
  ASSERT_TRUE(server.Start());

  const QString log = dir.file("MonitorLog/pedido.log");
  TThreadPedido worker(log);
  worker.FConexaoParams = {"",       dir.file("erp.fdb"),         server.Host(), server.Port(),
                           "SYSDBA", test::RemoteServerPassword()};
  std::atomic<int> importacoes{0};
  std::atomic<bool> reiniciado{false};
  worker.FExecutarOperacao = [&](const QString& op, TDataSet&) {
    if (op != "ImportarPedidosECommerce") return;
    // In the first pass the server restarts under the worker's feet.
    if (importacoes++ == 0) {
      server.Stop();
      reiniciado = server.Start();
    }
  };
  worker.start();
  const bool passouDeNovo = WaitForCount(log, "Totaliza Pedidos", 1);
  worker.Parar();
  while (!worker.wait(10)) QCoreApplication::processEvents();
  server.Stop();

  ASSERT_TRUE(reiniciado) << server.Log().toStdString() << Lines(log).join(QChar(10)).toStdString();
  const QStringList lines = Lines(log);
  EXPECT_TRUE(passouDeNovo) << lines.join('\n').toStdString();
  // The pass the restart hit failed and was logged; the next one got
  // through on a fresh attachment.
  EXPECT_GE(importacoes.load(), 2);
  EXPECT_GE(lines.filter(QRegularExpression("^Erro: ")).size(), 1)
      << lines.join('\n').toStdString();
}
