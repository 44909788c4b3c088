#include <gtest/gtest.h>

#include <QSqlQuery>

#include "common/error.h"
#include "common/sql.h"
#include "config/config_test_support.h"
#include "config/deploy_settings.h"
#include "config/dev_database.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
struct ErpConnectionsTest : ::testing::Test {
  test::TempAppDir dir;
  test::CapturedUi ui;
  QString erp = dir.file("erp.fdb");
  QString acesso = dir.file("acesso.fdb");

  DeploySettingsScope settings{QByteArray()};

  void SetUp() override {
    test::CopyErpDatabase(erp);
    test::CopyAcessoDatabase(acesso);
    WriteIni(acesso, dir.file("fallback.fdb"));
  }
  void TearDown() override { CloseConnection(ErpConnections::kConZPX); }
  void WriteIni(const QString& acessoPath, const QString& zpxPath, const QByteArray& extra = {}) {
    dir.write("ZivaziVU.ini", "[BD-ACESSO]\r\nSERVER=\r\nDATABASE=" + acessoPath.toUtf8() + "\r\n" +
                                  extra + "[BD-ZPX]\r\nSERVER=\r\nDATABASE=" + zpxPath.toUtf8() +
                                  "\r\n");
  }
  // Runs f, expecting it to raise Erro; returns the message.
  template <class F>
  QString ErrorOf(F f) {
    try {
      f();
    } catch (const Erro& e) {
      return e.message();
    }
    ADD_FAILURE() << "no error";
    return {};
  }
};
}  // namespace

TEST_F(ErpConnectionsTest, OpensTheDatabaseWhosePathTheAccessDatabaseKeeps) {
  {
    QSqlDatabase db = test::OpenEmbedded("setup", erp);
    ExecSql(db,
            "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('PROD_ESTOQUE', "
            "'PROD_ESTOQUE_MOV', 'S')");
    db.commit();
  }
  CloseConnection("setup");
  GravarCaminhoAcesso(acesso, erp);

  ErpConnections conexoes;
  QSqlDatabase db = conexoes.ConectarZPX();
  EXPECT_TRUE(db.isOpen());
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
  EXPECT_EQ(conexoes.ZPXSettings().Server, "");
  EXPECT_EQ(conexoes.ZPXSettings().DriverID, "FirebirdNorvik3.0");
  EXPECT_EQ(conexoes.ProdEstoqueMov(), "S");
  EXPECT_FALSE(QSqlDatabase::database(ErpConnections::kConAcesso, false).isOpen());
  EXPECT_TRUE(ui.Boxes().isEmpty());
}

TEST_F(ErpConnectionsTest, AnEmptyAccessTableFallsBackToTheConfiguredDatabase) {
  WriteIni(acesso, erp);
  ErpConnections conexoes;
  EXPECT_EQ(conexoes.getSenha(), "");
  conexoes.ConectarZPX();
  EXPECT_EQ(conexoes.ZPXSettings().Database, erp);
  EXPECT_EQ(conexoes.ProdEstoqueMov(), "");
}

TEST_F(ErpConnectionsTest, AStoredServerPathIsSplit) {
  GravarCaminhoAcesso(acesso, "127.0.0.1/1:/srv/erp.fdb");
  ErpConnections conexoes;
  EXPECT_FALSE(ErrorOf([&] { conexoes.ConectarZPX(); }).isEmpty());  // nothing listens on port 1
  EXPECT_EQ(conexoes.ZPXSettings().Server, "127.0.0.1");
  EXPECT_EQ(conexoes.ZPXSettings().Port, "1");
  EXPECT_EQ(conexoes.ZPXSettings().Database, "/srv/erp.fdb");
  ASSERT_EQ(ui.Boxes().size(), 1);
  EXPECT_TRUE(ui.Boxes()[0].startsWith("Conectar: "));
}

TEST_F(ErpConnectionsTest, AFailedAccessLookupIsLatchedForTheLifeOfTheProcess) {
  WriteIni(acesso, erp, "CHAVE=9\r\n");
  ErpConnections conexoes;
  const QString expected = "Ocorreu um erro ao buscar o caminho do banco de dados.";
  EXPECT_EQ(ErrorOf([&] { conexoes.ConectarZPX(); }), expected);
  EXPECT_TRUE(conexoes.ErroAcesso());
  WriteIni(acesso, erp);  // even once the file is mended, no new attempt is made
  EXPECT_EQ(ErrorOf([&] { conexoes.ConectarZPX(); }), expected);
}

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

TEST(MonitorProcessPattern, NamesThisProgramsExecutable) {
#ifdef Q_OS_WIN
  EXPECT_EQ(MonitorProcessPattern("NorvikMonitor"), "%NORVIKMONITOR.EXE%");
#else
  EXPECT_EQ(MonitorProcessPattern("NorvikMonitor"), "%/NORVIKMONITOR");
#endif
}
