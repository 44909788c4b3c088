// The self-update of the built programs, whole, against the simulator's
// version service and download host as a network attacker would serve them
// (the version reply and the host are theirs, the release key is not). A
// hostile release leaves the running monitor and its files as they were; a
// signed newer build of the real monitor is installed by the real launcher,
// started, and opens its database.
#include <signal.h>

#include <QRegularExpression>
#include <algorithm>

#include "pasta_programa.h"
#include "platform/process.h"
#include "support/atualizacoes_simuladas.h"
#include "update/script_launcher.h"

using namespace norvik;

namespace {

QByteArray Conteudo(const QString& arquivo) {
  QFile f(arquivo);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
  return f.readAll();
}

class AtualizacaoProcesso : public test::PastaPrograma {
 protected:
  using Reply = test::AtualizacoesSimuladas::Reply;
  test::AtualizacoesSimuladas servicos{dir.path() + "/tmp"};
  QByteArray atual;  // the running build
  QByteArray launcher;

  void SetUp() override {
    PastaPrograma::SetUp();
    atual = dir.read("NorvikMonitor");
    launcher = dir.read("NorvikLauncher");
    Configurar();
    servicos.servico->SetVersion("norviklauncher", "1.0.0");
    servicos.servico->SetVersion("NorvikMonitor", "99.0.0");
  }
  void Configurar(const QByteArray& extra = {}, const QString& base = {}) {
    dir.write("NorvikMonitor.ini", servicos.Configuracao(base, extra));
  }
  // Ends the monitor as the system does; it must end cleanly.
  void Terminar() {
    ::kill(static_cast<pid_t>(monitor.processId()), SIGTERM);
    EXPECT_EQ(WaitForExit(), 0);
  }
  QStringList Pasta() const {
    return QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name);
  }
};

}  // namespace

TEST_F(AtualizacaoProcesso, AHostileReleaseLeavesTheRunningMonitorAndItsFilesAsTheyWere) {
  auto& host = *servicos.host;
  struct Case {
    const char* name;
    std::function<void()> publicar;
    const char* erro;
  } cases[] = {
      {"a signed file of another name served as the monitor",
       [&] {
         servicos.Publicar("99.0.0", {{"NorvikLauncher.exe", launcher}});
         host.SetFile("NorvikMonitor.exe", launcher.toStdString());
       },
       "O manifesto não traz NorvikMonitor.exe"},
      {"an older signed build",
       [&] { servicos.Publicar("0.9.0", {{"NorvikMonitor.exe", atual}}); },
       "não a versão anunciada 99.0.0"},
      {"a newer version whose download fails",
       [&] {
         servicos.Publicar("99.0.0", {{"NorvikMonitor.exe", atual}});
         host.Remove("NorvikMonitor.exe");
       },
       "HTTP 404"},
      {"an endless body",
       [&] {
         servicos.Publicar("99.0.0", {{"NorvikMonitor.exe", atual}});
         host.SetFile("NorvikMonitor.exe", "", Reply::Endless);
       },
       "bytes do manifesto"},
      {"the running build served back as newer",
       [&] { servicos.Publicar("99.0.0", {{"NorvikMonitor.exe", atual}}); },
       "diz ser a versão '1.0.0', não 99.0.0"},
  };
  const QStringList antes = Pasta();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.publicar();
    QDir(dir.file("MonitorLog")).removeRecursively();
    StartMonitor();
    ASSERT_TRUE(WaitFor([&] { return PedidoLog().contains("Verificar atualização: "); }))
        << PedidoLog().toStdString();
    EXPECT_TRUE(PedidoLog().contains(c.erro)) << PedidoLog().toStdString();
    // Nothing was handed over: the same monitor runs on, its files unchanged.
    EXPECT_EQ(monitor.state(), QProcess::Running);
    EXPECT_EQ(dir.read("NorvikMonitor"), atual);
    EXPECT_EQ(dir.read("NorvikLauncher"), launcher);
    EXPECT_EQ(Pasta(), antes);
    Terminar();
  }
}

