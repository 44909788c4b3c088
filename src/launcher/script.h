#pragma once
// The launcher's command script: a JSON array of commands as the monitor
// hands it over, one argument ("closeapp", "install", "runfile"). "$APP_PATH"
// stands for the folder the launcher and the monitor share, and every path
// must lie inside it; a program named "X.exe" is "X" outside Windows.
//
// The launcher installs only a build its release's signed manifest vouches
// for, newer than the installed one and saying itself that it is the
// announced version; the old build is kept until the new one runs. Whatever
// fails, it ends by running a monitor: the old build again when the new one
// could not be installed or does not stay up.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace norvik {

struct TAmbienteLauncher {
  QString PastaApp;
  QByteArray ChavePublica;  // the release key the manifest must be signed with
  std::function<void(const QString&)> Log;
  // Waits at most ms for the process to end; true when it ended.
  std::function<bool(qint64 pid, int ms)> EsperarFim;
  // Starts the program in the folder; its process id, nothing when it did
  // not start.
  std::function<std::optional<qint64>(const QString& programa, const QString& pasta,
                                      const QStringList& argumentos)>
      Iniciar;
  // The version a program file prints for "--version", empty when none.
  std::function<QString(const QString& programa)> VersaoDe;
  int EsperaMaximaMs = 60000;  // how long "closeapp" waits for the monitor to end
  int VidaMinimaMs = 3000;     // a monitor that ends sooner did not start
  int Tentativas = 3;          // starts of one build before giving it up
  int PausaMs = 2000;          // between two of them
};

// Carries out the script. True when the new build was installed and runs.
bool ExecutarScript(const QString& script, const TAmbienteLauncher& ambiente);

}  // namespace norvik
