#pragma once
// Whether the program's own logs can be written: the log store
// (MonitorLog/log.db) and the daily text logs. A log that stops writing (a
// full disk) is told once where a person sees it, as a notification, and
// the main window shows it for as long as it lasts; a write that succeeds
// again ends it. Any thread.

#include <QString>

namespace norvik {

// Which log: the store or the text logs.
enum class TLogProprio { Registro, Texto };

// A write to that log failed; detalhe says why (and what waits in memory).
void RegistrarFalhaLog(TLogProprio log, const QString& detalhe);
// A write to that log succeeded.
void RegistrarEscritaLog(TLogProprio log);

// What the main window shows: one sentence per log that can't write; empty
// when every log writes.
QString ProblemaLogs();

}  // namespace norvik
