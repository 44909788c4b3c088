#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>

#include "support/fuso_horario.h"
#include "common/error.h"
#include "common/sql.h"
#include "log/estado_log.h"
#include "log/log_checkpoint.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "log/notificacoes.h"
#include "log/text_log.h"
#include "platform/main_thread.h"
#include "support/espera.h"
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

TEST_F(LogStoreTest, AFreshStoreRecordsEveryUpdateButTheFirst) {
  const QStringList aplicadas{"2", "3", "4", "5"};
  LogStore store;
  store.Open();
  EXPECT_TRUE(store.TabelaExiste("atualizacoes"));
  EXPECT_TRUE(store.TabelaExiste("log"));
  EXPECT_FALSE(store.TabelaExiste("nada"));
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes ORDER BY codigo"), aplicadas);
  EXPECT_EQ(Column(store, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                          "'log%' ORDER BY name"),
            (QStringList{"log_data", "log_erros", "log_perfil_data"}));
  // Commits stay cheap: write-ahead logging.
  EXPECT_EQ(Column(store, "PRAGMA journal_mode"), QStringList{"wal"});
  store.Close();
  store.Open();  // a second open applies nothing again
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes ORDER BY codigo"), aplicadas);
}

TEST_F(LogStoreTest, TheErrorCountReadsOnlyItsIndex) {
  // At a million entries a count that reads the table costs a tenth of a
  // second after every step of every profile.
  LogStore store;
  store.Open();
  // The plan's text is in its fourth column.
  QSqlQuery q = ExecSql(store.Connection(),
                        "EXPLAIN QUERY PLAN SELECT count(lg.id) qtde  FROM log lg where lg.tipo "
                        "= 'E' and lg.operacao = 'x' and lg.perfil = 1 and lg.data between 'a' "
                        "and 'b'");
  QStringList passos;
  while (q.next()) passos << q.value(3).toString();
  EXPECT_TRUE(passos.join('|').contains("SEARCH lg USING COVERING INDEX log_erros (perfil=? AND "
                                        "operacao=? AND tipo=? AND data>? AND data<?)"))
      << passos.join('|').toStdString();
}

TEST_F(LogStoreTest, ABatchIsOneTransactionAndAFailingEntryCostsOnlyItself) {
  LogStore store;
  store.Open();
  // An entry the store refuses, as a full disk or a damaged page would.
  ExecSql(store.Connection(),
          "CREATE TRIGGER recusa BEFORE INSERT ON log WHEN NEW.identificador = 'recusada' "
          "BEGIN SELECT RAISE(ABORT, 'recusada'); END");
  const std::vector<LogEntry> lote{{1, "Importar Pedido", "a", "I", "m"},
                                   {1, "Importar Pedido", "recusada", "I", "m"},
                                   {1, "Importar Pedido", "c", "I", "m"}};
  EXPECT_THROW(store.AddLogs(lote), Erro);
  EXPECT_EQ(Column(store, "SELECT count(*) FROM log"), QStringList{"0"});  // all or none

  // Through the main thread's slices: the others are written one by one.
  SetMainLogStore(&store);
  for (const LogEntry& entry : lote) PostLogEntry(entry);
  test::DrainMainThread();
  SetMainLogStore(nullptr);
  EXPECT_EQ(Column(store, "SELECT identificador FROM log ORDER BY id"), (QStringList{"a", "c"}));
  EXPECT_TRUE(TextLog().contains("fdConnSQLite: ")) << TextLog().toStdString();
}

TEST_F(LogStoreTest, ACommittedBatchSurvivesACrashOfTheProcess) {
  LogStore store;
  store.Open();
  std::vector<LogEntry> lote;
  for (int i = 0; i < 300; ++i) lote.push_back({1, "Enviar NFe", QString::number(i), "I", "m"});
  store.AddLogs(lote);
  // What a killed process leaves: the file and its write-ahead log, as they
  // are on disk now (the store is still open, nothing checkpointed by force).
  QDir().mkpath(dir.file("depois"));
  for (const char* sufixo : {"", "-wal"})
    QFile::copy(LogStore::Path() + sufixo, dir.file(QString("depois/log.db") + sufixo));
  int n = -1;
  {
    QSqlDatabase copia = QSqlDatabase::addDatabase("QSQLITE", "depois");
    copia.setDatabaseName(dir.file("depois/log.db"));
    ASSERT_TRUE(copia.open());
    QSqlQuery q(copia);
    if (q.exec("SELECT count(*) FROM log") && q.next()) n = q.value(0).toInt();
  }
  QSqlDatabase::removeDatabase("depois");
  EXPECT_EQ(n, 300);
}

