#include "log/log_store.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include "common/error.h"
#include "common/sql.h"
#include "log/text_log.h"
#include "log/update_list.h"
#include "platform/app_dir.h"

namespace norvik {
namespace {
const QString kSqliteTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");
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
    AtualizarSchema();
  } catch (const Erro& e) {
    db.close();
    RaiseStoreError(QStringLiteral("fdConnSQLite: "), e.message());
  }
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
              {{":codigo", item.ID}, {":versao", item.Versao}});
    } catch (const Erro&) {
      // A failed item is not recorded, so it is tried again at the next open.
    }
  }
}

void LogStore::AddLog(const LogEntry& entry) {
  if (!IsOpen()) Open();
  try {
    ExecSql(Connection(),
            QStringLiteral("INSERT INTO log(perfil, operacao, identificador, data, tipo, mensagem) "
                           "VALUES (:perfil,:operacao,:identificador,:data,:tipo,:mensagem)"),
            {{":perfil", entry.perfil},
             {":data", (entry.data.isValid() ? entry.data : QDateTime::currentDateTime())
                           .toUTC()
                           .toString(kSqliteTime)},
             {":operacao", entry.operacao},
             {":identificador", entry.identificador},
             {":tipo", entry.tipo},
             {":mensagem", entry.mensagem}});
  } catch (const Erro& e) {
    RaiseStoreError(QStringLiteral("fdConnSQLite: "), e.message());
  }
}

int LogStore::ContarErros(const QString& operacao, const QDateTime& inicio, const QDateTime& fim) {
  try {
    if (!IsOpen()) Open();
    QSqlQuery query =
        ExecSql(Connection(),
                QStringLiteral(
                    "SELECT count(lg.id) qtde  FROM log lg where lg.tipo = 'E' and lg.operacao = "
                    ":operacao and lg.data between :inicio and :fim"),
                {{":operacao", operacao},
                 {":inicio", inicio.toUTC().toString(kSqliteTime)},
                 {":fim", fim.toUTC().toString(kSqliteTime)}});
    return query.next() ? query.value(0).toInt() : 0;
  } catch (const Erro& e) {
    RaiseStoreError(QStringLiteral("fdQryErrosLog: "), e.message());
  }
}

}  // namespace norvik
