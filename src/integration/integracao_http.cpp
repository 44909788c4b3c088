// The three request operations of the engine (gateway, Mercado Livre,
// SkyHub) and the URLs they are given, each sent through the rate-limit
// wait of limite_requisicoes.h.
#include <QUrl>
#include <algorithm>

#include "common/error.h"
#include "config/http_client.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"
#include "integration/limite_requisicoes.h"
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

namespace {
// The gateway request: its address, token header and body.
HttpRequest RequisicaoGateway(THttpRequestMethod HttpMethod, const QString& URI,
                              const QString& token, const QByteArray& StreamReq) {
  HttpRequest request;
  request.method = MethodName(HttpMethod);
  request.url = URI;
  request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  request.tls12Minimum = true;
  AplicarLimites(request);
  request.headers << qMakePair(QByteArray("Authorization"), ("Bearer " + token).toUtf8());
  if (StreamReq.contains("<?xml"))
    request.headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/xml"));
  if (CarriesBody(HttpMethod)) request.body = StreamReq;
  return request;
}
}  // namespace

HttpResult TIntegracao::PostarArquivoGateway(const QString& URI, const QByteArray& corpo) {
  return EnviarComLimite(
      *this, nullptr,
      RequisicaoGateway(THttpRequestMethod::hmPost, URI, FAccessTokenNorvik, corpo));
}

THttpResp TIntegracao::HttpRequestAPI(THttpRequestMethod HttpMethod, const QString& URI,
                                      QByteArray& StreamReq) {
  THttpResp resp;
  const HttpResult result = EnviarComLimite(
      *this, nullptr, RequisicaoGateway(HttpMethod, URI, FAccessTokenNorvik, StreamReq));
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
      HttpMethod, EnviarComLimite(*this, nullptr, request), StreamReq,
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
      HttpMethod, EnviarComLimite(*this, FIdHttp.get(), request), StreamReq,
      [](int status) { return status == 400; }, [](int status) { return status != 400; });
}

}  // namespace norvik
