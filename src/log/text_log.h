#pragma once
// The daily text logs in "MonitorLog" beside the executable.

#include <QDate>
#include <QString>

namespace norvik {

// "MonitorLog/NorvikMonitorPedido-yyyy-mm-dd.log": the order worker's file,
// also used for the log store's own errors.
QString ArquivoLogPedido(const QDate& dia = QDate::currentDate());
// "MonitorLog/NorvikMonitor-yyyy-mm-dd.log": the fulfilment worker's file.
QString ArquivoLogAtualizacao(const QDate& dia = QDate::currentDate());

// Appends "dd/mm/yyyy hh:mm:ss " + text + CR LF to the file, creating it
// when missing. Every failure is silent. Main thread only.
void AddLogFile(const QString& pFile, const QString& pTexto);

// The time stamp that starts each line.
QString TextLogTimeStamp(const QDateTime& moment);

}  // namespace norvik
