// The data module's start sequence and tray toggle on a real embedded ERP.
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QThread>

#include "app/dm_princ.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/dev_database.h"
#include "config/erp_parameters.h"
#include "config/firebird.h"
#include "log/log_handover.h"
#include "log/text_log.h"
#include "support/erp_database.h"
#include "support/espera.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
// Fills the app folder with copies of the ERP and access databases and records the access
// database's path to the ERP copy. It also writes an ini whose BD-ACESSO database is that copy and
// whose SERVER values are empty.
void PrepararPasta(test::TempAppDir& dir) {
  test::CopyErpDatabase(dir.file("erp.fdb"));
  test::CopyAcessoDatabase(dir.file("acesso.fdb"));
  GravarCaminhoAcesso(dir.file("acesso.fdb"), dir.file("erp.fdb"));
  dir.write("ZivaziVU.ini", "[BD-ACESSO]\nSERVER=\nDATABASE=" + dir.file("acesso.fdb").toUtf8() +
                                "\n[BD-ZPX]\nSERVER=\n");
}
}  // namespace

TEST(DataModule, StartsAndTheTrayToggleWritesTheAuditedParameter) {
  test::TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};
  PrepararPasta(dir);
  {
    TdmPrinc dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    EXPECT_TRUE(dm.Tray().ExibirNotificaes1->isChecked());  // the default "S"
    EXPECT_EQ(dm.TrayHint(), "Norvik Monitor - Versão: " + dm.Versao());
    EXPECT_NE(dm.FilaNotificacao(), nullptr);

    // Each toggle writes EXIBIR_NOTIFICACOES through the ERP connection, and each write leaves one
    // row in LOG_ALTERACOES.
    dm.Tray().ExibirNotificaes1->trigger();
    EXPECT_FALSE(dm.Tray().ExibirNotificaes1->isChecked());
    EXPECT_EQ(getParameter(dm.Conexoes().ZPX(), "NORVIK_MP", "EXIBIR_NOTIFICACOES", "?"), "N");
    dm.Tray().ExibirNotificaes1->trigger();
    EXPECT_EQ(getParameter(dm.Conexoes().ZPX(), "NORVIK_MP", "EXIBIR_NOTIFICACOES", "?"), "S");
    QSqlQuery audit =
        ExecSql(dm.Conexoes().ZPX(),
                "SELECT VRANT, VRATU FROM LOG_ALTERACOES WHERE ARQ = 'PARAM' ORDER BY ID");
    QStringList changes;
    while (audit.next()) changes << audit.value(0).toString() + ">" + audit.value(1).toString();
    // The first write found no stored value, so its previous value is empty; the changes are ">N"
    // and then "N>S".
    EXPECT_EQ(changes, (QStringList{">N", "N>S"}));
  }
}

TEST(DataModule, AtTheEndWhatTheWorkersQueuedLastIsWritten) {
  test::TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};
  PrepararPasta(dir);
  {
    // An interval that is no number: 3 minutes, announced as the pause begins.
    QSqlDatabase db = test::OpenEmbedded("setup", dir.file("erp.fdb"));
    // 'x' is not a whole number, so each worker logs "THREAD_INTERVALO inválido" as its pause
    // begins; that line tells the test both workers are pausing.
    ExecSql(db,
            "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
            "'THREAD_INTERVALO', 'x')");
  }
  // The setup connection is removed before the data module opens the same database.
  CloseConnection("setup");
  const QString arquivo = dir.file("MonitorLog/ultimas.log");
  {
    TdmPrinc dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    // Both workers pausing, so they stop at once when asked.
    const auto pausando = [&](const QString& log) {
      // The worker log paths are absolute, and dir.read takes a path relative to the folder.
      return QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(log)))
          .contains("THREAD_INTERVALO inválido");
    };
    ASSERT_TRUE(test::EsperarAte(
        [&] { return pausando(ArquivoLogPedido()) && pausando(ArquivoLogAtualizacao()); },
        std::chrono::seconds(30), test::Esperando::ServindoEventos));
    // A worker's last lines and entries, queued as the program ends.
    QThread* ultimo = QThread::create([&] {
      // Twenty lines and twenty entries are queued from a thread other than the main one, just
      // before the data module is destroyed.
      for (int i = 0; i < 20; ++i) {
        PostLogLine(arquivo, "linha " + QString::number(i));
        PostLogEntry({0, "Importar Pedido", QString::number(i), "E", "no fim"});
      }
    });
    ultimo->start();
    ultimo->wait();
    delete ultimo;
  }
  // Checked only after the data module is gone: every line queued at the end must be in the file.
  const QStringList linhas =
      QString::fromUtf8(dir.read("MonitorLog/ultimas.log")).split("\r\n", Qt::SkipEmptyParts);
  EXPECT_EQ(linhas.size(), 20);
  int entradas = -1;
  {
    QSqlDatabase log = QSqlDatabase::addDatabase("QSQLITE", "conferir");
    log.setDatabaseName(dir.file("MonitorLog/log.db"));
    ASSERT_TRUE(log.open());
    QSqlQuery q = ExecSql(log, "SELECT count(*) FROM log WHERE mensagem = 'no fim'");
    // entradas starts at -1, so a query that returns no row fails the check instead of passing as
    // zero.
    if (q.next()) entradas = q.value(0).toInt();
  }
  // The checking connection went out of scope with its block before its name is removed.
  QSqlDatabase::removeDatabase("conferir");
  EXPECT_EQ(entradas, 20);
  test::DrainMainThread();
}
