/*
 * Builds gateway JSON bodies as text. TextoJson quotes an escaped value, CorpoJson joins members
 * whose values are already JSON, and UnixComoUtc reads a local wall-clock time as UTC.
 */
#include "integration/gateway/corpo.h"

#include <QStringList>

#include "common/text.h"

namespace norvik {

QString TextoJson(const QString& valor) {
  return "\"" + EscapeJson(valor) + "\"";
}

QString CorpoJson(const QList<QPair<QString, QString>>& membros) {
  QStringList partes;
  for (const auto& [nome, valor] : membros) partes << "\"" + nome + "\": " + valor;
  return "{" + partes.join(", ") + " }";
}

qint64 UnixComoUtc(const QDateTime& local) {
  return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

}  // namespace norvik
