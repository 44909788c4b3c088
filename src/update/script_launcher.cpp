#include "update/script_launcher.h"

#include <nlohmann/json.hpp>

namespace norvik {

QString NomeLocal(const QString& arquivo) {
#ifdef Q_OS_WIN
  return arquivo;
#else
  return arquivo.endsWith(QStringLiteral(".exe")) ? arquivo.chopped(4) : arquivo;
#endif
}

QString ScriptLauncher(const QString& base) {
  using nlohmann::ordered_json;
  const ordered_json script = ordered_json::array({
      {{"command", "download"},
       {"url", (base + "/atualizacoes/NorvikMonitor.exe").toStdString()},
       {"path", "$APP_PATH/NorvikMonitor_update.exe"}},
      {{"command", "closeapp"}, {"source", "NorvikMonitor.exe"}, {"retry", 1}, {"interval", 1000}},
      {{"command", "wait"}, {"time", 1000}},
      {{"command", "delete"}, {"source", "$APP_PATH/NorvikMonitor.exe"}},
      {{"command", "move"},
       {"source", "$APP_PATH/NorvikMonitor_update.exe"},
       {"destiny", "$APP_PATH/NorvikMonitor.exe"}},
      {{"command", "wait"}, {"internaval", 500}},
      {{"command", "runfile"},
       {"source", "$APP_PATH/NorvikMonitor.exe"},
       {"directory", "$APP_PATH/NorvikMonitor"},
       {"show", 0},
       {"params", ""}},
  });
  return QString::fromStdString(script.dump()).replace('"', '\'').trimmed();
}

}  // namespace norvik
