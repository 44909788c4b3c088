#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include "common/error.h"
#include "common/sql.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "log/text_log.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
struct LogStoreTest : ::testing::Test {
  test::TempAppDir dir;
  void SetUp() override { QDir().mkpath(dir.file("MonitorLog")); }

  static QStringList Column(LogStore& store, const QString& sql) {
    QSqlQuery q = ExecSql(store.Connection(), sql);
    QStringList values;
    while (q.next()) values << q.value(0).toString();
    return values;
  }
  QString TextLog() const {
    return QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(ArquivoLogPedido())));
  }
};
}  // namespace

TEST_F(LogStoreTest, AFreshStoreRecordsOnlyTheSecondUpdate) {
  LogStore store;
  store.Open();
  EXPECT_TRUE(store.TabelaExiste("atualizacoes"));
  EXPECT_TRUE(store.TabelaExiste("log"));
  EXPECT_FALSE(store.TabelaExiste("nada"));
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes"), QStringList{"2"});
  store.Close();
  store.Open();  // a second open applies nothing again
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes"), QStringList{"2"});
}

TEST_F(LogStoreTest, AFailedUpdateIsRetriedAtTheNextOpen) {
  {
    LogStore store;
    store.Open();
    ExecSql(store.Connection(), "DROP TABLE log");
    ExecSql(store.Connection(), "DELETE FROM atualizacoes");
  }
  LogStore store;
  store.Open();
  EXPECT_TRUE(store.TabelaExiste("log"));
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes"), QStringList{"2"});
}

TEST_F(LogStoreTest, EntriesAreStoredIntactWithTheirUtcTime) {
  LogStore store;
  store.Open();
  const QString nasty = "O'Brien \"x\"'); DROP TABLE log; -- ção 😀";
  store.AddLog({7, "Importar Pedido", "PED'1", "E", nasty});
  store.AddLog({0, "Gerar Token", "", "I", ""});
  QSqlQuery q =
      ExecSql(store.Connection(),
              "SELECT perfil, operacao, identificador, tipo, mensagem, data FROM log ORDER BY id");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 7);
  EXPECT_EQ(q.value(2).toString(), "PED'1");
  EXPECT_EQ(q.value(4).toString(), nasty);
  const QDateTime stored = QDateTime::fromString(q.value(5).toString(), "yyyy-MM-dd HH:mm:ss");
  QDateTime utc = stored;
  utc.setTimeSpec(Qt::UTC);
  EXPECT_LE(qAbs(utc.secsTo(QDateTime::currentDateTimeUtc())), 5);
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 0);
  EXPECT_EQ(q.value(2).toString(), "");
}

TEST_F(LogStoreTest, CountsErrorsOfOneOperationBetweenLocalTimes) {
  LogStore store;
  store.Open();
  store.AddLog({1, "Importar Pedido", "a", "E", "x"});
  store.AddLog({1, "Importar Pedido", "b", "E", "x"});
  store.AddLog({1, "Importar Pedido", "c", "I", "x"});
  store.AddLog({1, "Gravar Pedido", "d", "E", "x"});
  const QDateTime now = QDateTime::currentDateTime();
  EXPECT_EQ(store.ContarErros("Importar Pedido", now.addSecs(-60), now.addSecs(60)), 2);
  EXPECT_EQ(store.ContarErros("Gravar Pedido", now.addSecs(-60), now.addSecs(60)), 1);
  EXPECT_EQ(store.ContarErros("Importar Pedido", now.addSecs(-3600), now.addSecs(-60)), 0);
}

TEST_F(LogStoreTest, ADamagedStoreIsRecreatedAtStart) {
  for (const QByteArray& garbage :
       {QByteArray("this is not a database at all").repeated(100),
        QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x7f')}) {
    dir.write("MonitorLog/log.db", garbage);
    LogStore store;
    EXPECT_TRUE(store.OpenAtStart());
    EXPECT_TRUE(store.TabelaExiste("log"));
    store.AddLog({1, "Importar Pedido", "", "I", "depois"});
    EXPECT_TRUE(TextLog().contains("LOG SQLITE: ")) << TextLog().toStdString();
  }
}

TEST_F(LogStoreTest, AnotherOpenErrorLeavesTheStoreClosedAndWritesIt) {
  QDir(dir.path()).rmdir("MonitorLog");
  dir.write("MonitorLog", "a file where the folder should be");
  LogStore store;
  EXPECT_FALSE(store.OpenAtStart());
  EXPECT_FALSE(store.IsOpen());
  EXPECT_THROW(store.AddLog({1, "Importar Pedido", "", "I", "perdida"}), Erro);
}

TEST_F(LogStoreTest, EntriesAndLinesFromAnyThreadLandInPostingOrder) {
  LogStore store;
  store.Open();
  SetMainLogStore(&store);
  const QString file = dir.file("MonitorLog/linhas.log");
  QThread* worker = QThread::create([&] {
    for (int i = 0; i < 50; ++i) {
      PostLogEntry({3, "Enviar NFe", QString::number(i), "I", "m"});
      PostLogLine(file, QString::number(i));
    }
  });
  worker->start();
  worker->wait();
  delete worker;
  test::DrainMainThread();
  SetMainLogStore(nullptr);
  QStringList expected;
  for (int i = 0; i < 50; ++i) expected << QString::number(i);
  EXPECT_EQ(Column(store, "SELECT identificador FROM log ORDER BY id"), expected);
  const QStringList lines =
      QString::fromUtf8(dir.read("MonitorLog/linhas.log")).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(lines[i].endsWith(" " + QString::number(i)));
}
