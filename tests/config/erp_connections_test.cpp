/*
 * Tests how ErpConnections finds and opens the ERP database. Each test copies the ERP and access
 * databases into a temporary app folder and writes ZivaziVU.ini naming both. The path comes first
 * from the access database's BD_PRINCIPAL table, which GravarCaminhoAcesso writes. When that table
 * is empty it comes from the ini's [BD-ZPX] section, and a locator set with SetLocator can replace
 * both. The tests call ConectarZPX and then check the resolved ZPXSettings, the message boxes
 * CapturedUi recorded and the error or process end that was raised.
 */
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "config/config_test_support.h"
#include "config/deploy_settings.h"
#include "config/descrambler.h"
#include "config/dev_database.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "platform/codepage.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
// Members are initialised in declaration order, so dir must stay above erp and acesso, whose
// initialisers call dir.file.
struct ErpConnectionsTest : ::testing::Test {
  test::TempAppDir dir;
  test::CapturedUi ui;
  QString erp = dir.file("erp.fdb");
  QString acesso = dir.file("acesso.fdb");

  DeploySettingsScope settings{QByteArray()};

  void SetUp() override {
    // Fresh copies for every test, so a path written or a table dropped by one test is never seen
    // by the next.
    test::CopyErpDatabase(erp);
    test::CopyAcessoDatabase(acesso);
    // The ini points [BD-ZPX] at fallback.fdb, a file SetUp never creates, so a test that reaches
    // the fallback must first rewrite the ini with a real path.
    WriteIni(acesso, dir.file("fallback.fdb"));
  }
  // Qt connection names are process-wide, so the ZPX connection is closed here to keep the next
  // test's ErpConnections from finding it already open.
  void TearDown() override { CloseConnection(ErpConnections::kConZPX); }
  // The extra bytes land between the two sections and so belong to [BD-ACESSO];
  // AFailedAccessLookup relies on this for CHAVE=9.
  void WriteIni(const QString& acessoPath, const QString& zpxPath, const QByteArray& extra = {}) {
    dir.write("ZivaziVU.ini", "[BD-ACESSO]\r\nSERVER=\r\nDATABASE=" + acessoPath.toUtf8() + "\r\n" +
                                  extra + "[BD-ZPX]\r\nSERVER=\r\nDATABASE=" + zpxPath.toUtf8() +
                                  "\r\n");
  }
  // Runs f, expecting it to raise Erro; returns the message.
  template <class F>
  QString ErrorOf(F f) {
    // Only Erro is caught; any other exception escapes and fails the test.
    try {
      f();
    } catch (const Erro& e) {
      return e.message();
    }
    // This is a non-fatal failure, so the caller's later checks still run against the empty
    // result.
    ADD_FAILURE() << "no error";
    return {};
  }
};
}  // namespace

// The path stored in the access database wins over the ini. An empty Server means a local
// attachment. The access connection is closed again once the path has been read.
TEST_F(ErpConnectionsTest, OpensTheDatabaseWhosePathTheAccessDatabaseKeeps) {
  GravarCaminhoAcesso(acesso, erp);

  ErpConnections conexoes;
  QSqlDatabase db = conexoes.ConectarZPX();
  EXPECT_TRUE(db.isOpen());
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
  EXPECT_EQ(conexoes.ZPXSettings().Server, "");
  EXPECT_EQ(conexoes.ZPXSettings().DriverID, "FirebirdNorvik3.0");
  EXPECT_FALSE(QSqlDatabase::database(ErpConnections::kConAcesso, false).isOpen());
  EXPECT_TRUE(ui.Boxes().isEmpty());
}

// The fresh access copy holds no path, so getSenha returns empty and the ini's [BD-ZPX] DATABASE
// is used. The ini is rewritten because SetUp's fallback file doesn't exist.
TEST_F(ErpConnectionsTest, AnEmptyAccessTableFallsBackToTheConfiguredDatabase) {
  WriteIni(acesso, erp);
  ErpConnections conexoes;
  EXPECT_EQ(conexoes.getSenha(), "");
  conexoes.ConectarZPX();
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
}

