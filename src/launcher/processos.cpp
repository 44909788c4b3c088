#include "launcher/processos.h"

#include <QDir>
#include <QFileInfo>

namespace norvik {

bool ProgramaEmExecucao(const QString& programa) {
  const QString alvo = QFileInfo(programa).canonicalFilePath();
  if (alvo.isEmpty()) return false;  // no such file: nothing runs it
  // Each process's executable is the link /proc/<pid>/exe; a process that
  // ended (a zombie included) has none to read.
  const QStringList pids =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numero = false;
    pid.toLongLong(&numero);
    if (!numero) continue;
    if (QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).symLinkTarget() == alvo)
      return true;
  }
  return false;
}

}  // namespace norvik
