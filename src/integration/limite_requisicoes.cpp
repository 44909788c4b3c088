#include "integration/limite_requisicoes.h"

#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>

#include "integration/gateway_settings.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
// A 429 without a readable Retry-After waits this long (within the bound).
constexpr qint64 kEsperaSemRetryAfterMs = 5000;

// The wait a Retry-After asks for, in seconds or as an HTTP date (from
// agora); none when it is absent or unreadable.
std::optional<qint64> EsperaPedidaMs(const QByteArray& retryAfter, const QDateTime& agora) {
  if (retryAfter.isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 segundos = retryAfter.toLongLong(&ok);
  if (ok)
    return segundos < 0 ? std::nullopt
                        : std::optional<qint64>(std::min<qint64>(segundos, 24 * 3600) * 1000);
  // An HTTP date: "Wed, 21 Oct 2015 07:28:00 GMT".
  QDateTime quando = QLocale::c().toDateTime(QString::fromLatin1(retryAfter).trimmed(),
                                             QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  if (!quando.isValid()) return std::nullopt;
  quando.setTimeZone(QTimeZone::utc());
  return std::max<qint64>(0, agora.toUTC().msecsTo(quando));
}

}  // namespace

// Sends the request; a 429 is waited out (Retry-After, at most the
// configured bound) and sent again up to the configured number of times.
// A 429 that remains comes back like any error status, with an error entry.
HttpResult EnviarComLimite(TIntegracao& engine, HttpClient* client, const HttpRequest& request) {
  const TLimiteRequisicoes limite = LimiteRequisicoes();
  const QString destino = QUrl(request.url).path();  // the query may carry keys
  for (int repeticao = 0;; ++repeticao) {
    HttpResult result = client ? client->Send(request) : SendOnce(request);
    if (result.status != 429) return result;
    if (repeticao >= limite.Repeticoes) {
      engine.LogErroHttp(QStringLiteral("Limite de requisições excedido (HTTP 429) em %1 após %2 "
                                        "tentativas: %3")
                             .arg(destino)
                             .arg(repeticao + 1)
                             .arg(QString::fromUtf8(result.body.left(200))));
      return result;
    }
    const qint64 espera = std::min<qint64>(
        EsperaPedidaMs(result.retryAfter, engine.Agora()).value_or(kEsperaSemRetryAfterMs),
        limite.EsperaMaximaMs);
    engine.AddLogThread(QStringLiteral("HTTP 429 em %1: nova tentativa em %2 ms (%3 de %4)")
                            .arg(destino)
                            .arg(espera)
                            .arg(repeticao + 1)
                            .arg(limite.Repeticoes));
    // A stop request ends the wait: the 429 comes back as it is.
    if (!engine.Relogio().Esperar(espera)) return result;
  }
}

}  // namespace norvik
