/*
 * Checks CarregarConfiguracoes, which fills TConnectionParams from a section of ZivaziVU.ini in
 * the program folder. It also checks DeploySettings with its nested DeploySettingsScope, which
 * supply NorvikMonitor.ini values such as passwords and the gateway host, and SplitServerPath. The
 * fixture gives each test a fresh temporary folder, captured message boxes and process end, and a
 * scope with empty settings. Defaults therefore apply unless a test opens another scope.
 */
#include <gtest/gtest.h>

#include "common/error.h"
#include "config/carregar_configuracoes.h"
#include "config/config_test_support.h"
#include "config/database_path.h"
#include "config/deploy_settings.h"
#include "support/temp_app_dir.h"

using namespace norvik;

namespace {
// Members are built in declaration order and torn down in reverse. The settings scope is given
// empty text, so defaults are in force rather than whatever file sits beside the executable.
struct ConfigFile : ::testing::Test {
  test::TempAppDir dir;
  test::CapturedUi ui;
  DeploySettingsScope settings{QByteArray()};
};
}  // namespace

TEST_F(ConfigFile, MissingKeysTakeTheirDefaults) {
  // CRLF line ends and backslashes in a value are read as written, and every key not present takes
  // its default.
  dir.write("ZivaziVU.ini", "[BD-ZPX]\r\nDATABASE=C:\\dados\\erp.fdb\r\n");
  TConnectionParams p;
  CarregarConfiguracoes(p, "BD-ZPX");
  EXPECT_EQ(p.Server, "localhost");
  EXPECT_EQ(p.Port, "3050");
  EXPECT_EQ(p.Database, "C:\\dados\\erp.fdb");
  EXPECT_EQ(p.UserName, "SYSDBA");
  EXPECT_EQ(p.VersaoFirebird, "2.5");
  EXPECT_EQ(p.Password, "pelicanux");
  EXPECT_TRUE(ui.Boxes().isEmpty());
}

// CHAVE picks one of eight built-in passwords. Then a scope that reads NorvikMonitor.ini nests
// inside the fixture's scope, and its [SENHAS] CHAVE2 replaces the second one until the test ends.
TEST_F(ConfigFile, ChaveSelectsThePasswordAndTheTableCanBeOverridden) {
  struct Case {
    const char* chave;
    const char* senha;
  } cases[] = {{"1", "pelicanux"}, {"2", "tobrax51"}, {"3", "TobRax51"}, {"4", "toBraX51"},
               {"5", "toB51Rax"},  {"6", "Tob51raX"}, {"7", "tob51rax"}, {"8", "tob77rax"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chave);
    dir.write("ZivaziVU.ini", QByteArray("[BD-ACESSO]\nCHAVE=") + c.chave + "\n");
    TConnectionParams p;
    CarregarConfiguracoes(p, "BD-ACESSO");
    EXPECT_EQ(p.Password.toStdString(), c.senha);
  }
  dir.write("NorvikMonitor.ini", "[SENHAS]\nCHAVE2=outra\n");
  DeploySettingsScope fromFile;  // the file beside the executable
  dir.write("ZivaziVU.ini", "[BD-ACESSO]\nCHAVE=2\n");
  TConnectionParams p;
  CarregarConfiguracoes(p, "BD-ACESSO");
  EXPECT_EQ(p.Password, "outra");
}

TEST_F(ConfigFile, AnInvalidChaveFailsNamingTheSectionTheKeyTheValueAndTheFile) {
  // Values outside 1 to 8 and non-integers such as "1.5" are refused. The message names the
  // section, the key, the full file path and the raw value.
  for (const char* chave : {"9", "0", "abc", "1.5"}) {
    SCOPED_TRACE(chave);
    dir.write("ZivaziVU.ini", QByteArray("[BD-ZPX]\nSERVER=db\nCHAVE=") + chave + "\n");
    TConnectionParams p;
    try {
      CarregarConfiguracoes(p, "BD-ZPX");
      FAIL() << "no error";
    } catch (const Erro& e) {
      EXPECT_EQ(e.message(), "Falha ao carregar o arquivo de configurações: BD-ZPX\nValor inválido "
                             "na chave CHAVE da seção [BD-ZPX] de " +
                                 dir.file("ZivaziVU.ini") + ": '" + chave +
                                 "' (um número de 1 a 8).");
    }
    EXPECT_EQ(p.Server, "db");  // what was read before the failure stays
  }
}

