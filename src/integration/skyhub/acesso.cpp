// SkyHub access: the API base and the requests, with the keys of the
// deployment settings, on the engine's client.
#include "integration/gateway_settings.h"
#include "integration/limite_requisicoes.h"
#include "integration/skyhub/skyhub.h"

namespace norvik {

QString TSkyHub::EndPoint() {
  return SkyHubApiBase();
}

THttpResp TSkyHub::Requisitar(THttpRequestMethod HttpMethod, const QString& URI,
                              QByteArray& StreamReq) {
  HttpRequest request;
  request.method = NomeMetodo(HttpMethod);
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
  if (LevaCorpo(HttpMethod)) request.body = StreamReq;

  // A 400 comes back in RespStr unlogged; every other error status is logged.
  return e_.LerRespostaDireta(
      HttpMethod, EnviarComLimite(e_, request), StreamReq,
      [](int status) { return status == 400; }, [](int status) { return status != 400; });
}

}  // namespace norvik
