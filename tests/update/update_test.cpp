// The update check against the simulator's version service and download
// host over HTTPS: comparing versions, reading the service's replies,
// downloading signed builds, and the hand-over to the launcher.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "common/error.h"
#include "config/deploy_settings.h"
#include "config/zpx_connection.h"
#include "locator_service.h"
#include "support/atualizacoes_simuladas.h"
#include "support/temp_app_dir.h"
#include "update/assinatura.h"
#include "update/atualizacao.h"
#include "update/download.h"
#include "update/script_launcher.h"
#include "update/versao.h"

using namespace norvik;

namespace {

// The script of a hand-over with download base B, as the launcher receives it.
QString ScriptEsperado(const QString& base) {
  return "[{'command':'download','url':'" + base +
         "/atualizacoes/NorvikMonitor.exe','path':'$APP_PATH/NorvikMonitor_update.exe'},"
         "{'command':'closeapp','source':'NorvikMonitor.exe','retry':1,'interval':1000},"
         "{'command':'wait','time':1000},"
         "{'command':'delete','source':'$APP_PATH/NorvikMonitor.exe'},"
         "{'command':'move','source':'$APP_PATH/NorvikMonitor_update.exe','destiny':'$APP_PATH/"
         "NorvikMonitor.exe'},"
         "{'command':'wait','internaval':500},"
         "{'command':'runfile','source':'$APP_PATH/NorvikMonitor.exe','directory':'$APP_PATH/"
         "NorvikMonitor','show':0,'params':''}]";
}

class Atualizacao : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::AtualizacoesSimuladas servicos{dir.path()};
  test::ChaveTeste& chave = servicos.chave;
  std::unique_ptr<sim::Simulator>& sim = servicos.sim;
  std::unique_ptr<DeploySettingsScope> settings;
  TZPXConnection zpx;
  QStringList log;
  QStringList downloads;              // "url -> destino"
  QStringList entregues;              // scripts handed to the launcher
  QString versaoLauncher = "1.0.40";  // what the launcher beside the monitor says it is

  void SetUp() override {
    const QByteArray base = Base().toUtf8();
    settings = std::make_unique<DeploySettingsScope>(
        "[ATUALIZACAO]\nURL_VERSAO=" + base + "\nURL_DOWNLOAD=" + base +
        "/\nCHAVE_PUBLICA=" + chave.Publica().toBase64() + "\n" + servicos.Confianca());
  }
  void TearDown() override { settings.reset(); }

  QString Base() const { return servicos.Base(); }
  sim::UpdateService& Servico() { return *servicos.servico; }

  TAmbienteAtualizacao Ambiente(const QString& versaoMonitor = "1.0.43") {
    TAmbienteAtualizacao a;
    a.Zpx = &zpx;
    a.PastaApp = dir.path();
    a.VersaoMonitor = versaoMonitor;
    a.Log = [this](const QString& t) { log << t; };
    a.VersaoArquivo = [this](const QString&) { return versaoLauncher; };
    a.Download = [this](const QString& url, const QString& destino) {
      downloads << url + " -> " + destino;
    };
    a.IniciarLauncher = [this](const QString& launcher, const QString& script) {
      EXPECT_EQ(launcher, dir.file(NomeLocal(kArquivoLauncher)));
      entregues << script;
      return true;
    };
    return a;
  }
};

}  // namespace

TEST(CompareVersion, ComparesPartByPartWeightedByTheirNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.0.43", "1.0.44", 1}, {"1.0.44", "1.0.43", 2}, {"1.0.43", "1.0.43", 0},
      {"2.0.0", "1.99.99", 2}, {"1.0", "1.0.0", 1},     {"1.0.0.1", "1.0.1", 2},
      {"0.0.9", "0.1", 2},  // different part counts: compared by value as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareVersion(c.a, c.b), c.expected);
  }
}

TEST(CompareVersion, RefusesPartsAbove99AndPartsThatAreNotNumbers) {
  struct Case {
    const char* a;
    const char* b;
    const char* erro;
  } cases[] = {
      {"1.0.43", "1.0.100", "Não foi possível comparar as versões."},
      {"1.0.100", "1.0.43", "Não foi possível comparar as versões."},
      {"1.0.x", "1.0.1", "'x' não é um número inteiro válido"},
      {"", "1.0.1", "'' não é um número inteiro válido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    try {
      CompareVersion(c.a, c.b);
      ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
      EXPECT_EQ(e.message(), QString(c.erro));
    }
  }
}

TEST(ScriptLauncher, IsTheSevenCommandsWithoutBlanksOrDoubleQuotes) {
  const QString script = ScriptLauncher("https://downloads.exemplo.com.br");
  EXPECT_EQ(script, ScriptEsperado("https://downloads.exemplo.com.br"));
  EXPECT_FALSE(script.contains('"'));
  EXPECT_FALSE(script.contains(' '));
}

