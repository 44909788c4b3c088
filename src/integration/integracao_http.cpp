// The three request operations of the engine (gateway, Mercado Livre,
// SkyHub) and the URLs they are given. A 429 (too many requests) from any of
// them is waited out and the request sent again, a bounded number of times.
#include <QLocale>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <algorithm>

#include "common/error.h"
#include "config/http_client.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"
#include "platform/codepage.h"

namespace norvik {
namespace {
QString MethodName(THttpRequestMethod method) {
  switch (method) {
    case THttpRequestMethod::hmGet:
      return QStringLiteral("GET");
    case THttpRequestMethod::hmPost:
      return QStringLiteral("POST");
    case THttpRequestMethod::hmPut:
      return QStringLiteral("PUT");
    case THttpRequestMethod::hmDelete:
      return QStringLiteral("DELETE");
  }
  return QStringLiteral("GET");
}

bool CarriesBody(THttpRequestMethod method) {
  return method == THttpRequestMethod::hmPost || method == THttpRequestMethod::hmPut;
}

// A 429 without a readable Retry-After waits this long (within the bound).
constexpr qint64 kEsperaSemRetryAfterMs = 5000;

// The wait a Retry-After asks for, in seconds or as an HTTP date; none when
// it is absent or unreadable.
std::optional<qint64> EsperaPedidaMs(const QByteArray& retryAfter) {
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
  return std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(quando));
}

// Sends the request; a 429 is waited out (Retry-After, at most the
// configured bound) and sent again up to the configured number of times.
// A 429 that remains comes back like any error status, with an error entry.
HttpResult Exchange(TIntegracao& engine, HttpClient* client, const HttpRequest& request) {
  const TLimiteRequisicoes limite = LimiteRequisicoes();
  const QString destino = QUrl(request.url).path();  // the query may carry keys
  for (int repeticao = 0;; ++repeticao) {
    HttpResult result = client ? client->Send(request) : SendOnce(request);
    if (result.status != 429) return result;
    if (repeticao >= limite.Repeticoes) {
      engine.LogErro("HTTP Request", destino,
                     QStringLiteral("Limite de requisições excedido (HTTP 429) em %1 após %2 "
                                    "tentativas: %3")
                         .arg(destino)
                         .arg(repeticao + 1)
                         .arg(QString::fromUtf8(result.body.left(200))));
      return result;
    }
    const qint64 espera = std::min<qint64>(
        EsperaPedidaMs(result.retryAfter).value_or(kEsperaSemRetryAfterMs), limite.EsperaMaximaMs);
    engine.AddLogThread(QStringLiteral("HTTP 429 em %1: nova tentativa em %2 ms (%3 de %4)")
                            .arg(destino)
                            .arg(espera)
                            .arg(repeticao + 1)
                            .arg(limite.Repeticoes));
    QThread::msleep(static_cast<unsigned long>(espera));
  }
}
}  // namespace

THttpResp TIntegracao::LerRespostaDireta(THttpRequestMethod HttpMethod, const HttpResult& result,
                                         QByteArray& StreamReq,
                                         const std::function<bool(int)>& erroNaResposta,
                                         const std::function<bool(int)>& erroNoLog) {
  THttpResp resp;
  resp.StatusCode = result.status;
  const QString texto = QString::fromUtf8(result.body);
  if (result.status >= 400) {
    resp.ErrorCode = result.status;
    const QString erro = "ERROR: " + QString::number(result.status) + " " + texto;
    if (erroNaResposta(result.status)) resp.RespStr = erro;
    if (erroNoLog(result.status)) {
      AddLogThread(erro);
      AddLog("HTTP Request", "", "E", erro);
    }
    if (!CarriesBody(HttpMethod)) StreamReq.clear();
  } else if (CarriesBody(HttpMethod)) {
    resp.RespStr = texto;
  } else {
    StreamReq = texto.toUtf8();
  }
  return resp;
}

QString TIntegracao::getURLParamsAPI(const QString& pPath) const {
  return GatewayBaseUrl() + "/zivazivu/index.php/" + pPath;
}

QString TIntegracao::getEndPoint() {
  switch (FIntegrador) {
    case itSkyHub:
      return SkyHubApiBase();
    case itMercadoLivre:
      BuscarVariaveisML();
      return MercadoLivreApiBase();
    default:
      return {};
  }
}

THttpResp TIntegracao::HttpRequestAPI(THttpRequestMethod HttpMethod, const QString& URI,
                                      QByteArray& StreamReq) {
  THttpResp resp;
  HttpRequest request;
  request.method = MethodName(HttpMethod);
  request.url = URI;
  request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  request.tls12Minimum = true;
  AplicarLimites(request);
  request.headers << qMakePair(QByteArray("Authorization"),
                               ("Bearer " + FAccessTokenNorvik).toUtf8());
  if (StreamReq.contains("<?xml"))
    request.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/xml"));
  if (CarriesBody(HttpMethod)) request.body = StreamReq;

  const HttpResult result = Exchange(*this, nullptr, request);
  resp.StatusCode = result.status;
  if (CarriesBody(HttpMethod))
    resp.RespStr = FromWin1252(result.body);  // one character per byte, as the gateway writes
  else
    StreamReq = QString::fromUtf8(result.body).toUtf8();
  return resp;
}

THttpResp TIntegracao::HttpRequestML(THttpRequestMethod HttpMethod, const QString& URI,
                                     QByteArray& StreamReq) {
  HttpRequest request;
  request.method = MethodName(HttpMethod);
  request.url = URI;
  request.readTimeoutMs = 5000;
  AplicarLimites(request);
  request.userAgent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/105.0.0.0 Safari/537.36";
  const QString token = getTokenML();
  request.headers = {{"Authorization", ("Bearer " + token).toUtf8()},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  if (CarriesBody(HttpMethod)) request.body = StreamReq;

  // Every error status is logged; 400 to 410 also come back in RespStr.
  return LerRespostaDireta(
      HttpMethod, Exchange(*this, nullptr, request), StreamReq,
      [](int status) { return status <= 410; }, [](int) { return true; });
}

THttpResp TIntegracao::HttpRequestSkyHub(THttpRequestMethod HttpMethod, const QString& URI,
                                         QByteArray& StreamReq) {
  HttpRequest request;
  request.method = MethodName(HttpMethod);
  request.url = URI;
  request.userAgent = "Mozilla/3.0 (compatible;Indy Library)";
  AplicarLimites(request);
  request.headers = {{"Content-Type", "application/json"},
                     {"Content-Encoding", "utf-8"},
                     {"Accept", "application/json;charset=UTF-8"},
                     {"Cache-Control", "no-cache"},
                     {"X-User-Email", SkyHubEmail().toUtf8()},
                     {"x-Api-Key", SkyHubApiKey().toUtf8()},
                     {"x-accountmanager-key", SkyHubAccountManagerKey().toUtf8()}};
  if (CarriesBody(HttpMethod)) request.body = StreamReq;

  // A 400 comes back in RespStr unlogged; every other error status is logged.
  return LerRespostaDireta(
      HttpMethod, Exchange(*this, FIdHttp.get(), request), StreamReq,
      [](int status) { return status == 400; }, [](int status) { return status != 400; });
}

}  // namespace norvik
