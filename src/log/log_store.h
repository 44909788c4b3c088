#pragma once
// The local log store "MonitorLog/log.db": one row per log entry, browsed by
// the main window and counted by the workers. Main thread only.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>

namespace norvik {

class LogCheckpointer;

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

  // Inserts the entry with its time in UTC; an empty text is stored as ''.
  // Each entry is its own commit. A closed store is opened first. Errors are
  // written by the error handler and raised.
  void AddLog(const LogEntry& entry);

  // Errors the profile logged for the operation between two moments
  // (fdQryErrosLog), compared to the millisecond the entries carry.
  int ContarErros(int perfil, const QString& operacao, const QDateTime& inicio,
                  const QDateTime& fim);

 private:
  void AtualizarSchema();
  [[noreturn]] void RaiseStoreError(const QString& prefix, const QString& message);

  std::optional<QSqlQuery> insert_;                // prepared once per open
  std::unique_ptr<LogCheckpointer> checkpointer_;  // while open
};

// A moment as the store keeps it: UTC text "yyyy-MM-dd HH:mm:ss.zzz", which
// sorts with the whole-second entries of older stores.
QString LogStoreTime(const QDateTime& moment);

// Whether an open error means the file is damaged and must be recreated.
bool IsDamagedStoreError(const QString& message);

}  // namespace norvik
