/*
 * Builds the JSON command script the launcher runs to replace the monitor, and maps each program
 * file name to the name it has in the installation folder.
 */
#include "update/script_launcher.h"

#include <nlohmann/json.hpp>

namespace norvik {

QString NomeLocal(const QString& arquivo) {
#ifdef Q_OS_WIN
  return arquivo;
#else
  // Elsewhere a trailing ".exe" is dropped, so "NorvikMonitor.exe" gives "NorvikMonitor"; a name
  // without it is returned as it is.
  return arquivo.endsWith(QStringLiteral(".exe")) ? arquivo.chopped(4) : arquivo;
#endif
}

QString ScriptLauncher(qint64 pid, const QString& versao) {
  using nlohmann::ordered_json;
  const auto app = [](const QString& nome) { return ("$APP_PATH/" + nome).toStdString(); };
  // ordered_json keeps each object's keys in the order written, with "command" first, and the
  // array keeps the steps in order: close the monitor, install the new build, run it.
  const ordered_json script = ordered_json::array({
      {{"command", "closeapp"}, {"source", app(kArquivoMonitor)}, {"pid", pid}},
      {{"command", "install"},
       {"source", app(kArquivoNovoMonitor)},
       {"destiny", app(kArquivoMonitor)},
       {"manifest", app(kManifestoNovoMonitor)},
       {"version", versao.toStdString()}},
      {{"command", "runfile"},
       {"source", app(kArquivoMonitor)},
       {"directory", "$APP_PATH"},
       {"show", 0},
       {"params", ""}},
  });
  return QString::fromStdString(script.dump());
}

}  // namespace norvik
