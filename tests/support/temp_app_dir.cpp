/*
 * Gives each test a temporary application folder: the constructor saves the current AppDir() and
 * points it at a fresh QTemporaryDir, and the destructor points it back. The write and read
 * helpers address files relative to that folder.
 */
#include "support/temp_app_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "platform/app_dir.h"

namespace norvik::test {

TempAppDir::TempAppDir() : previous_(AppDir()) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  SetAppDir(dir_.path());
}

TempAppDir::~TempAppDir() {
  SetAppDir(previous_);
}

void TempAppDir::write(const QString& relative, const QByteArray& content) const {
  const QString path = file(relative);
  // Creates missing parent folders, so a path such as "sub/x.ini" can be written.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write test file");
  f.write(content);
}

QByteArray TempAppDir::read(const QString& relative) const {
  QFile f(file(relative));
  // A missing or unreadable file reads as an empty array.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void DrainMainThread() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

}  // namespace norvik::test
