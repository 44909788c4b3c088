// The self-update of the built program, whole: at start the monitor finds a
// newer build at the simulator's version service, hands the script to the
// real launcher beside it and ends with exit code 0; the launcher waits for
// it, puts the build in place only when it is signed with the release key,
// and starts it.
#include "pasta_programa.h"
#include "support/atualizacoes_simuladas.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

// The new build: a program that leaves a mark in its working folder.
const QByteArray kNovoBuild = "#!/bin/sh\necho iniciado > novo-build-rodou\n";

class AtualizacaoProcesso : public test::PastaPrograma {
 protected:
  test::AtualizacoesSimuladas servicos{dir.path()};

  void SetUp() override {
    PastaPrograma::SetUp();
    const QByteArray base = servicos.Base().toUtf8();
    dir.write("NorvikMonitor.ini", "[ATUALIZACAO]\nURL_VERSAO=" + base + "\nURL_DOWNLOAD=" + base +
                                       "\nCHAVE_PUBLICA=" + servicos.chave.Publica().toBase64() +
                                       "\n" + servicos.Confianca());
    Versoes();
  }
  // The service knows no launcher version and a newer monitor.
  void Versoes() {
    servicos.servico->SetVersion("norviklauncher", "1.0.0");
    servicos.servico->SetVersion("NorvikMonitor", "99.0.0");
  }
  int RunMonitor() {
    StartMonitor();
    return WaitForExit();
  }
  QString LauncherLog() { return Read("NorvikLauncher.log"); }
};

}  // namespace

TEST_F(AtualizacaoProcesso, ASignedBuildIsHandedOverPutInPlaceAndStarted) {
  servicos.Publicar("NorvikMonitor.exe", kNovoBuild);
  EXPECT_EQ(RunMonitor(), 0);
  ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.file("novo-build-rodou")); }))
      << LauncherLog().toStdString();
  EXPECT_TRUE(LauncherLog().contains("Script: " + ScriptLauncher(servicos.Base()) + "\n"));
  EXPECT_EQ(dir.read("NorvikMonitor"), kNovoBuild);
  EXPECT_FALSE(QFile::exists(dir.file("NorvikMonitor_update")));
}

TEST_F(AtualizacaoProcesso, AnUnsignedTruncatedOrTamperedBuildRunsNothing) {
  const QByteArray antigo = dir.read("NorvikMonitor");
  struct Case {
    const char* name;
    std::function<void()> publicar;
  } cases[] = {
      {"unsigned",
       [&] { servicos.servico->SetFile("NorvikMonitor.exe", kNovoBuild.toStdString()); }},
      {"tampered",
       [&] {
         servicos.PublicarAssinado("NorvikMonitor.exe", kNovoBuild + "echo outro > marca\n",
                                   servicos.chave.Assinar(kNovoBuild));
       }},
      {"truncated",
       [&] {
         servicos.Publicar("NorvikMonitor.exe", kNovoBuild);
         servicos.servico->SetFile("NorvikMonitor.exe", kNovoBuild.toStdString(),
                                   sim::UpdateService::FileReply::Truncated);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servicos.NovoServico();
    Versoes();
    c.publicar();
    QFile::remove(dir.file("NorvikLauncher.log"));
    EXPECT_EQ(RunMonitor(), 0);
    ASSERT_TRUE(WaitFor([&] { return LauncherLog().contains("Erro: "); }))
        << LauncherLog().toStdString();
    EXPECT_EQ(dir.read("NorvikMonitor"), antigo);
    EXPECT_FALSE(QFile::exists(dir.file("novo-build-rodou")));
    EXPECT_FALSE(QFile::exists(dir.file("NorvikMonitor_update")));
  }
}