TEST_F(ErpConnectionsTest, AStoredServerPathIsSplitAndAnUnreachableServerIsNamedWithItsPort) {
  GravarCaminhoAcesso(acesso, "127.0.0.1/1:/srv/erp.fdb");
  ErpConnections conexoes;
  // Nothing listens on port 1: the handler showed it, the caller is told so.
  QString erro;
  try {
    conexoes.ConectarZPX();
    ADD_FAILURE() << "no error";
  } catch (const ErroConexao& e) {
    erro = e.message();
  }
  EXPECT_EQ(conexoes.ZPXSettings().Server, "127.0.0.1");
  EXPECT_EQ(conexoes.ZPXSettings().Port, "1");
  EXPECT_EQ(conexoes.ZPXSettings().Database, "/srv/erp.fdb");
  ASSERT_EQ(ui.Boxes().size(), 1);
  EXPECT_TRUE(ui.Boxes()[0].startsWith("Conectar: "));
  // Where it went and where that came from, in the box and in the error.
  const QString endereco = "Servidor: 127.0.0.1, porta 1, banco: /srv/erp.fdb (caminho guardado "
                           "no banco de acesso";
  // The box and the ErroConexao message must both carry the address, where it came from and the
  // ini file's path.
  for (const QString& texto : {ui.Boxes()[0], erro}) {
    EXPECT_TRUE(texto.contains(endereco)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(dir.file("ZivaziVU.ini"))) << texto.toStdString();
  }
}

// CHAVE must be 1 to 8, so 9 makes reading [BD-ACESSO] fail. ErroAcesso then stays true, and later
// calls repeat the same message without reading the file again.
TEST_F(ErpConnectionsTest, AFailedAccessLookupIsLatchedForTheLifeOfTheProcess) {
  WriteIni(acesso, erp, "CHAVE=9\r\n");
  ErpConnections conexoes;
  // The reason follows on its own line: the key, its value and the file.
  const QString expected =
      "Ocorreu um erro ao buscar o caminho do banco de dados.\nFalha ao carregar o arquivo de "
      "configurações: BD-ACESSO\nValor inválido na chave CHAVE da seção [BD-ACESSO] de " +
      dir.file("ZivaziVU.ini") + ": '9' (um número de 1 a 8).";
  EXPECT_EQ(ErrorOf([&] { conexoes.ConectarZPX(); }), expected);
  EXPECT_TRUE(conexoes.ErroAcesso());
  WriteIni(acesso, erp);  // even once the file is mended, no new attempt is made
  EXPECT_EQ(ErrorOf([&] { conexoes.ConectarZPX(); }), expected);
}