// The maker's version service: only a quoted version is a version; anything
// else is logged and means "no update".
TEST_F(Atualizacao, VersionReadsOnlyAQuotedVersion) {
  using R = sim::UpdateService::VersionReply;
  struct Case {
    const char* name;
    std::function<void()> script;
    const char* expected;
    bool logged;
  } cases[] = {
      {"quoted", [&] { Servico().SetVersion("NorvikMonitor", "1.0.44"); }, "1.0.44", false},
      {"html page", [&] { Servico().SetVersion("NorvikMonitor", "", R::Html); }, "1.0.0", true},
      {"server error", [&] { Servico().SetVersion("NorvikMonitor", "1.0.44", R::ServerError); },
       "1.0.0", true},
      {"quoted garbage", [&] { Servico().SetVersion("NorvikMonitor", "versão nova"); }, "1.0.0",
       true},
      {"empty",
       [&] {
         Servico().SetVersion("NorvikMonitor", "1.0.44", R::Quoted);
         sim->On("GET", "/index.php/versao/listar").Reply(200, "", "text/html");
       },
       "1.0.0", false},
      {"dropped connection", [&] { sim->On("GET", "/index.php/versao/listar").Drop(); }, "1.0.0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Reset();
    log.clear();
    c.script();
    EXPECT_EQ(Version("NorvikMonitor", Ambiente()), c.expected);
    EXPECT_EQ(!log.isEmpty(), c.logged) << log.join('\n').toStdString();
    const auto requests = sim->RequestsTo("/index.php/versao/listar");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("programa"), "NorvikMonitor");
  }
}

// With a local ERP server the versions come from its locator service and the
// builds from its own address; the maker's services are not asked.
TEST_F(Atualizacao, ALocalErpServerGivesTheVersionsAndTheDownloadBase) {
  sim::Simulator local;
  auto locator = std::make_shared<sim::LocatorService>();
  local.AddService(std::string(sim::LocatorService::kPrefix), locator);
  local.Start();
  zpx.SetHost(QString::fromStdString(local.HostPort()));
  const std::string caminho = "/services/rest/TAccessMethods/version/";
  locator->SetText(caminho + "norviklauncher", R"({"success":false})");
  locator->SetText(caminho + "NorvikMonitor", R"({"success":true,"version":"1.0.44"})");
  EXPECT_TRUE(VerificarAtualizacao(Ambiente("1.0.43")));
  EXPECT_EQ(entregues, QStringList{ScriptEsperado(QString::fromStdString(local.BaseUrl()))});
  EXPECT_TRUE(sim->Requests().empty());

  locator->SetText(caminho + "NorvikMonitor", R"({"success":true,"version":"<html>"})");
  log.clear();
  EXPECT_EQ(Version("NorvikMonitor", Ambiente()), "1.0.0");
  EXPECT_EQ(log.size(), 1);
}

TEST_F(Atualizacao, WithoutAVersionServiceThereIsNoUpdate) {
  DeploySettingsScope semServico("[ATUALIZACAO]\nURL_DOWNLOAD=https://x\n");
  EXPECT_EQ(Version("NorvikMonitor", Ambiente()), "1.0.0");
  EXPECT_FALSE(VerificarAtualizacao(Ambiente()));
  EXPECT_TRUE(sim->Requests().empty());
}

TEST_F(Atualizacao, ANewerMonitorIsHandedToTheLauncherWithTheScript) {
  struct Case {
    const char* servico;
    bool entrega;
  } cases[] = {{"1.0.44", true}, {"1.0.43", false}, {"1.0.42", false}, {"1.0.0", false}};
  Servico().SetVersion("norviklauncher", "1.0.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.servico);
    entregues.clear();
    Servico().SetVersion("NorvikMonitor", c.servico);
    EXPECT_EQ(VerificarAtualizacao(Ambiente("1.0.43")), c.entrega);
    EXPECT_EQ(entregues, c.entrega ? QStringList{ScriptEsperado(Base())} : QStringList{});
  }
  EXPECT_TRUE(downloads.isEmpty());
  // The service answering "1.0.0" means unknown, whatever the local version.
  Servico().SetVersion("NorvikMonitor", "1.0.0");
  EXPECT_FALSE(VerificarAtualizacao(Ambiente("0.0.1")));
}

TEST_F(Atualizacao, AServiceVersionAbove99IsAnErrorOfTheCheck) {
  Servico().SetVersion("norviklauncher", "1.0.0");
  Servico().SetVersion("NorvikMonitor", "1.0.100");
  EXPECT_THROW(VerificarAtualizacao(Ambiente("1.0.43")), Erro);
  EXPECT_TRUE(entregues.isEmpty());
}

