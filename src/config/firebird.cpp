#include "config/firebird.h"

#include <QSqlDriver>
#include <QSqlError>
#include <ibase.h>

#include "common/error.h"
#include "common/sql.h"
#include "common/vigia_comandos.h"
#include "config/limite_bloqueio.h"

namespace norvik {

namespace {

// A statement of this connection that waits past the limit is cancelled
// through the client's own call; the statement then fails and the work it
// belonged to is tried again later.
void LimitarEspera(const QSqlDatabase& db) {
  const QVariant h = db.driver()->handle();
  // The driver hands the attachment handle over as its own integer type.
  if (db.driverName() != QLatin1String("QIBASE") || !h.isValid() ||
      h.metaType().sizeOf() != sizeof(isc_db_handle))
    return;
  const isc_db_handle handle = *static_cast<const isc_db_handle*>(h.constData());
  DefinirLimiteEspera(db.driver(), LimiteBloqueioSegundos(), [handle] {
    ISC_STATUS_ARRAY status;
    isc_db_handle alvo = handle;
    fb_cancel_operation(status, &alvo, fb_cancel_raise);
  });
}

}  // namespace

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
  LimitarEspera(db);
  return db;
}

void ReabrirFirebird(const QString& connectionName) {
  if (!QSqlDatabase::contains(connectionName))
    throw Erro(QStringLiteral("Conexão inexistente: ") + connectionName);
  QSqlDatabase db = QSqlDatabase::database(connectionName, false);
  db.close();
  if (!db.open()) throw Erro(SqlErrorText(db.lastError()));
  LimitarEspera(db);
}

bool ConexaoResponde(const QSqlDatabase& db) {
  try {
    return ExecSql(db, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).next();
  } catch (const Erro&) {
    return false;
  }
}

void CloseConnection(const QString& connectionName) {
  if (!QSqlDatabase::contains(connectionName)) return;
  {
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    RemoverLimiteEspera(db.driver());
    db.close();
  }
  QSqlDatabase::removeDatabase(connectionName);
}

}  // namespace norvik