// Either file missing shows one box and ends the process with code 0. Boxes are cleared per case
// because the fixture's ui is shared across the loop.
TEST_F(ErpConnectionsTest, AMissingDatabaseFileIsReportedAndEndsTheProcess) {
  struct Case {
    const char* name;
    bool acessoMissing;
    const char* prefix;
  } cases[] = {
      {"access database", true, "Conectar: Caminho do banco de Acesso não localizado.\n\r"},
      {"ERP database", false, "Conectar: Caminho do banco não localizado.\n\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Boxes().clear();
    // The first case points [BD-ACESSO] at an absent file. The second keeps the access database
    // but stores an absent ERP path in it.
    if (c.acessoMissing) {
      WriteIni(dir.file("nenhum-acesso.fdb"), erp);
    } else {
      WriteIni(acesso, erp);
      GravarCaminhoAcesso(acesso, dir.file("nenhum-erp.fdb"));
    }
    ErpConnections conexoes;
    try {
      conexoes.ConectarZPX();
      ADD_FAILURE() << "the process did not end";
    } catch (const test::ProcessEnded& ended) {
      EXPECT_EQ(ended.code, 0);
    }
    ASSERT_EQ(ui.Boxes().size(), 1);
    EXPECT_TRUE(ui.Boxes()[0].startsWith(c.prefix)) << ui.Boxes()[0].toStdString();
  }
}

// The first callback turns the locator on and the second supplies the entry. With nullopt the
// connection fails with an error, and with an entry its path and password are used as they are.
TEST_F(ErpConnectionsTest, TheLocatorsSelectedEntryReplacesTheConfiguration) {
  ErpConnections conexoes;
  std::optional<LocatorDatabase> selected;
  conexoes.SetLocator([] { return true; }, [&] { return selected; });
  EXPECT_EQ(ErrorOf([&] { conexoes.ConectarZPX(); }), "Não existe banco configurado.");

  selected = LocatorDatabase{erp, "segredo"};
  conexoes.ConectarZPX();
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
  EXPECT_EQ(conexoes.ZPXSettings().Password, "segredo");
  EXPECT_FALSE(conexoes.FConnZPXParams.Loaded);  // the configuration file was not read
}

// The column is first filled with all 256 byte values under four column types to check that
// getSenha returns every byte. After that, a scrambled real path is stored and must open the ERP
// database.
TEST_F(ErpConnectionsTest, TheStoredPathIsReadAsBytesWhateverTheColumnsType) {
  // Every byte value, NUL and the five bytes Windows-1252 leaves undefined
  // among them: a scrambled path may hold any of them.
  QByteArray todos;
  for (int b = 0; b < 256; ++b) todos.append(static_cast<char>(b));
  const QByteArray caminho = Scramble(ToWin1252(erp), ConfiguredScrambleKeys());
  const char* tipos[] = {"BLOB SUB_TYPE 0", "VARCHAR(300) CHARACTER SET NONE",
                         "VARCHAR(300) CHARACTER SET OCTETS", "VARCHAR(300) CHARACTER SET WIN1252"};
  for (const char* tipo : tipos) {
    SCOPED_TRACE(tipo);
    // Closes the previous iteration's ZPX connection before the table it read from is dropped and
    // recreated.
    CloseConnection(ErpConnections::kConZPX);
    {
      // The inner scope destroys the QSqlDatabase handle before CloseConnection, so no handle
      // still refers to the connection being removed.
      QSqlDatabase db = test::OpenEmbedded("setup", acesso);
      ExecSql(db, "DROP TABLE BD_PRINCIPAL");
      db.commit();
      ExecSql(db, QString("CREATE TABLE BD_PRINCIPAL (SENHA %1)").arg(tipo));
      db.commit();
      ExecSql(db, "INSERT INTO BD_PRINCIPAL (SENHA) VALUES (x'" + todos.toHex() + "')");
      db.commit();
    }
    CloseConnection("setup");
    {
      ErpConnections conexoes;
      QByteArray lido = ToWin1252(conexoes.getSenha());
      // getSenha hands a NUL byte back as the text "\zero", so it is turned back into a NUL before
      // the bytes are compared.
      lido.replace("\\zero", QByteArray(1, '\0'));
      EXPECT_EQ(lido.toHex().toStdString(), todos.toHex().toStdString());
    }
    {
      QSqlDatabase db = test::OpenEmbedded("setup", acesso);
      ExecSql(db, "DELETE FROM BD_PRINCIPAL");
      ExecSql(db, "INSERT INTO BD_PRINCIPAL (SENHA) VALUES (x'" + caminho.toHex() + "')");
      db.commit();
    }
    CloseConnection("setup");
    ErpConnections conexoes;
    EXPECT_TRUE(conexoes.ConectarZPX().isOpen());
    EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
    EXPECT_TRUE(ui.Boxes().isEmpty()) << ui.Boxes().join('\n').toStdString();
  }
}

// With BD_PRINCIPAL dropped, the lookup query fails. getSenha returns "ERRO", one box names the
// table, and the access connection is left closed.
TEST_F(ErpConnectionsTest, AFailedAccessQueryIsShownByTheAccessHandlerAndIsAnError) {
  {
    QSqlDatabase db = test::OpenEmbedded("setup", acesso);
    ExecSql(db, "DROP TABLE BD_PRINCIPAL");
    db.commit();
  }
  CloseConnection("setup");
  ErpConnections conexoes;
  EXPECT_EQ(conexoes.getSenha(), "ERRO");
  ASSERT_EQ(ui.Boxes().size(), 1);
  EXPECT_TRUE(ui.Boxes()[0].startsWith("Conectar: ")) << ui.Boxes()[0].toStdString();
  EXPECT_TRUE(ui.Boxes()[0].contains("BD_PRINCIPAL", Qt::CaseInsensitive))
      << ui.Boxes()[0].toStdString();
  EXPECT_FALSE(QSqlDatabase::database(ErpConnections::kConAcesso, false).isOpen());
}

// Runs the monitor-count condition once per process path against RDB$DATABASE, whose single row
// makes the count 1 on a match and 0 otherwise. UPPER makes the match case-blind. A longer file
// name and a folder called NorvikMonitor must not match.
TEST_F(ErpConnectionsTest, AMonitorIsRecognisedWhicheverPlatformItRunsOn) {
  const MonitorProcessPatterns padroes = MonitorProcessPatternsFor("NorvikMonitor");
  struct Case {
    const char* processo;
    bool monitor;
  } cases[] = {
      {"C:\\Program Files\\Norvik\\NorvikMonitor.exe", true},
      {"c:\\norvik\\norvikmonitor.EXE", true},
      {"/opt/norvik/NorvikMonitor", true},
      {"/opt/norvik/NorvikMonitorTeste", false},
      {"/opt/NorvikMonitor/isql-fb", false},
      {"C:\\Norvik\\Launcher.exe", false},
  };
  QSqlDatabase db = test::OpenEmbedded("padroes", erp);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processo);
    // The after-connect count's condition, on one value.
    QSqlQuery q = ExecSql(db,
                          "SELECT COUNT(*) FROM RDB$DATABASE WHERE UPPER(CAST(:P AS VARCHAR(200))) "
                          "LIKE :WINDOWS OR UPPER(CAST(:P2 AS VARCHAR(200))) LIKE :POSIX",
                          {{":P", c.processo},
                           {":P2", c.processo},
                           {":WINDOWS", padroes.windows},
                           {":POSIX", padroes.posix}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), c.monitor ? 1 : 0);
  }
}