TEST_F(LogStoreTest, TheCheckpointThreadSleepsUntilSomethingWasWritten) {
  LogStore store;
  store.Open();
  store.AddLog({1, "Importar Pedido", "a", "I", "m"});
  LogCheckpointer checkpointer(LogStore::Path(), 20);
  checkpointer.start();
  auto esperar = [&](int checkpoints) {
    QElapsedTimer relogio;
    relogio.start();
    while (checkpointer.Checkpoints() < checkpoints && relogio.elapsed() < 10000)
      QThread::msleep(5);
    return checkpointer.Checkpoints();
  };
  QThread::msleep(200);  // ten intervals with nothing written
  EXPECT_EQ(checkpointer.Checkpoints(), 0);
  checkpointer.Avisar();
  checkpointer.Avisar();  // commits within one interval share a checkpoint
  EXPECT_EQ(esperar(1), 1);
  QThread::msleep(200);
  EXPECT_EQ(checkpointer.Checkpoints(), 1);
  checkpointer.Avisar();
  EXPECT_EQ(esperar(2), 2);
}

TEST_F(LogStoreTest, EntriesPastTheRetentionAreRemovedABatchAtATime) {
  LogStore store;
  store.Open();
  store.SetRetencaoDias(30);
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  std::vector<LogEntry> lote;
  for (int i = 0; i < LogStore::kLoteLimpeza + 10; ++i)
    lote.push_back({1, "Importar Pedido", "velha", "E", "m", agora.addDays(-31 - i % 300)});
  lote.push_back({1, "Importar Pedido", "no limite", "E", "m", agora.addDays(-30).addSecs(60)});
  store.AddLogs(lote);  // the first batch goes with this write
  EXPECT_EQ(Column(store, "SELECT count(*) FROM log WHERE identificador = 'velha'"),
            QStringList{"10"});
  store.AddLog({1, "Importar Pedido", "nova", "I", "m"});  // the rest with the next
  EXPECT_EQ(Column(store, "SELECT identificador FROM log ORDER BY id"),
            (QStringList{"no limite", "nova"}));
  // Done for the day: the next write removes nothing, however old.
  store.AddLog({1, "Importar Pedido", "velha", "I", "m", agora.addDays(-400)});
  EXPECT_EQ(Column(store, "SELECT count(*) FROM log"), QStringList{"3"});
  EXPECT_EQ(store.LimparExpirados(agora), 1);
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
  EXPECT_EQ(Column(store, "SELECT codigo FROM atualizacoes ORDER BY codigo"),
            (QStringList{"2", "3", "4", "5"}));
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
  const QDateTime stored = QDateTime::fromString(q.value(5).toString(), "yyyy-MM-dd HH:mm:ss.zzz");
  QDateTime utc = stored;
  utc.setTimeSpec(Qt::UTC);
  ASSERT_TRUE(utc.isValid()) << q.value(5).toString().toStdString();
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
  EXPECT_EQ(store.ContarErros(1, "Importar Pedido", now.addSecs(-60), now.addSecs(60)), 2);
  EXPECT_EQ(store.ContarErros(1, "Gravar Pedido", now.addSecs(-60), now.addSecs(60)), 1);
  EXPECT_EQ(store.ContarErros(1, "Importar Pedido", now.addSecs(-3600), now.addSecs(-60)), 0);
}

TEST_F(LogStoreTest, CountsOnlyTheProfilesOwnErrorsToTheMillisecond) {
  LogStore store;
  store.Open();
  // Profile 1 fails 700 ms into a second; profile 2 starts 200 ms later, in
  // the same second, and fails at 950 ms.
  const QDateTime t = QDateTime(QDate::currentDate().addDays(-2), QTime(14, 0, 5), Qt::UTC);
  store.AddLog({1, "Importar Pedido", "a", "E", "x", t.addMSecs(700)});
  store.AddLog({2, "Importar Pedido", "b", "E", "x", t.addMSecs(950)});
  struct Case {
    const char* name;
    int perfil;
    int inicioMs, fimMs;
    int expected;
  } cases[] = {
      {"the next profile does not see the previous one's error", 1, 900, 3000, 0},
      {"its own error counts", 2, 900, 3000, 1},
      {"the failing profile's own window", 1, 0, 800, 1},
      {"both bounds are inclusive", 2, 950, 950, 1},
      {"a window ending just before the entry", 2, 0, 949, 0},
  };
  // The workers take their bounds from the local clock: in the users' zone
  // as well as in UTC.
  for (const char* zona : {"UTC0", "<-03>3"}) {
    test::FusoHorario fuso(zona);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(zona) + ": " + c.name);
      EXPECT_EQ(store.ContarErros(c.perfil, "Importar Pedido", t.addMSecs(c.inicioMs).toLocalTime(),
                                  t.addMSecs(c.fimMs).toLocalTime()),
                c.expected);
    }
  }
}

