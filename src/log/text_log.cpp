#include "log/text_log.h"

#include <QDateTime>
#include <QFile>

#include "log/estado_log.h"
#include "platform/app_dir.h"
#include "platform/codepage.h"

namespace norvik {

QString ArquivoLogPedido(const QDate& dia) {
  return AppPath("MonitorLog/NorvikMonitorPedido-" + dia.toString("yyyy-MM-dd") + ".log");
}

QString ArquivoLogAtualizacao(const QDate& dia) {
  return AppPath("MonitorLog/NorvikMonitor-" + dia.toString("yyyy-MM-dd") + ".log");
}

QString TextLogTimeStamp(const QDateTime& moment) {
  // The workstations' short date and long time formats.
  return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

void AddLogFile(const QString& pFile, const QString& pTexto) {
  const QString line = TextLogTimeStamp(QDateTime::currentDateTime()) + ' ' + pTexto + "\r\n";
#ifdef Q_OS_WIN
  const QByteArray bytes = ToWin1252(line);
#else
  const QByteArray bytes = line.toUtf8();
#endif
  QFile file(pFile);
  // A line that can't be written is not dropped in silence: the failure is
  // told where a person sees it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size() ||
      !file.flush()) {
    RegistrarFalhaLog(TLogProprio::Texto, pFile + ": " + file.errorString());
    return;
  }
  file.close();
  RegistrarEscritaLog(TLogProprio::Texto);
}

}  // namespace norvik
