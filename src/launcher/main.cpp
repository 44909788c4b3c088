// NorvikLauncher: carries out the command script the monitor hands over as
// its one argument (wait for the monitor to end, put the checked build in
// place, start it; the old build again when that fails) and writes what it
// did to "NorvikLauncher.log" beside it. "--version" prints its version.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "common/error.h"
#include "launcher/script.h"
#include "platform/app_dir.h"
#include "platform/file_version.h"
#include "platform/process.h"
#include "update/assinatura.h"
#include "update/atualizacao.h"

using namespace norvik;

namespace {
void Log(const QString& texto) {
  QFile arquivo(AppPath(QStringLiteral("NorvikLauncher.log")));
  if (!arquivo.open(QIODevice::Append | QIODevice::Text)) return;
  arquivo.write(
      (QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss ") + texto + "\n").toUtf8());
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList argumentos = app.arguments().mid(1);
  if (argumentos == QStringList{"--version"}) {
    std::printf("%s\n", qPrintable(FileVersionText()));
    return 0;
  }
  const QString script = argumentos.value(0);
  Log("Script: " + script);
  TAmbienteLauncher ambiente;
  ambiente.PastaApp = QCoreApplication::applicationDirPath();
  ambiente.Log = Log;
  ambiente.EsperarFim = WaitForProcessEnd;
  ambiente.Iniciar = [](const QString& programa, const QString& pasta,
                        const QStringList& argumentos) {
    return StartDetached(programa, argumentos, pasta);
  };
  ambiente.VersaoDe = VersaoPrograma;
  try {
    Log(DescricaoChaveRelease());
    ambiente.ChavePublica = ChavePublicaRelease();
  } catch (const std::exception& e) {
    Log("Erro: " + MessageOf(e));
  }
  return ExecutarScript(script, ambiente) ? 0 : 1;
}
