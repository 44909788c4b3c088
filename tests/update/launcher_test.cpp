// The launcher on its own: it carries out the monitor's script in an
// application folder, downloading from the simulator's download host over
// HTTPS, and puts in place and starts only a whole, signed build.
#include <gtest/gtest.h>

#include "atualizacoes.h"
#include "config/deploy_settings.h"
#include "launcher/script.h"
#include "simulator.h"
#include "support/temp_app_dir.h"
#include "test_certs.h"
#include "update/assinatura_teste.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

class Launcher : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::ChaveTeste chave;
  sim::TestCertificates certs;
  std::unique_ptr<sim::Simulator> sim;
  std::shared_ptr<sim::UpdateService> servico = std::make_shared<sim::UpdateService>();
  std::unique_ptr<DeploySettingsScope> settings;
  QStringList log;
  QStringList iniciados;  // "program in folder"
  int execucoes = 0;      // how many more times the monitor is seen running

  void SetUp() override {
    certs = sim::GenerateTestCertificates(dir.file("certs").toStdString());
    sim = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim->AddService("/", servico);
    sim->Start();
    settings = std::make_unique<DeploySettingsScope>(
        "[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
    dir.write("NorvikMonitor", "build antigo");
  }
  void TearDown() override {
    settings.reset();
    sim.reset();
  }

  TAmbienteLauncher Ambiente() {
    TAmbienteLauncher a;
    a.PastaApp = dir.path();
    a.ChavePublica = chave.Publica();
    a.Log = [this](const QString& t) { log << t; };
    a.EmExecucao = [this](const QString& programa) {
      EXPECT_EQ(programa, dir.file("NorvikMonitor"));
      return execucoes-- > 0;
    };
    a.Iniciar = [this](const QString& programa, const QString& pasta, const QString& params) {
      iniciados << programa + " in " + pasta + " with '" + params + "'";
      return true;
    };
    a.EsperaMaximaMs = 3000;
    return a;
  }
  QString Script() { return ScriptLauncher(QString::fromStdString(sim->BaseUrl())); }
};

}  // namespace

TEST_F(Launcher, WaitsForTheMonitorThenPutsTheSignedBuildInPlaceAndStartsIt) {
  const QByteArray build = "build novo";
  servico->SetFile("NorvikMonitor.exe", build.toStdString());
  servico->SetFile("NorvikMonitor.exe.sig", chave.Assinar(build).toStdString());
  execucoes = 2;  // still ending when the launcher looks the first two times
  EXPECT_TRUE(ExecutarScript(Script(), Ambiente())) << log.join('\n').toStdString();
  EXPECT_EQ(dir.read("NorvikMonitor"), build);
  EXPECT_FALSE(QFile::exists(dir.file("NorvikMonitor_update")));
  EXPECT_EQ(execucoes, -1);
  // The script's working folder does not exist: the program's own is taken.
  EXPECT_EQ(iniciados, QStringList{dir.file("NorvikMonitor") + " in " + dir.path() + " with ''"});
}

TEST_F(Launcher, ABuildThatIsNotWholeAndSignedRunsNothing) {
  const QByteArray build = QByteArray(5000, 'b');
  struct Case {
    const char* name;
    std::function<void()> publicar;
  } cases[] = {
      {"unsigned", [&] { servico->SetFile("NorvikMonitor.exe", build.toStdString()); }},
      {"tampered",
       [&] {
         servico->SetFile("NorvikMonitor.exe", (build + "x").toStdString());
         servico->SetFile("NorvikMonitor.exe.sig", chave.Assinar(build).toStdString());
       }},
      {"truncated",
       [&] {
         servico->SetFile("NorvikMonitor.exe", build.toStdString(),
                          sim::UpdateService::FileReply::Truncated);
         servico->SetFile("NorvikMonitor.exe.sig", chave.Assinar(build).toStdString());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servico = std::make_shared<sim::UpdateService>();
    sim->AddService("/", servico);
    c.publicar();
    log.clear();
    EXPECT_FALSE(ExecutarScript(Script(), Ambiente()));
    EXPECT_EQ(dir.read("NorvikMonitor"), "build antigo");
    EXPECT_TRUE(iniciados.isEmpty());
    EXPECT_TRUE(log.last().startsWith("Erro: ")) << log.join('\n').toStdString();
  }
}

TEST_F(Launcher, AMonitorThatDoesNotEndIsNotReplaced) {
  const QByteArray build = "build novo";
  servico->SetFile("NorvikMonitor.exe", build.toStdString());
  servico->SetFile("NorvikMonitor.exe.sig", chave.Assinar(build).toStdString());
  execucoes = 1000;
  TAmbienteLauncher ambiente = Ambiente();
  ambiente.EsperaMaximaMs = 300;
  EXPECT_FALSE(ExecutarScript(Script(), ambiente));
  EXPECT_EQ(dir.read("NorvikMonitor"), "build antigo");
  EXPECT_TRUE(iniciados.isEmpty());
}

TEST_F(Launcher, AScriptThatIsNotACommandListDoesNothing) {
  for (const char* script : {"", "{'command':'wait'}", "[{'command':'format'}]", "nada"}) {
    SCOPED_TRACE(script);
    EXPECT_FALSE(ExecutarScript(script, Ambiente()));
    EXPECT_EQ(dir.read("NorvikMonitor"), "build antigo");
  }
  EXPECT_TRUE(iniciados.isEmpty());
}
