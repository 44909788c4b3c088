#include "log/text_log.h"

#include <QDateTime>
#include <QFile>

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
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
  file.write(bytes);
  file.flush();
  file.close();
}

}  // namespace norvik
