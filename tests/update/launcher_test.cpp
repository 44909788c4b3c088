// The launcher on its own: it carries out the monitor's script in an
// application folder, downloading from the simulator's download host over
// HTTPS, and puts in place and starts only a whole, signed build.
#include <gtest/gtest.h>

#include "config/deploy_settings.h"
#include "launcher/script.h"
#include "support/atualizacoes_simuladas.h"
#include "support/temp_app_dir.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

class Launcher : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::AtualizacoesSimuladas servicos{dir.path()};
  test::ChaveTeste& chave = servicos.chave;
  std::unique_ptr<DeploySettingsScope> settings;
  QStringList log;
  QStringList iniciados;  // "program in folder"
  int execucoes = 0;      // how many more times the monitor is seen running

  void SetUp() override {
    settings = std::make_unique<DeploySettingsScope>(servicos.Confianca());
    dir.write("NorvikMonitor", "build antigo");
  }
  void TearDown() override { settings.reset(); }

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
  QString Script() { return ScriptLauncher(servicos.Base()); }
};

}  // namespace

TEST_F(Launcher, WaitsForTheMonitorThenPutsTheSignedBuildInPlaceAndStartsIt) {
  const QByteArray build = "build novo";
  servicos.Publicar("NorvikMonitor.exe", build);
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
      {"unsigned", [&] { servicos.servico->SetFile("NorvikMonitor.exe", build.toStdString()); }},
      {"tampered",
       [&] { servicos.PublicarAssinado("NorvikMonitor.exe", build + "x", chave.Assinar(build)); }},
      {"truncated",
       [&] {
         servicos.Publicar("NorvikMonitor.exe", build);
         servicos.servico->SetFile("NorvikMonitor.exe", build.toStdString(),
                                   sim::UpdateService::FileReply::Truncated);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servicos.NovoServico();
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
  servicos.Publicar("NorvikMonitor.exe", build);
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
