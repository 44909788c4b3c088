// The launcher on its own: it carries out the monitor's script in an
// application folder with real files, puts in place only a build the signed
// manifest beside it vouches for, and ends by running a monitor whatever
// failed: the old build when the new one cannot be installed or does not
// stay up.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <map>

#include "config/deploy_settings.h"
#include "launcher/script.h"
#include "support/atualizacoes_simuladas.h"
#include "support/temp_app_dir.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

constexpr qint64 kPidMonitor = 1111;
const QByteArray kAntigo = "build antigo";
const QByteArray kNovo = QByteArray(1000, 'n') + "build novo";

class Launcher : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::AtualizacoesSimuladas servicos{dir.path()};
  QStringList log;
  QStringList iniciados;                  // programs started, in order
  int falhasAoIniciar = 0;                // started programs that end at once, the first ones
  bool monitorTermina = true;             // whether the old monitor's process ends
  std::map<QString, QString> versoes;     // what each file prints for --version

  void SetUp() override {
    dir.write(NomeLocal(kArquivoMonitor), kAntigo);
    versoes[dir.file(NomeLocal(kArquivoMonitor))] = "1.0.43";
    versoes[dir.file(NomeLocal(kArquivoNovoMonitor))] = "1.0.44";
  }

  // The release of kNovo, signed, and the monitor's download of it beside
  // the program: the build and its manifest, as the monitor leaves them.
  void Baixado(const QString& versao = "1.0.44", bool outraChave = false) {
    servicos.Publicar(versao, {{"NorvikMonitor.exe", kNovo}}, PlataformaAtual(), outraChave);
    dir.write(NomeLocal(kArquivoNovoMonitor), kNovo);
    dir.write(kManifestoNovoMonitor, dir.read("release/r/manifesto.json"));
    dir.write(kManifestoNovoMonitor + ".sig", dir.read("release/r/manifesto.json.sig"));
  }

  TAmbienteLauncher Ambiente() {
    TAmbienteLauncher a;
    a.PastaApp = dir.path();
    a.ChavePublica = servicos.ChavePublica();
    a.Log = [this](const QString& t) { log << t; };
    a.EsperarFim = [this](qint64 pid, int) {
      return pid == kPidMonitor ? monitorTermina : falhasAoIniciar-- > 0;
    };
    a.Iniciar = [this](const QString& programa, const QString& pasta,
                       const QStringList&) -> std::optional<qint64> {
      EXPECT_EQ(pasta, dir.path());
      iniciados << QString::fromUtf8(dir.read(QFileInfo(programa).fileName()));
      return 2222;
    };
    a.VersaoDe = [this](const QString& programa) { return versoes[programa]; };
    a.PausaMs = 0;
    return a;
  }
  QString Script(const QString& versao = "1.0.44") { return ScriptLauncher(kPidMonitor, versao); }
  // Files of the folder besides the monitor, the certificates and the release.
  QStringList Deixados() const {
    QStringList arquivos = QDir(dir.path()).entryList(QDir::Files | QDir::System);
    arquivos.removeAll(NomeLocal(kArquivoMonitor));
    return arquivos;
  }
  std::string Log() const { return log.join('\n').toStdString(); }
};

}  // namespace

TEST_F(Launcher, PutsTheCheckedBuildInPlaceAndStartsIt) {
  Baixado();
  EXPECT_TRUE(ExecutarScript(Script(), Ambiente())) << Log();
  EXPECT_EQ(dir.read(NomeLocal(kArquivoMonitor)), kNovo);
  EXPECT_EQ(iniciados, QStringList{QString::fromUtf8(kNovo)});
  EXPECT_EQ(Deixados(), QStringList{}) << Log();
}

