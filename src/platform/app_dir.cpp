#include "platform/app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <mutex>
#include <stdexcept>

namespace norvik {
namespace {
std::mutex gMutex;
QString gDir;
}  // namespace

QString AppDir() {
  std::lock_guard lock(gMutex);
  if (gDir.isEmpty()) {
    // Qt knows the executable's path on every system once the application object exists; the
    // program and the tests create it first thing in main.
    if (!QCoreApplication::instance())
      throw std::logic_error("AppDir() before the application object exists");
    gDir = QCoreApplication::applicationDirPath();
  }
  return gDir;
}

void SetAppDir(const QString& dir) {
  std::lock_guard lock(gMutex);
  gDir = QDir(dir).absolutePath();
}

QString AppPath(const QString& relative) {
  return QDir(AppDir()).filePath(relative);
}

}  // namespace norvik
