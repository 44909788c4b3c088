#pragma once
// A temporary application folder: the program's files (configuration,
// "MonitorLog", databases) are placed in it and AppDir() points at it for
// the test's duration.

#include <QString>
#include <QTemporaryDir>

namespace norvik::test {

class TempAppDir {
 public:
  TempAppDir();
  ~TempAppDir();

  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const { return dir_.filePath(relative); }
  void write(const QString& relative, const QByteArray& content) const;
  QByteArray read(const QString& relative) const;

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// Processes the main thread's queued work until none is left.
void DrainMainThread();

}  // namespace norvik::test
