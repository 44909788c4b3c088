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

// Closes and forgets the named connection.
void CloseConnection(const QString& connectionName);

}  // namespace norvik
