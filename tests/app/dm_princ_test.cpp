// The data module's start sequence and tray toggle on a real embedded ERP.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "app/dm_princ.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "config/dev_database.h"
#include "config/erp_parameters.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

TEST(DataModule, StartsAndTheTrayToggleWritesTheAuditedParameter) {
  test::TempAppDir dir;
  DeploySettingsScope settings{QByteArray()};
  test::CopyErpDatabase(dir.file("erp.fdb"));
  test::CopyAcessoDatabase(dir.file("acesso.fdb"));
  GravarCaminhoAcesso(dir.file("acesso.fdb"), dir.file("erp.fdb"));
  dir.write("ZivaziVU.ini", "[BD-ACESSO]\nSERVER=\nDATABASE=" + dir.file("acesso.fdb").toUtf8() +
                                "\n[BD-ZPX]\nSERVER=\n");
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
}