TEST_F(LogStoreTest, EmptyTextsAreStoredAsEmptyTextNotNull) {
  LogStore store;
  store.Open();
  store.AddLog({0, QString(), QString(), "I", QString()});
  EXPECT_EQ(Column(store,
                   "SELECT count(*) FROM log WHERE operacao = '' AND identificador = '' "
                   "AND mensagem = ''"),
            QStringList{"1"});
  EXPECT_EQ(Column(store, "SELECT count(*) FROM atualizacoes WHERE versao <> '' OR versao IS NULL"),
            QStringList{"0"});
}

TEST_F(LogStoreTest, ALookupIsServedWhileALongQueueOfEntriesIsWritten) {
  LogStore store;
  store.Open();
  SetMainLogStore(&store);
  constexpr int kEntradas = 5000;
  size_t pendentesNaConsulta = 0;
  QThread* worker = QThread::create([&] {
    for (int i = 0; i < kEntradas; ++i)
      PostLogEntry({3, "Importar Pedido", QString::number(i), "E", "m"});
    CallOnMain([&] { pendentesNaConsulta = PendingLogEntries(); });
  });
  worker->start();
  while (!worker->wait(1)) QCoreApplication::processEvents();
  delete worker;
  // The lookup was answered between two slices of writing, not after all.
  EXPECT_GT(pendentesNaConsulta, 0u);
  while (PendingLogEntries() > 0) QCoreApplication::processEvents();
  test::DrainMainThread();
  SetMainLogStore(nullptr);
  const QStringList ids = Column(store, "SELECT identificador FROM log ORDER BY id");
  ASSERT_EQ(ids.size(), kEntradas);
  for (int i = 0; i < kEntradas; ++i) ASSERT_EQ(ids[i], QString::number(i));
}

TEST_F(LogStoreTest, CommittedEntriesReachTheStoresOwnFileWithinSeconds) {
  // What a power cut may cost is what the write-ahead log holds beyond the
  // last checkpoint: the checkpoints run by themselves, each second.
  LogStore store;
  store.Open();
  for (int i = 0; i < 50; ++i) store.AddLog({1, "Importar Pedido", QString::number(i), "I", "m"});
  auto noArquivo = [&] {
    // The store's file alone, as a power cut would leave it without its log.
    QFile::remove(dir.file("copia.db"));
    QFile::copy(LogStore::Path(), dir.file("copia.db"));
    int n = -1;
    {
      QSqlDatabase copia = QSqlDatabase::addDatabase("QSQLITE", "copia");
      copia.setDatabaseName(dir.file("copia.db"));
      if (copia.open()) {
        QSqlQuery q(copia);
        if (q.exec("SELECT count(*) FROM log") && q.next()) n = q.value(0).toInt();
      }
    }
    QSqlDatabase::removeDatabase("copia");
    return n;
  };
  int n = -1;
  test::EsperarAte(
      [&] {
        n = noArquivo();
        return n >= 50;
      },
      std::chrono::seconds(10));
  EXPECT_EQ(n, 50);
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

// A full disk: the store refuses every entry. They wait in memory, the
// failure is told once (a notification) and stays shown, and once the disk
// has room they are written before the newer ones.
TEST_F(LogStoreTest, EntriesAFullDiskRefusesWaitInMemoryAndTheFailureIsTold) {
  LogStore store;
  store.Open();
  TFilaNotificacao fila;
  SetFilaNotificacao(&fila);
  SetMainLogStore(&store);
  QSqlQuery paginas = ExecSql(store.Connection(), "PRAGMA page_count");
  ASSERT_TRUE(paginas.next());
  // The database can't grow past what it holds now, as on a full disk.
  ExecSql(store.Connection(), "PRAGMA max_page_count = " + paginas.value(0).toString());
  const auto postar = [](int i) {
    PostLogEntry({1, "Importar Pedido", QString::number(i), "E", QString(5000, 'x')});
  };
  for (int i = 0; i < 3; ++i) postar(i);
  test::DrainMainThread();
  EXPECT_EQ(RetainedLogEntries(), 3u);
  EXPECT_TRUE(ProblemaLogs().contains("database or disk is full")) << ProblemaLogs().toStdString();
  EXPECT_TRUE(ProblemaLogs().contains("3 entradas aguardam em memória"));
  postar(3);
  test::DrainMainThread();
  EXPECT_EQ(RetainedLogEntries(), 4u);
  ASSERT_EQ(fila.Tamanho(), 1u);  // told once, not per entry
  EXPECT_EQ(fila.Retirar()->Tipo, tnErro);

  ExecSql(store.Connection(), "PRAGMA max_page_count = 1073741823");
  postar(4);
  test::DrainMainThread();
  EXPECT_EQ(Column(store, "SELECT identificador FROM log ORDER BY id"),
            (QStringList{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(RetainedLogEntries(), 0u);
  EXPECT_TRUE(ProblemaLogs().isEmpty()) << ProblemaLogs().toStdString();
  SetMainLogStore(nullptr);
  SetFilaNotificacao(nullptr);
}
