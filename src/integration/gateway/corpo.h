#pragma once
// Request bodies of the gateway, written as the gateway reads them:
// {"a": "1", "b": 2 } (one blank after each colon, ", " between members).

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace norvik {

// A JSON string member value: the text quoted and escaped.
QString TextoJson(const QString& valor);
// The body of the members in order; each value is JSON text already.
QString CorpoJson(const QList<QPair<QString, QString>>& membros);
// The checkpoint's wall-clock time read as UTC, in seconds since the epoch.
qint64 UnixComoUtc(const QDateTime& local);

}  // namespace norvik