// No file is written, so the lookup fails. The error still arrives as a thrown Erro, while
// TerminationRequested records that the process should end. An immediate end would have surfaced
// as ProcessEnded, which this catch does not handle.
TEST_F(ConfigFile, AMissingFileRequestsTheEndAndNamesWhereItWasLookedFor) {
  TConnectionParams p;
  try {
    CarregarConfiguracoes(p, "BD-ZPX");
    FAIL() << "no error";
  } catch (const Erro& e) {
    EXPECT_EQ(e.message(), "Arquivo de configurações não encontrado: " + dir.file("ZivaziVU.ini") +
                               "\nO arquivo fica na pasta do programa, com as seções [BD-ACESSO] "
                               "e [BD-ZPX] (modelo: ZivaziVU.ini.example).");
  }
  // Told once, by whoever shows the error: no box of its own.
  EXPECT_TRUE(ui.Boxes().isEmpty());
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(ConfigFile, AGatewayHostWrittenAsAnHttpsAddressIsTakenAndAnythingElseIsRefused) {
  struct Case {
    const char* valor;
    const char* host;
    bool recusado;
  } cases[] = {
      {"gw.exemplo.com.br", "gw.exemplo.com.br", false},
      {"gw.exemplo.com.br:8443", "gw.exemplo.com.br:8443", false},
      {"https://gw.exemplo.com.br/", "gw.exemplo.com.br", false},
      {"HTTPS://10.0.0.5:8443", "10.0.0.5:8443", false},
      {"http://gw.exemplo.com.br", "", true},
      {"gw.exemplo.com.br/api", "", true},
      {"gw exemplo", "", true},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valor);
    DeploySettingsScope scope(QByteArray("[GATEWAY]\nHOST=") + c.valor + "\n");
    EXPECT_EQ(DeploySettings::Get().Value("GATEWAY", "HOST"), c.host);
    const QString problema = DeploySettings::Get().ProblemaHostGateway();
    EXPECT_EQ(!problema.isEmpty(), c.recusado) << problema.toStdString();
    if (c.recusado)
      EXPECT_TRUE(problema.startsWith(QString("Valor inválido em [GATEWAY] HOST de "
                                              "NorvikMonitor.ini: '") +
                                      c.valor + "'"))
          << problema.toStdString();
  }
}

// Settings scopes: the innermost is in force, each end brings back what was
// in force before it, and what is derived from settings follows the serial.
TEST(DeploySettingsScopes, NestAndBringBackWhatWasInForce) {
  test::TempAppDir dir;
  dir.write("NorvikMonitor.ini", "[SENHAS]\nCHAVE1=do-arquivo\n");
  DeploySettingsScope fromFile;
  // Serial identifies the settings in force, so code that derived something from them can compare
  // serials to notice a change.
  const quint64 fileSerial = DeploySettings::Get().Serial();
  EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "do-arquivo");
  EXPECT_EQ(DeploySettings::Get().Serial(), fileSerial);  // the same settings, the same serial
  {
    DeploySettingsScope outer("[SENHAS]\nCHAVE1=externa\n");
    EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "externa");
    // A copy taken now; later Set calls change only the settings in force, not this copy.
    const DeploySettings held = DeploySettings::Get();
    {
      DeploySettingsScope inner{QByteArray()};
      EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "pelicanux");  // the default
      // Opening an empty scope brings back the built-in defaults. Set replaces that scope's text
      // in place, which gives a new serial.
      EXPECT_EQ(DeploySettings::Get().ChaveSoma(), 40129);
      inner.Set("[DESCRAMBLER]\nSOMA=7\n");
      EXPECT_EQ(DeploySettings::Get().ChaveSoma(), 7);
      EXPECT_NE(DeploySettings::Get().Serial(), held.Serial());
    }
    EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "externa");
    EXPECT_EQ(DeploySettings::Get().Serial(), held.Serial());
    outer.Set("[SENHAS]\nCHAVE1=trocada\n");
    EXPECT_EQ(held.SenhaChave(1), "externa");  // settings already taken stay as they were
    EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "trocada");
  }
  EXPECT_EQ(DeploySettings::Get().SenhaChave(1), "do-arquivo");
  EXPECT_EQ(DeploySettings::Get().Serial(), fileSerial);
}

// A value of the form server[/port]:path is split. A drive letter such as "C:" is not taken as a
// server, the port defaults to 3050 when only the server is given, and a value with no server
// keeps Database whole.
TEST(SplitServerPath, SplitsServerPortAndPath) {
  struct Case {
    const char *value, *server, *port, *database;
  } cases[] = {
      {"C:\\x.fdb", "", "", "C:\\x.fdb"},
      {"host:C:\\x.fdb", "host", "3050", "C:\\x.fdb"},
      {"host/3051:C:\\x.fdb", "host", "3051", "C:\\x.fdb"},
      {"host:alias", "host", "3050", "alias"},
      {"dbhost/3051:C:\\dados\\erp.fdb", "dbhost", "3051", "C:\\dados\\erp.fdb"},
      {"/var/lib/erp.fdb", "", "", "/var/lib/erp.fdb"},
      {"host:/var/lib/erp.fdb", "host", "3050", "/var/lib/erp.fdb"},
      {"127.0.0.1/3055:/srv/db/erp.fdb", "127.0.0.1", "3055", "/srv/db/erp.fdb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    FbConnectionSettings s;
    s.Database = c.value;
    SplitServerPath(s);
    EXPECT_EQ(s.Server.toStdString(), c.server);
    EXPECT_EQ(s.Port.toStdString(), c.port);
    EXPECT_EQ(s.Database.toStdString(), c.database);
  }
}
