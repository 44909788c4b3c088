// The data module's start sequence and tray toggle on a real embedded ERP.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>

#include "app/dm_princ.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/dev_database.h"
#include "config/erp_parameters.h"
#include "config/firebird.h"
#include "log/log_handover.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
void PrepararPasta(test::TempAppDir& dir) {
  DeploySettings::Reload();
  test::CopyErpDatabase(dir.file("erp.fdb"));
  test::CopyAcessoDatabase(dir.file("acesso.fdb"));
  GravarCaminhoAcesso(dir.file("acesso.fdb"), dir.file("erp.fdb"));
  dir.write("ZivaziVU.ini", "[BD-ACESSO]\nSERVER=\nDATABASE=" + dir.file("acesso.fdb").toUtf8() +
                                "\n[BD-ZPX]\nSERVER=\n");
}
}  // namespace

TEST(DataModule, StartsAndTheTrayToggleWritesTheAuditedParameter) {
  test::TempAppDir dir;
  PrepararPasta(dir);
  {
    TdmPrinc dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    EXPECT_TRUE(dm.Tray().ExibirNotificaes1->isChecked());  // the default "S"
    EXPECT_EQ(dm.TrayHint(), "Norvik Monitor - Versão: " + dm.Versao());
    EXPECT_NE(dm.FilaNotificacao(), nullptr);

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
    EXPECT_EQ(changes, (QStringList{">N", "N>S"}));
  }
  DeploySettings::Reload();
}

TEST(DataModule, AtTheEndEverythingTheWorkersQueuedIsWritten) {
  test::TempAppDir dir;
  PrepararPasta(dir);
  {
    // Passes back to back over a profile that fails its check: every pass
    // queues text lines and an error entry.
    QSqlDatabase db = test::OpenEmbedded("setup", dir.file("erp.fdb"));
    ExecSql(db,
            "INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, STATUS_PI) "
            "VALUES (8, 3, 'Loja Incompleta', 'A')");
    ExecSql(db,
            "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
            "'THREAD_INTERVALO', '0')");
  }
  CloseConnection("setup");
  const QString pedido = dir.file("MonitorLog/NorvikMonitorPedido-" +
                                  QDate::currentDate().toString("yyyy-MM-dd") + ".log");
  {
    TdmPrinc dm;
    ASSERT_TRUE(dm.DataModuleCreate());
    while (
        QString::fromUtf8(dir.read(QDir(dir.path()).relativeFilePath(pedido))).count("Perfil: 8") <
        3)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Nothing is left for the event loop that no longer runs.
  EXPECT_EQ(PendingLogEntries(), 0u);
  const QByteArray escrito = dir.read(QDir(dir.path()).relativeFilePath(pedido));
  test::DrainMainThread();
  EXPECT_EQ(dir.read(QDir(dir.path()).relativeFilePath(pedido)), escrito);
  DeploySettings::Reload();
}
