/*
 * Runs statements through Qt Sql. ExecSql checks the connection, prepares a forward-only query and
 * hands it to ExecPrepared, which binds values, runs the statement under a TVigiaComando watch,
 * records it through RegistrarComando and turns a failure into an exception. A wait the watcher
 * cancelled and Firebird's lock-conflict texts become ErroBloqueio, whose message promises a retry
 * on the next pass; any other failure becomes Erro with the driver's text.
 */
#include "common/sql.h"

#include <QSqlDriver>
#include <QSqlError>

#include "common/error.h"
#include "common/registro_sql.h"
#include "common/text.h"
#include "common/vigia_comandos.h"

namespace norvik {

// The database text is preferred, then the driver text, then the combined text, taking the first
// that is not blank after trimming.
QString SqlErrorText(const QSqlError& error) {
  QString text = error.databaseText().trimmed();
  if (text.isEmpty()) text = error.driverText().trimmed();
  if (text.isEmpty()) text = error.text().trimmed();
  return text;
}

namespace {
// Firebird's texts for a row another transaction holds or changed meanwhile.
bool ConflitoDeBloqueio(const QString& texto) {
  return texto.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("update conflicts with concurrent update"),
                        Qt::CaseInsensitive);
}

QSqlQuery Executar(const QSqlDatabase& db, const QString& sql,
                   std::span<const std::pair<QString, QVariant>> binds) {
  if (!db.isOpen()) throw Erro(QStringLiteral("Conexão fechada: ") + db.connectionName());
  QSqlQuery query(db);
  // Rows can then be read only once, in order, so the driver need not keep those already read.
  query.setForwardOnly(true);
  // A failed prepare throws before any value is bound or any step recorded.
  if (!query.prepare(sql)) throw Erro(SqlErrorText(query.lastError()));
  ExecPrepared(query, binds);
  return query;
}
}  // namespace

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, SqlBinds binds) {
  return Executar(db, sql, binds);
}

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, const SqlBindList& binds) {
  return Executar(db, sql, binds);
}

void ExecPrepared(QSqlQuery& query, std::span<const std::pair<QString, QVariant>> binds) {
  // The ERP stores Windows-1252 text: a character it lacks (an emoji in a
  // buyer's name) becomes '?' instead of failing the whole statement. A null
  // text stays NULL.
  const bool erp = query.driver() && query.driver()->dbmsType() == QSqlDriver::Interbase;
  for (const auto& [name, value] : binds) {
    if (erp && value.typeId() == QMetaType::QString && !value.isNull())
      query.bindValue(name, ReduzirWin1252(value.toString()));
    else
      query.bindValue(name, value);
  }
  // The watch wraps exec() alone, and Encerrar is called right after it, so the cancel flag refers
  // to this statement only.
  TVigiaComando vigia(query.driver());
  const bool ok = query.exec();
  const bool cancelado = vigia.Encerrar();
  // The step is recorded, failed or not, before any exception leaves.
  RegistrarComando(query, binds, ok);
  if (ok) return;
  const QString texto = SqlErrorText(query.lastError());
  // A cancelled wait is checked first, so it gets the message with the waited seconds even when
  // its text also matches a lock conflict.
  if (cancelado)
    throw ErroBloqueio(QStringLiteral("Registro em uso por outra conexão do ERP: a espera passou de ") +
                       QString::number(vigia.Segundos()) +
                       QStringLiteral(" s e foi cancelada; nova tentativa na próxima passada (") +
                       texto + ")");
  if (ConflitoDeBloqueio(texto))
    throw ErroBloqueio(QStringLiteral("Conflito com outra conexão do ERP; nova tentativa na "
                                      "próxima passada (") + texto + ")");
  throw Erro(texto);
}

// Columns are looked up by name in the current row; the query must already be on a row.
int IntOf(const QSqlQuery& query, const char* column) {
  const QVariant v = query.value(QString::fromLatin1(column));
  return v.isNull() ? 0 : v.toInt();
}

QString TextOf(const QSqlQuery& query, const char* column) {
  const QVariant v = query.value(QString::fromLatin1(column));
  return v.isNull() ? QString() : v.toString();
}

QDateTime DateOf(const QSqlQuery& query, const char* column) {
  const QVariant v = query.value(QString::fromLatin1(column));
  return v.isNull() ? QDateTime() : v.toDateTime();
}

}  // namespace norvik
