// The remote path of the ERP connection against a real Firebird server on
// loopback, which the test script starts when none is listening.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/config_test_support.h"
#include "config/deploy_settings.h"
#include "config/dev_database.h"
#include "config/erp_connections.h"
#include "common/sql.h"
#include "common/vigia_comandos.h"
#include "config/firebird.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
struct RemoteServer : ::testing::Test {
  test::TempAppDir dir;
  test::CapturedUi ui;
  QTemporaryDir dataDir;  // outside the app folder, where the server reads it
  QString erp;
  DeploySettingsScope settings{QByteArray()};

  void SetUp() override {
    if (test::RemoteServerHost().isEmpty())
      GTEST_SKIP() << "no Firebird server (NORVIK_TEST_FB_HOST)";
    QFile::setPermissions(dataDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::WriteOther |
                                              QFile::ExeOther);
    erp = dataDir.filePath("erp.fdb");
    test::CopyErpDatabase(erp);
    test::CopyAcessoDatabase(dir.file("acesso.fdb"));
    // The server's SYSDBA password is installed as the password of CHAVE 1.
    settings.Set("[SENHAS]\nCHAVE1=" + test::RemoteServerPassword().toUtf8() + "\n");
    dir.write("ZivaziVU.ini", "[BD-ACESSO]\nSERVER=\nDATABASE=" + dir.file("acesso.fdb").toUtf8() +
                                  "\n[BD-ZPX]\nUSER=SYSDBA\n");
    GravarCaminhoAcesso(dir.file("acesso.fdb"),
                        test::RemoteServerHost() + "/" + test::RemoteServerPort() + ":" + erp);
  }
  void TearDown() override {
    CloseConnection(ErpConnections::kConZPX);
    CloseConnection("outro-monitor");
  }
  // Another attachment of this process over TCP to the same database.
  void AnotherAttachment() {
    OpenFirebird("outro-monitor", {"", erp, test::RemoteServerHost(), test::RemoteServerPort(),
                                   "SYSDBA", test::RemoteServerPassword()});
  }
  static QString ThisProgram() {
    return QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
  }
};
}  // namespace

TEST_F(RemoteServer, ConnectsThroughHostPortAndPath) {
  ErpConnections conexoes(ThisProgram());
  QSqlDatabase db = conexoes.ConectarZPX();
  ASSERT_TRUE(db.isOpen());
  EXPECT_EQ(conexoes.ZPXSettings().Server, test::RemoteServerHost());
  EXPECT_EQ(conexoes.ZPXSettings().Port, test::RemoteServerPort());
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
  EXPECT_TRUE(ui.Boxes().isEmpty());  // alone on the database: no refusal
}

TEST_F(RemoteServer, ASecondMonitorOnTheSameDatabaseIsRefused) {
  // Another attachment of a process with this program's name: a monitor
  // already running against the database.
  AnotherAttachment();
  ErpConnections conexoes(ThisProgram());
  try {
    conexoes.ConectarZPX();
    FAIL() << "the second monitor was not refused";
  } catch (const test::ProcessEnded& ended) {
    EXPECT_EQ(ended.code, 0);
  }
  ASSERT_EQ(ui.Boxes().size(), 1);
  EXPECT_EQ(ui.Boxes()[0],
            "Conectar: NorvikMonitor já está em execução. Não é possível executar novamente.");
}

TEST_F(RemoteServer, OtherProgramsAttachmentsAreNotMonitors) {
  AnotherAttachment();
  ErpConnections conexoes(QStringLiteral("NorvikMonitor"));
  EXPECT_TRUE(conexoes.ConectarZPX().isOpen());
  EXPECT_TRUE(ui.Boxes().isEmpty());
}

// An ERP user who changed a row and left the screen open holds its lock for
// as long as the transaction stays open: the monitor's statement on that row
// gives up after [BD] LIMITE_BLOQUEIO seconds instead of waiting for ever,
// and a row changed after the monitor's transaction began is a conflict, not
// a failure of the order.
TEST_F(RemoteServer, AStatementWaitingOnAnotherConnectionsLockGivesUpAtTheLimit) {
  settings.Set("[SENHAS]\nCHAVE1=" + test::RemoteServerPassword().toUtf8() +
               "\n[BD]\nLIMITE_BLOQUEIO=1\n");
  const FbConnectionSettings remoto{"", erp, test::RemoteServerHost(), test::RemoteServerPort(),
                                    "SYSDBA", test::RemoteServerPassword()};
  QSqlDatabase usuario = OpenFirebird("usuario-erp", remoto);
  QSqlDatabase monitor = OpenFirebird("outro-monitor", remoto);
  const QString alterar = "UPDATE PARAM SET VALOR_PA = :V WHERE GRUPO_PA = 'T' AND PARAM_PA = 'P'";
  ExecSql(usuario, "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('T', 'P', '0')");

  ASSERT_TRUE(usuario.transaction());
  ExecSql(usuario, alterar, {{":V", "usuario"}});
  ASSERT_TRUE(monitor.transaction());
  try {
    ExecSql(monitor, alterar, {{":V", "monitor"}});
    FAIL() << "the statement did not give up";
  } catch (const ErroBloqueio& e) {
    EXPECT_TRUE(e.message().contains("passou de 1 s")) << e.message().toStdString();
  }
  monitor.rollback();
  // The connection stays usable once the user is done.
  ASSERT_TRUE(usuario.commit());
  ASSERT_TRUE(monitor.transaction());
  ExecSql(monitor, alterar, {{":V", "monitor"}});
  ASSERT_TRUE(monitor.commit());

  // The user changes the row after the monitor's transaction began.
  ASSERT_TRUE(monitor.transaction());
  ExecSql(monitor, "SELECT VALOR_PA FROM PARAM WHERE GRUPO_PA = 'T'");
  ExecSql(usuario, alterar, {{":V", "usuario de novo"}});
  EXPECT_THROW(ExecSql(monitor, alterar, {{":V", "monitor"}}), ErroBloqueio);
  monitor.rollback();
  usuario = {};
  monitor = {};
  CloseConnection("usuario-erp");
}
