#pragma once
// The local log store "MonitorLog/log.db": one row per log entry, browsed by
// the main window and counted by the workers. Main thread only.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>
#include <span>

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
  // A closed store is opened first. Errors are written by the error handler
  // and raised.
  void AddLog(const LogEntry& entry);
  // Inserts the entries in one transaction (one commit for all of them, so a
  // burst costs one sync, not one per entry): all are stored or, on an
  // error, none. Expired entries are removed a batch at a time alongside.
  void AddLogs(std::span<const LogEntry> entries);

  // Entries older than this many days are removed (kRetencaoPadraoDias when
  // never set). Takes effect at the next write.
  static constexpr int kRetencaoPadraoDias = 90;
  void SetRetencaoDias(int dias);
  int RetencaoDias() const { return retencaoDias_; }
  // Removes up to kLoteLimpeza expired entries; returns how many it removed.
  // Writes call it until none is left, once a day.
  static constexpr int kLoteLimpeza = 5000;
  int LimparExpirados(const QDateTime& agora = QDateTime::currentDateTimeUtc());

  // Errors the profile logged for the operation between two moments
  // (fdQryErrosLog), compared to the millisecond the entries carry.
  int ContarErros(int perfil, const QString& operacao, const QDateTime& inicio,
                  const QDateTime& fim);

 private:
  void AtualizarSchema();
  [[noreturn]] void RaiseStoreError(const QString& prefix, const QString& message);

  void Inserir(const LogEntry& entry);
  void LimparSeDevido();

  std::optional<QSqlQuery> insert_;                // prepared once per open
  std::unique_ptr<LogCheckpointer> checkpointer_;  // while open
  int retencaoDias_ = kRetencaoPadraoDias;
  QDateTime proximaLimpeza_;  // invalid: due at the next write
};

// A moment as the store keeps it: UTC text "yyyy-MM-dd HH:mm:ss.zzz", which
// sorts with the whole-second entries of older stores.
QString LogStoreTime(const QDateTime& moment);

// Whether an open error means the file is damaged and must be recreated.
bool IsDamagedStoreError(const QString& message);

}  // namespace norvik