TEST_F(Atualizacao, TheLauncherIsDownloadedWhenMissingOrOlder) {
  struct Case {
    const char* name;
    bool existe;
    const char* versaoLocal;
    bool baixa;
  } cases[] = {
      {"missing", false, "9.9.9", true}, {"older", true, "1.0.40", true},
      {"same", true, "1.0.41", false},   {"newer", true, "1.0.42", false},
      {"no version", true, "", true},
  };
  Servico().SetVersion("norviklauncher", "1.0.41");
  const QString launcher = dir.file(NomeLocal(kArquivoLauncher));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    downloads.clear();
    QFile::remove(launcher);
    if (c.existe) dir.write(NomeLocal(kArquivoLauncher), "antigo");
    versaoLauncher = c.versaoLocal;
    EXPECT_FALSE(VerificarAtualizacao(Ambiente()));
    EXPECT_EQ(downloads,
              c.baixa ? QStringList{Base() + "/atualizacoes/NorvikLauncher.exe -> " + launcher}
                      : QStringList{});
  }
}

TEST_F(Atualizacao, ASignedDownloadIsPutInPlace) {
  const QByteArray build = "#!/bin/sh\necho nova\n";
  servicos.Publicar("NorvikLauncher.exe", build);
  dir.write("NorvikLauncher", "antigo");
  std::vector<qint64> progresso;
  BaixarAssinado(Base() + "/atualizacoes/NorvikLauncher.exe", dir.file("NorvikLauncher"),
                 chave.Publica(),
                 [&](qint64 recebidos, qint64) { progresso.push_back(recebidos); });
  EXPECT_EQ(dir.read("NorvikLauncher"), build);
  EXPECT_TRUE(QFileInfo(dir.file("NorvikLauncher")).isExecutable());
  ASSERT_FALSE(progresso.empty());
  EXPECT_EQ(progresso.back(), build.size());
}

// Nothing but a whole, signed file reaches the target: the old one stays,
// and no partial file is left beside it.
TEST_F(Atualizacao, AnUnsignedTruncatedOrTamperedDownloadInstallsNothing) {
  const QByteArray build = QByteArray(4096, 'x') + "fim";
  struct Case {
    const char* name;
    std::function<void()> publicar;
    const char* erro;
  } cases[] = {
      {"unsigned", [&] { Servico().SetFile("b.exe", build.toStdString()); }, "HTTP 404"},
      {"tampered", [&] { servicos.PublicarAssinado("b.exe", build + "!", chave.Assinar(build)); },
       "Assinatura inválida"},
      {"signed by another key",
       [&] { servicos.PublicarAssinado("b.exe", build, test::ChaveTeste().Assinar(build)); },
       "Assinatura inválida"},
      {"truncated",
       [&] {
         servicos.Publicar("b.exe", build);
         Servico().SetFile("b.exe", build.toStdString(), sim::UpdateService::FileReply::Truncated);
       },
       ""},
      {"missing", [] {}, "HTTP 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servicos.NovoServico();
    c.publicar();
    dir.write("alvo", "antigo");
    try {
      BaixarAssinado(Base() + "/atualizacoes/b.exe", dir.file("alvo"), chave.Publica());
      ADD_FAILURE() << "installed";
    } catch (const Erro& e) {
      EXPECT_TRUE(e.message().contains(c.erro)) << e.message().toStdString();
    }
    EXPECT_EQ(dir.read("alvo"), "antigo");
    EXPECT_EQ(QDir(dir.path()).entryList({"alvo*"}, QDir::Files), QStringList{"alvo"});
  }
}

TEST_F(Atualizacao, TheReleaseKeyIsTheCarriedOneUnlessTheSettingsNameAnother) {
  {
    DeploySettingsScope semChave("[ATUALIZACAO]\n");
    EXPECT_EQ(ChavePublicaRelease().size(), 32);
    EXPECT_NE(ChavePublicaRelease(), chave.Publica());
  }
  EXPECT_EQ(ChavePublicaRelease(), chave.Publica());
  DeploySettingsScope invalida("[ATUALIZACAO]\nCHAVE_PUBLICA=nao-e-base64!\n");
  EXPECT_THROW(ChavePublicaRelease(), Erro);
}

// The release signing tool signs what the monitor verifies.
TEST_F(Atualizacao, TheSigningToolMakesSignaturesTheMonitorAccepts) {
  const QString script = QStringLiteral(NORVIK_SOURCE_DIR "/scripts/assinar-release.sh");
  auto run = [&](const QStringList& args) {
    QProcess p;
    p.start("bash", QStringList{script} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
  };
  run({"nova-chave", dir.file("release.pem")});
  const QByteArray publica =
      QByteArray::fromBase64(run({"chave-publica", dir.file("release.pem")}).trimmed());
  dir.write("build", "conteúdo do build");
  run({"assinar", dir.file("release.pem"), dir.file("build")});
  EXPECT_TRUE(AssinaturaValida(dir.read("build"), dir.read("build.sig"), publica));
  EXPECT_FALSE(AssinaturaValida(dir.read("build") + "x", dir.read("build.sig"), publica));
}
