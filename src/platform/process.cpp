#include "platform/process.h"

#include <QFileInfo>
#include <QProcess>

namespace norvik {
namespace {
void Prepare(QProcess& process, const QString& program, const QString& parameters) {
  process.setProgram(program);
  process.setArguments(QProcess::splitCommand(parameters));
  process.setWorkingDirectory(QFileInfo(program).absolutePath());
  process.setProcessChannelMode(QProcess::ForwardedChannels);
}
}  // namespace

bool RunAndWait(const QString& program, const QString& parameters, ShowMode) {
  QProcess process;
  Prepare(process, program, parameters);
  process.start();
  if (!process.waitForStarted(-1)) return false;
  process.waitForFinished(-1);
  return true;
}

bool StartProgram(const QString& program, const QString& parameters, ShowMode) {
  QProcess process;
  Prepare(process, program, parameters);
  return process.startDetached();
}

}  // namespace norvik