TEST_F(AtualizacaoProcesso, ATricklingHostIsAbandonedWithinItsLimitAndSigtermEndsTheMonitorDuringIt) {
  servicos.Publicar("99.0.0", {{"NorvikMonitor.exe", atual}});
  servicos.host->SetFile("NorvikMonitor.exe", atual.toStdString(), Reply::Trickle);
  Configurar("TEMPO_MAXIMO_DOWNLOAD=1\n");
  StartMonitor();
  ASSERT_TRUE(WaitFor([&] { return PedidoLog().contains("Verificar atualização: "); }));
  EXPECT_TRUE(PedidoLog().contains("NorvikMonitor.exe (limite de 1 s): Operation timed out"))
      << PedidoLog().toStdString();
  EXPECT_EQ(monitor.state(), QProcess::Running);
  Terminar();

  // A limit far away: SIGTERM in the middle of the download ends the monitor.
  Configurar("TEMPO_MAXIMO_DOWNLOAD=3600\n");
  const QStringList antes = Pasta();
  StartMonitor();
  ASSERT_TRUE(WaitFor([&] {
    const auto pedidos = servicos.host->Requests();
    return std::count(pedidos.begin(), pedidos.end(), "NorvikMonitor.exe") == 2;
  }));
  Terminar();
  EXPECT_EQ(Pasta(), antes);
  EXPECT_EQ(dir.read("NorvikMonitor"), atual);
}

// The launcher's place holds a link: a newer launcher takes the place of the
// link, and the file the link pointed to is not written.
TEST_F(AtualizacaoProcesso, ALinkInPlaceOfTheLauncherIsReplacedNotWrittenThrough) {
  servicos.servico->SetVersion("norviklauncher", "99.0.0");
  servicos.servico->SetVersion("NorvikMonitor", "1.0.0");
  servicos.Publicar("99.0.0", {{"NorvikLauncher.exe", launcher}});
  dir.write("tmp/alvo", "não é o launcher");
  QFile::remove(dir.file("NorvikLauncher"));
  ASSERT_TRUE(QFile::link(dir.file("tmp/alvo"), dir.file("NorvikLauncher")));
  StartMonitor();
  ASSERT_TRUE(WaitFor([&] {
    return PedidoLog().contains("NorvikLauncher atualizado para a versão 99.0.0.");
  })) << PedidoLog().toStdString();
  EXPECT_EQ(dir.read("tmp/alvo"), "não é o launcher");
  EXPECT_FALSE(QFileInfo(dir.file("NorvikLauncher")).isSymLink());
  EXPECT_EQ(dir.read("NorvikLauncher"), launcher);
  Terminar();
}

// The download base holds a quote (before, the launcher's script swapped
// quotes blindly and ran a program unchecked). The real monitor's next
// release, signed, is downloaded, checked, installed by the real launcher
// and started, and opens its database: it inherited no open file of the
// monitor it replaced.
TEST_F(AtualizacaoProcesso, ASignedNewerBuildOfTheMonitorIsInstalledStartedAndOpensItsDatabase) {
  const QByteArray proxima = Conteudo(NORVIK_MONITOR_PROXIMA);
  // An active profile, which each pass of the order worker names in its log,
  // and passes one after another: a line written after the launcher saw the
  // new monitor running comes from it.
  Erp({"INSERT INTO E_PERFIL_INTEGRACAO (ID_PI, ID_INTEGRACAO_PI, DESCRICAO_PI, STATUS_PI) "
       "VALUES (8, 3, 'Loja Incompleta', 'A')",
       "INSERT INTO PARAM (GRUPO_PA, PARAM_PA, VALOR_PA) VALUES ('NORVIK_MP', "
       "'THREAD_INTERVALO', '0')"});
  servicos.Publicar("99.0.0", {{"NorvikMonitor.exe", proxima}});
  Configurar({}, servicos.Base() + "/x','command':'runfile','source':'$APP_PATH/marca");
  dir.write("marca", "#!/bin/sh\necho rodou > marca-rodou\n");
  QFile::setPermissions(dir.file("marca"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  StartMonitor();
  EXPECT_EQ(WaitForExit(), 0);  // handed over
  const QRegularExpression emExecucao("NorvikMonitor em execução \\(processo (\\d+)\\)");
  QRegularExpressionMatch iniciado;
  ASSERT_TRUE(WaitFor([&] {
    iniciado = emExecucao.match(Read("NorvikLauncher.log"));
    return iniciado.hasMatch();
  })) << Read("NorvikLauncher.log").toStdString();
  const qint64 pid = iniciado.captured(1).toLongLong();
  const qsizetype antes = PedidoLog().size();
  // Its order worker reads the profiles of the ERP database.
  EXPECT_TRUE(WaitFor([&] { return PedidoLog().mid(antes).contains("Perfil: "); }))
      << PedidoLog().mid(antes).toStdString();
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  EXPECT_TRUE(WaitForProcessEnd(pid, 30000));
  EXPECT_EQ(dir.read("NorvikMonitor"), proxima);
  EXPECT_TRUE(Read("NorvikLauncher.log").contains("NorvikMonitor 99.0.0 instalado."));
  EXPECT_FALSE(QFile::exists(dir.file("marca-rodou")));
  EXPECT_FALSE(QFile::exists(dir.file("NorvikMonitor_update")));
  EXPECT_FALSE(QFile::exists(dir.file("NorvikMonitor_anterior")));
}
