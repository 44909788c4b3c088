#include "common/sql.h"

#include <QSqlError>

#include "common/error.h"

namespace norvik {

QString SqlErrorText(const QSqlError& error) {
  QString text = error.databaseText().trimmed();
  if (text.isEmpty()) text = error.driverText().trimmed();
  if (text.isEmpty()) text = error.text().trimmed();
  return text;
}

QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, SqlBinds binds) {
  if (!db.isOpen()) throw Erro(QStringLiteral("Conexão fechada: ") + db.connectionName());
  QSqlQuery query(db);
  query.setForwardOnly(true);
  if (!query.prepare(sql)) throw Erro(SqlErrorText(query.lastError()));
  for (const auto& [name, value] : binds) query.bindValue(name, value);
  if (!query.exec()) throw Erro(SqlErrorText(query.lastError()));
  return query;
}

}  // namespace norvik
