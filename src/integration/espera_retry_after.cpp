/*
 * Parses Retry-After: a plain integer means seconds, and anything else is tried as an HTTP date
 * read as UTC.
 */
#include "integration/espera_retry_after.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>

namespace norvik {

std::optional<qint64> EsperaPedidaMs(const QByteArray& retryAfter, const QDateTime& agora) {
  if (retryAfter.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 segundos = retryAfter.toLongLong(&ok);
  if (ok)
    return segundos < 0 ? std::nullopt
                        : std::optional<qint64>(std::min<qint64>(segundos, 24 * 3600) * 1000);
  QDateTime quando = QLocale::c().toDateTime(QString::fromLatin1(retryAfter).trimmed(),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  if (!quando.isValid()) return std::nullopt;
  quando.setTimeZone(QTimeZone::utc());
  return std::max<qint64>(0, agora.toUTC().msecsTo(quando));
}

}  // namespace norvik