TEST_F(Launcher, RefusesWhatTheManifestDoesNotVouchForAndRunsTheOldBuild) {
  struct Case {
    const char* name;
    std::function<void()> preparar;
    const char* erro;
  } cases[] = {
      {"signed by another key", [&] { Baixado("1.0.44", true); }, "Assinatura inválida"},
      {"an older release than the installed one",
       [&] {
         Baixado();
         versoes[dir.file(NomeLocal(kArquivoMonitor))] = "1.0.45";
       },
       "não é mais novo que o instalado"},
      {"a version other than announced", [&] { Baixado("1.0.42"); }, "não a versão anunciada"},
      {"changed after the monitor checked it",
       [&] {
         Baixado();
         dir.write(NomeLocal(kArquivoNovoMonitor), kNovo.chopped(1) + "!");
       },
       "não confere com o SHA-256"},
      {"a build saying it is another version",
       [&] {
         Baixado();
         versoes[dir.file(NomeLocal(kArquivoNovoMonitor))] = "1.0.43";
       },
       "diz ser a versão '1.0.43'"},
      {"a link in place of the new build",
       [&] {
         Baixado();
         dir.write("fora", kNovo);
         QFile::remove(dir.file(NomeLocal(kArquivoNovoMonitor)));
         QFile::link(dir.file("fora"), dir.file(NomeLocal(kArquivoNovoMonitor)));
       },
       "não é um arquivo comum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    iniciados.clear();
    versoes[dir.file(NomeLocal(kArquivoMonitor))] = "1.0.43";
    QFile::remove(dir.file("fora"));
    c.preparar();
    EXPECT_FALSE(ExecutarScript(Script(), Ambiente()));
    EXPECT_TRUE(log.join('\n').contains(c.erro)) << Log();
    EXPECT_EQ(dir.read(NomeLocal(kArquivoMonitor)), kAntigo);
    EXPECT_EQ(iniciados, QStringList{QString::fromUtf8(kAntigo)});
    QStringList deixados = Deixados();
    deixados.removeAll("fora");
    EXPECT_EQ(deixados, QStringList{}) << Log();
  }
}

TEST_F(Launcher, ANewBuildThatDoesNotStayUpGivesWayToTheOldOne) {
  Baixado();
  TAmbienteLauncher ambiente = Ambiente();
  falhasAoIniciar = ambiente.Tentativas;  // the new build ends at each of its starts
  EXPECT_FALSE(ExecutarScript(Script(), ambiente));
  EXPECT_EQ(dir.read(NomeLocal(kArquivoMonitor)), kAntigo);
  QStringList esperados(ambiente.Tentativas, QString::fromUtf8(kNovo));
  esperados << QString::fromUtf8(kAntigo);
  EXPECT_EQ(iniciados, esperados) << Log();
  EXPECT_EQ(Deixados(), QStringList{}) << Log();
}

TEST_F(Launcher, AMonitorThatDoesNotEndIsNotReplaced) {
  Baixado();
  monitorTermina = false;
  EXPECT_FALSE(ExecutarScript(Script(), Ambiente()));
  EXPECT_EQ(dir.read(NomeLocal(kArquivoMonitor)), kAntigo);
  EXPECT_TRUE(iniciados.isEmpty());
}

// A script it cannot read, or that names anything outside the program
// folder, installs nothing; the installed monitor is run.
TEST_F(Launcher, AScriptItCannotTrustInstallsNothing) {
  Baixado();
  QString fora = Script();
  fora.replace("$APP_PATH/NorvikMonitor_update.exe", "/tmp/NorvikMonitor_update.exe");
  QString acima = Script();
  acima.replace("$APP_PATH/NorvikMonitor_update.json", "$APP_PATH/../NorvikMonitor_update.json");
  QString outroDestino = Script();
  outroDestino.replace("\"destiny\":\"$APP_PATH/NorvikMonitor.exe\"",
                       "\"destiny\":\"$APP_PATH/NorvikLauncher.exe\"");
  QString aspasSimples = Script();
  aspasSimples.replace('"', '\'');
  QString outroPrograma = Script();
  outroPrograma.replace("\"command\":\"runfile\",\"source\":\"$APP_PATH/NorvikMonitor.exe\"",
                        "\"command\":\"runfile\",\"source\":\"$APP_PATH/NorvikMonitor_update.exe\"");
  for (const QString& script : {QString(), QString("nada"), aspasSimples, fora, acima, outroDestino,
                                outroPrograma,
                                QString("[{\"command\":\"format\"}]")}) {
    SCOPED_TRACE(script.toStdString());
    iniciados.clear();
    log.clear();
    EXPECT_FALSE(ExecutarScript(script, Ambiente()));
    EXPECT_TRUE(log.join('\n').contains("Script inválido")) << Log();
    EXPECT_EQ(dir.read(NomeLocal(kArquivoMonitor)), kAntigo);
    EXPECT_EQ(dir.read(NomeLocal(kArquivoNovoMonitor)), kNovo);
    EXPECT_EQ(iniciados, QStringList{QString::fromUtf8(kAntigo)});
  }
}
