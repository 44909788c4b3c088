// Mercado Livre access: the token the gateway hands out (asked for again
// after five minutes), the seller id of the gateway's variables (kept with
// the profile's gateway token), the API base and the requests to the API.
#include "common/error.h"
#include "common/text.h"
#include "integration/gateway_settings.h"
#include "integration/limite_requisicoes.h"
#include "integration/mercadolivre/mercado_livre.h"
#include "integration/tokens.h"

namespace norvik {

QString TMercadoLivre::Token() {
  if (e_.TokenVencido(true)) {
    const QString erro = GerarToken();
    if (!erro.isEmpty()) {
      e_.AddLogThread("Erro ao Gerar Token ML " + erro);
      e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, "Erro ao Gerar Token ML " + erro);
      e_.DescartarTokens(erro);
      return {};
    }
  }
  return e_.AccessToken();
}

QString TMercadoLivre::BuscarVariaveis() {
  if (!e_.TokenGatewayVencido() && !SellerId().isEmpty()) return {};
  // The seller id is asked with a gateway token of its own profile: never
  // with none.
  if (e_.TokenGatewayVencido()) {
    const QString erro = e_.GerarTokenNorvikSistemas();
    if (!erro.isEmpty()) return erro;
  }
  AddVariaveis();
  return {};
}

void TMercadoLivre::AddVariaveis() {
  HttpResult result;
  try {
    result = EnviarComToken(
        e_, TokenRequest("GET", GatewayBaseUrl() +
                                    "/v1/index.php/mercadolivre/variaveis?access_token=" +
                                    IdNaUrl(e_.AccessTokenNorvik())));
  } catch (const HttpFailure& e) {
    throw Erro(e.message());
  }
  ordered_json json;
  try {
    json = ParseJson(QString::fromUtf8(result.body));
  } catch (const Erro&) {
    e_.GuardarSellerIdMercadoLivre({});
    return;
  }
  e_.GuardarSellerIdMercadoLivre(JsonStr(json, "seller_id"));
}

QString TMercadoLivre::GerarToken() {
  try {
    if (const QString erro = BuscarVariaveis(); !erro.isEmpty()) return erro;
    QByteArray reply;
    e_.PedirTokenMarketplace(0, reply);
    if (reply.isEmpty()) return kFalhaConectar;
    ordered_json json;
    try {
      json = ParseJson(QString::fromUtf8(reply));
    } catch (const Erro&) {
      return {};  // a reply that doesn't parse changes nothing
    }
    if (JsonStr(json, "success") != "true") return JsonStr(json, "message");
    e_.GuardarToken(JsonStr(json, "access_token"), e_.Agora().addSecs(5 * 60));
    return {};
  } catch (const std::exception& e) {
    e_.AddLogThread(kFalhaToken + MessageOf(e));
    e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, kFalhaToken + MessageOf(e));
    return kFalhaToken + "\n\r" + MessageOf(e);
  }
}

QString TMercadoLivre::EndPoint() {
  BuscarVariaveis();
  return MercadoLivreApiBase();
}

THttpResp TMercadoLivre::Requisitar(THttpRequestMethod HttpMethod, const QString& URI,
                                    QByteArray& StreamReq, bool p404Esperado) {
  HttpRequest request;
  request.method = NomeMetodo(HttpMethod);
  request.url = URI;
  request.readTimeoutMs = 5000;
  AplicarLimites(request);
  request.userAgent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/105.0.0.0 Safari/537.36";
  const QString token = Token();
  request.headers = {{"Authorization", ("Bearer " + token).toUtf8()},
                     {"Content-Type", "application/json"},
                     {"Accept", "application/json"}};
  if (LevaCorpo(HttpMethod)) request.body = StreamReq;

  // Every error status but an expected 404 is logged; 400 to 410 also come
  // back in RespStr.
  const auto logado = [p404Esperado](int status) { return !(p404Esperado && status == 404); };
  return e_.LerRespostaDireta(
      HttpMethod, EnviarComToken(e_, request), StreamReq,
      [](int status) { return status <= 410; }, logado);
}

}  // namespace norvik
