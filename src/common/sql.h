#pragma once
// Running statements on a Qt Sql connection (Firebird or SQLite). Every
// value from outside is bound; failures raise Erro with the driver's text.

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace norvik {

using SqlBinds = std::initializer_list<std::pair<QString, QVariant>>;
// Values bound by name, gathered at run time (a statement built from parts).
using SqlBindList = std::vector<std::pair<QString, QVariant>>;

// Prepares and executes sql with the named values bound; the query is
// positioned before its first row. On the ERP's Firebird connections text
// values are reduced to the characters Windows-1252 has ('?' for others).
QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, SqlBinds binds = {});
QSqlQuery ExecSql(const QSqlDatabase& db, const QString& sql, const SqlBindList& binds);

// Columns of the current row by name; NULL reads as 0, "" or an invalid
// date-time.
int IntOf(const QSqlQuery& query, const char* column);
QString TextOf(const QSqlQuery& query, const char* column);
QDateTime DateOf(const QSqlQuery& query, const char* column);

// Binds the named values as ExecSql does and executes a query prepared
// earlier (a statement prepared once and run many times).
void ExecPrepared(QSqlQuery& query, std::span<const std::pair<QString, QVariant>> binds);

// The text of a driver error, as the logs and message boxes show it.
QString SqlErrorText(const QSqlError& error);

}  // namespace norvik
