#include "platform/app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace norvik {
namespace {
std::mutex gMutex;
QString gDir;
}  // namespace

QString AppDir() {
  std::lock_guard lock(gMutex);
  if (gDir.isEmpty()) {
    gDir =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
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
