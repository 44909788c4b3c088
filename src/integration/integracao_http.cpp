// The gateway requests of the engine and the URLs they are given, and the
// reading of a Mercado Livre or SkyHub reply; every request goes through the
// rate-limit wait of limite_requisicoes.h.
#include <QUrl>
#include <algorithm>

#include "common/error.h"
#include "config/http_client.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"
#include "integration/limite_requisicoes.h"
#include "integration/marketplace.h"
#include "platform/codepage.h"

namespace norvik {

// An unlisted method falls back to GET.
QString NomeMetodo(THttpRequestMethod metodo) {
  switch (metodo) {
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

// Only POST and PUT carry a body. This also decides whether a reply goes to RespStr or back into
// the caller's buffer.
bool LevaCorpo(THttpRequestMethod metodo) {
  return metodo == THttpRequestMethod::hmPost || metodo == THttpRequestMethod::hmPut;
}

// Turns a raw reply into THttpResp. For status 400 or higher, the two predicates decide whether
// the error text goes into RespStr and whether it is logged, and a GET or DELETE clears StreamReq.
// On success, a POST or PUT reply goes to RespStr, while a GET or DELETE reply is written back
// into StreamReq, which serves as the output buffer.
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
    if (erroNoLog(result.status)) LogErroHttp(erro);
    if (!LevaCorpo(HttpMethod)) StreamReq.clear();
  } else if (LevaCorpo(HttpMethod)) {
    resp.RespStr = texto;
  } else {
    StreamReq = texto.toUtf8();
  }
  return resp;
}

// pPath is appended as given, with no encoding, after the gateway base URL and a fixed path.
QString TIntegracao::getURLParamsAPI(const QString& pPath) const {
  return GatewayBaseUrl() + "/zivazivu/index.php/" + pPath;
}

// Returns the endpoint of the marketplace of the selected profile.
QString TIntegracao::getEndPoint() {
  return Marketplace().EndPoint();
}

namespace {
// The gateway request: its address, token header and body.
HttpRequest RequisicaoGateway(THttpRequestMethod HttpMethod, const QString& URI,
                              const QString& token, const QByteArray& StreamReq,
                              const QByteArray& tipo = {}) {
  HttpRequest request;
  request.method = NomeMetodo(HttpMethod);
  request.url = URI;
  request.userAgent = "Mozilla/3.0 (compatible; Indy Library)";
  request.tls12Minimum = true;
  AplicarLimites(request);
  request.headers << qMakePair(QByteArray("Authorization"), ("Bearer " + token).toUtf8());
  // Content-Type is sent only when a type is given; PostarArquivoGateway gives none.
  if (!tipo.isEmpty()) request.headers << qMakePair(QByteArray("Content-Type"), tipo);
  // A GET or DELETE sends no body, even when StreamReq holds data.
  if (LevaCorpo(HttpMethod)) request.body = StreamReq;
  return request;
}
}  // namespace

HttpResult TIntegracao::PostarArquivoGateway(const QString& URI, const QByteArray& corpo) {
  HttpRequest request =
      RequisicaoGateway(THttpRequestMethod::hmPost, URI, AccessTokenNorvik(), corpo);
  request.tipo = TipoResposta::Etiqueta;  // a label file or archive
  return EnviarComToken(*this, request);
}

// Unlike LerRespostaDireta, this does no error handling. StatusCode is copied and ErrorCode is
// left unset, and the body goes to RespStr for POST or PUT, or back into StreamReq for GET or
// DELETE, whatever the status.
THttpResp TIntegracao::HttpRequestAPI(THttpRequestMethod HttpMethod, const QString& URI,
                                      QByteArray& StreamReq, const QByteArray& pContentType) {
  THttpResp resp;
  const HttpResult result = EnviarComToken(
      *this, RequisicaoGateway(HttpMethod, URI, AccessTokenNorvik(), StreamReq, pContentType));
  resp.StatusCode = result.status;
  // The body of a GET or DELETE is decoded and re-encoded as UTF-8 before being written back into
  // StreamReq.
  if (LevaCorpo(HttpMethod))
    resp.RespStr = FromWin1252(result.body);  // one character per byte, as the gateway writes
  else
    StreamReq = QString::fromUtf8(result.body).toUtf8();
  return resp;
}

}  // namespace norvik
