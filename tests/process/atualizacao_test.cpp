// The self-update of the built program, whole: at start the monitor finds a
// newer build at the simulator's version service, hands the script to the
// real launcher beside it and ends with exit code 0; the launcher waits for
// it, puts the build in place only when it is signed with the release key,
// and starts it.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "config/dev_database.h"
#include "support/erp_database.h"
#include "support/temp_app_dir.h"
#include "update/atualizacoes_simuladas.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

// The new build: a program that leaves a mark in its working folder.
const QByteArray kNovoBuild = "#!/bin/sh\necho iniciado > novo-build-rodou\n";

class AtualizacaoProcesso : public ::testing::Test {
 protected:
  test::TempAppDir dir;
  test::AtualizacoesSimuladas servicos{dir.path()};
  QProcess monitor;

  void SetUp() override {
    QDir().mkpath(dir.file("tmp"));
    for (const auto& [origem, nome] : {std::pair{NORVIK_MONITOR_PROGRAM, "NorvikMonitor"},
                                       std::pair{NORVIK_LAUNCHER_PROGRAM, "NorvikLauncher"}}) {
      QFile::copy(origem, dir.file(nome));
      QFile::setPermissions(dir.file(nome), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    test::CopyErpDatabase(dir.file("erp.fdb"));
    test::CopyAcessoDatabase(dir.file("acesso.fdb"));
    GravarCaminhoAcesso(dir.file("acesso.fdb"), dir.file("erp.fdb"));
    dir.write("ZivaziVU.ini", "[BD-ACESSO]\r\nSERVER=\r\nDATABASE=" +
                                  dir.file("acesso.fdb").toUtf8() + "\r\n[BD-ZPX]\r\nSERVER=\r\n");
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
  void TearDown() override {
    if (monitor.state() != QProcess::NotRunning) {
      monitor.kill();
      monitor.waitForFinished(5000);
    }
  }

  // Starts the monitor and waits for its end; its exit code.
  int RunMonitor() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", dir.file("tmp"));
    monitor.setProcessEnvironment(env);
    monitor.setWorkingDirectory(dir.path());
    monitor.start(dir.file("NorvikMonitor"), {});
    EXPECT_TRUE(monitor.waitForStarted(10000));
    EXPECT_TRUE(monitor.waitForFinished(60000)) << "the monitor did not end";
    EXPECT_EQ(monitor.exitStatus(), QProcess::NormalExit)
        << monitor.readAllStandardError().toStdString();
    return monitor.exitCode();
  }

  QString LauncherLog() { return QString::fromUtf8(dir.read("NorvikLauncher.log")); }

  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (done()) return true;
      QThread::msleep(50);
    }
    return false;
  }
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
