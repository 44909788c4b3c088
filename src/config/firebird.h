#pragma once
// Opening Firebird connections through Qt Sql. Text travels as UTF-8; the
// server transliterates to the database's own character set.

#include <QSqlDatabase>
#include <QString>

#include "config/connection_params.h"

namespace norvik {

// Opens (or reopens) the named connection of the calling thread with the
// settings; an empty Server opens the file embedded. Raises Erro with the
// driver's message when the open fails.
QSqlDatabase OpenFirebird(const QString& connectionName, const FbConnectionSettings& settings);

// Opens the named connection of the calling thread again with the settings
// it was opened with (a server restart broke it). Raises Erro with the
// driver's message when the open fails.
void ReabrirFirebird(const QString& connectionName);

// Whether the connection still answers a statement (a server gone away or a
// connection dropped does not).
bool ConexaoResponde(const QSqlDatabase& db);

// Closes and forgets the named connection.
void CloseConnection(const QString& connectionName);

}  // namespace norvik
