#pragma once
// The local log store "MonitorLog/log.db": one row per log entry, browsed by
// the main window and counted by the workers. Main thread only.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace norvik {

struct LogEntry {
  int perfil = 0;  // ID_PI of the profile; 0 before any was selected
  QString operacao;
  QString identificador;
  QString tipo;  // "I" informational, "E" error
  QString mensagem;
  // When the entry was logged; the moment of the insert when not given.
  QDateTime data = QDateTime();
};

class LogStore {
 public:
  static inline const QString kConnection = QStringLiteral("fdConnSQLite");

  LogStore();
  ~LogStore();
  LogStore(const LogStore&) = delete;
  LogStore& operator=(const LogStore&) = delete;

  static QString Path();

  // Opens the store and brings its schema up to date. An error is written
  // to the text log by the store's error handler and raised.
  void Open();

  // The opening at program start: an open error is written as
  // "LOG SQLITE: " + message; a damaged file is deleted and opened anew (an
  // error of that second open is raised); any other error leaves the store
  // closed. Returns whether the store is open.
  bool OpenAtStart();

  void Close();
  bool IsOpen() const;
  QSqlDatabase Connection() const;

  bool TabelaExiste(const QString& Nome);

  // Inserts the entry with its time in UTC. A closed store is opened first. Errors are written by
  // the error handler and raised.
  void AddLog(const LogEntry& entry);

  // Errors logged for the operation between two local times (fdQryErrosLog).
  // The entries carry UTC times, so the bounds are converted to UTC.
  int ContarErros(const QString& operacao, const QDateTime& inicio, const QDateTime& fim);

 private:
  void AtualizarSchema();
  [[noreturn]] void RaiseStoreError(const QString& prefix, const QString& message);
};

// Whether an open error means the file is damaged and must be recreated.
bool IsDamagedStoreError(const QString& message);

}  // namespace norvik
