#include "log/log_store.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include "common/error.h"
#include "common/sql.h"
#include "log/log_checkpoint.h"
#include "log/text_log.h"
#include "log/update_list.h"
#include "platform/app_dir.h"

namespace norvik {
namespace {
const QString kInsertLog = QStringLiteral(
    "INSERT INTO log(perfil, operacao, identificador, data, tipo, mensagem) "
    "VALUES (:perfil,:operacao,:identificador,:data,:tipo,:mensagem)");

// An empty text is stored as '', never as NULL.
QString Texto(const QString& text) {
  return text.isNull() ? QStringLiteral("") : text;
}
}  // namespace

QString LogStoreTime(const QDateTime& moment) {
  return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool IsDamagedStoreError(const QString& message) {
  // Current SQLite says "file is not a database" where older ones said
  // "file is encrypted or is not a database": both are the same damage.
  return message.contains(QStringLiteral("file is encrypted or is not a database")) ||
         message.contains(QStringLiteral("file is not a database")) ||
         message.contains(QStringLiteral("database disk image is malformed"));
}

LogStore::LogStore() = default;

LogStore::~LogStore() {
  Close();
  QSqlDatabase::removeDatabase(kConnection);
}

QString LogStore::Path() {
  return AppPath(QStringLiteral("MonitorLog/log.db"));
}

QSqlDatabase LogStore::Connection() const {
  return QSqlDatabase::database(kConnection, false);
}

bool LogStore::IsOpen() const {
  return QSqlDatabase::contains(kConnection) && Connection().isOpen();
}

void LogStore::Close() {
  checkpointer_.reset();
  insert_.reset();
  if (QSqlDatabase::contains(kConnection)) Connection().close();
}

void LogStore::RaiseStoreError(const QString& prefix, const QString& message) {
  AddLogFile(ArquivoLogPedido(), prefix + message);
  throw Erro(message);
}

void LogStore::Open() {
  QSqlDatabase db = QSqlDatabase::contains(kConnection)
                        ? Connection()
                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
  if (db.isOpen()) return;
  db.setDatabaseName(Path());
  if (!db.open()) RaiseStoreError(QStringLiteral("fdConnSQLite: "), SqlErrorText(db.lastError()));
  try {
    // Commits stay cheap in write-ahead logging; at this sync level a
    // committed entry survives a crash of the process (a power cut may cost
    // the entries since the last checkpoint, never the file). The
    // checkpoints run on a thread of their own about a second after a
    // write; this connection checkpoints only if that one falls far behind.
    ExecSql(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    ExecSql(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    ExecSql(db, QStringLiteral("PRAGMA wal_autocheckpoint=10000"));
    AtualizarSchema();
  } catch (const Erro& e) {
    db.close();
    RaiseStoreError(QStringLiteral("fdConnSQLite: "), e.message());
  }
  checkpointer_ = std::make_unique<LogCheckpointer>(Path());
  checkpointer_->start();
}

bool LogStore::OpenAtStart() {
  try {
    Open();
    return true;
  } catch (const Erro& e) {
    AddLogFile(ArquivoLogPedido(), QStringLiteral("LOG SQLITE: ") + e.message());
    if (!IsDamagedStoreError(e.message())) return false;
  }
  Close();
  QFile::remove(Path());
  Open();
  return true;
}

bool LogStore::TabelaExiste(const QString& Nome) {
  QSqlQuery query = ExecSql(
      Connection(),
      QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' and name = :tabela"),
      {{":tabela", Nome}});
  return query.next();
}

void LogStore::AtualizarSchema() {
  const auto& items = lstAtualizacoesLog().Items();
  const QSqlDatabase db = Connection();
  if (!TabelaExiste(QStringLiteral("atualizacoes"))) {
    try {
      ExecSql(db, items.front().Statement());  // not recorded in "atualizacoes"
    } catch (const Erro&) {
    }
  }
  for (size_t i = 1; i < items.size(); ++i) {
    const TNKUpdateItem& item = items[i];
    try {
      QSqlQuery applied =
          ExecSql(db, QStringLiteral("SELECT codigo FROM atualizacoes WHERE codigo=:codigo"),
                  {{":codigo", item.ID}});
      if (applied.next() || !item.Enabled) continue;
      applied.finish();
      ExecSql(db, item.Statement());
      ExecSql(db,
              QStringLiteral("insert into atualizacoes (codigo,'data',versao) values "
                             "(:codigo,CURRENT_DATE,:versao)"),
              {{":codigo", item.ID}, {":versao", Texto(item.Versao)}});
    } catch (const Erro&) {
      // A failed item is not recorded, so it is tried again at the next open.
    }
  }
}

void LogStore::AddLog(const LogEntry& entry) {
  AddLogs(std::span<const LogEntry>(&entry, 1));
}

void LogStore::Inserir(const LogEntry& entry) {
  if (!insert_) {
    insert_.emplace(Connection());
    if (!insert_->prepare(kInsertLog)) {
      const QString erro = SqlErrorText(insert_->lastError());
      insert_.reset();
      throw Erro(erro);
    }
  }
  QSqlQuery& q = *insert_;
  q.bindValue(QStringLiteral(":perfil"), entry.perfil);
  q.bindValue(QStringLiteral(":operacao"), Texto(entry.operacao));
  q.bindValue(QStringLiteral(":identificador"), Texto(entry.identificador));
  q.bindValue(QStringLiteral(":data"),
              LogStoreTime(entry.data.isValid() ? entry.data : QDateTime::currentDateTimeUtc()));
  q.bindValue(QStringLiteral(":tipo"), Texto(entry.tipo));
  q.bindValue(QStringLiteral(":mensagem"), Texto(entry.mensagem));
  if (!q.exec()) throw Erro(SqlErrorText(q.lastError()));
  q.finish();
}

void LogStore::AddLogs(std::span<const LogEntry> entries) {
  if (entries.empty()) return;
  if (!IsOpen()) Open();
  QSqlDatabase db = Connection();
  try {
    // In write-ahead logging at this sync level a commit reaches the log file
    // before it returns: a committed slice survives a crash of the process.
    if (!db.transaction()) throw Erro(SqlErrorText(db.lastError()));
    try {
      for (const LogEntry& entry : entries) Inserir(entry);
      if (!db.commit()) throw Erro(SqlErrorText(db.lastError()));
    } catch (const Erro&) {
      if (insert_) insert_->finish();
      db.rollback();
      throw;
    }
  } catch (const Erro& e) {
    RaiseStoreError(QStringLiteral("fdConnSQLite: "), e.message());
  }
  LimparSeDevido();
  if (checkpointer_) checkpointer_->Avisar();
}

void LogStore::SetRetencaoDias(int dias) {
  retencaoDias_ = dias > 0 ? dias : kRetencaoPadraoDias;
  proximaLimpeza_ = QDateTime();
}

int LogStore::LimparExpirados(const QDateTime& agora) {
  if (!IsOpen()) Open();
  QSqlQuery q = ExecSql(Connection(),
                        QStringLiteral("DELETE FROM log WHERE id IN (SELECT id FROM log WHERE "
                                       "data < :limite LIMIT %1)")
                            .arg(kLoteLimpeza),
                        {{":limite", LogStoreTime(agora.addDays(-retencaoDias_))}});
  return q.numRowsAffected();
}

void LogStore::LimparSeDevido() {
  const QDateTime agora = QDateTime::currentDateTimeUtc();
  if (proximaLimpeza_.isValid() && agora < proximaLimpeza_) return;
  try {
    // A full batch means more are waiting: the next write takes the next batch.
    if (LimparExpirados(agora) < kLoteLimpeza) proximaLimpeza_ = agora.addDays(1);
  } catch (const Erro& e) {
    AddLogFile(ArquivoLogPedido(), QStringLiteral("fdConnSQLite: ") + e.message());
    proximaLimpeza_ = agora.addDays(1);
  }
}

int LogStore::ContarErros(int perfil, const QString& operacao, const QDateTime& inicio,
                          const QDateTime& fim) {
  try {
    if (!IsOpen()) Open();
    QSqlQuery query =
        ExecSql(Connection(),
                QStringLiteral(
                    "SELECT count(lg.id) qtde  FROM log lg where lg.tipo = 'E' and lg.operacao = "
                    ":operacao and lg.perfil = :perfil and lg.data between :inicio and :fim"),
                {{":operacao", Texto(operacao)},
                 {":perfil", perfil},
                 {":inicio", LogStoreTime(inicio)},
                 {":fim", LogStoreTime(fim)}});
    return query.next() ? query.value(0).toInt() : 0;
  } catch (const Erro& e) {
    RaiseStoreError(QStringLiteral("fdQryErrosLog: "), e.message());
  }
}

}  // namespace norvik
