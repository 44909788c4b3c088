#include "config/firebird.h"

#include <QSqlError>

#include "common/error.h"
#include "common/sql.h"

namespace norvik {

QSqlDatabase OpenFirebird(const QString& connectionName, const FbConnectionSettings& s) {
  QSqlDatabase db = QSqlDatabase::contains(connectionName)
                        ? QSqlDatabase::database(connectionName, false)
                        : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
  if (db.isOpen()) db.close();
  db.setDatabaseName(s.Database);
  db.setHostName(s.Server);
  bool portOk = false;
  const int port = s.Port.toInt(&portOk);
  db.setPort(!s.Server.isEmpty() && portOk ? port : -1);
  db.setUserName(s.UserName);
  db.setPassword(s.Password);
  db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
  if (!db.open()) throw Erro(SqlErrorText(db.lastError()));
  return db;
}

void CloseConnection(const QString& connectionName) {
  if (!QSqlDatabase::contains(connectionName)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName);
}

}  // namespace norvik
