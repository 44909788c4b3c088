#pragma once
#include <QString>

namespace norvik {

// The executable's folder, where the configuration files, "MonitorLog",
// "SQL", "XmlMP" and "EtiqMP" live. Tests point it at a temporary folder. Until SetAppDir(),
// it needs the application object (std::logic_error before it exists).
QString AppDir();
void SetAppDir(const QString& dir);

// AppDir() joined with a relative path.
QString AppPath(const QString& relative);

}  // namespace norvik
