// Access tokens: the gateway token (client credentials of the profile) and
// the request for the marketplace token the gateway hands out; each
// marketplace reads its own token from the reply (its Token()).
#include "integration/tokens.h"

#include "common/error.h"
#include "common/json_path.h"
#include "common/text.h"
#include "config/http_client.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"
#include "integration/limite_requisicoes.h"
#include "platform/file_version.h"

namespace norvik {
namespace {
const QString kErroGateway = QStringLiteral("Erro ao gerar o Token da Norvik Sistemas");
const QByteArray kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
}  // namespace

const QString kFalhaConectar = QStringLiteral("Falha ao conectar com o servidor.");
const QString kFalhaToken = QStringLiteral("Falha ao gerar token de acesso.");

HttpRequest TokenRequest(const QString& method, const QString& url) {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.userAgent = kUserAgent;
  request.headers = {{"ContentType", "application/x-www-form-urlencoded"},
                     {"Accept", "application/json"}};
  AplicarLimites(request);
  return request;
}

QString TIntegracao::GerarTokenNorvikSistemas() {
  AddLogThread("Gerar Token Norvik Sistemas");
  QByteArray reply;
  QString erro;
  bool falhou = false;
  try {
    HttpRequest request = TokenRequest("POST", GatewayBaseUrl() + "/v2/index.php/auth/token");
    SetForm(request, {{"grant_type", "client_credentials"},
                      {"client_id", FTokenAcesso},
                      {"client_secret", FSenhaAcesso},
                      {"client_document", FDocumentoAcesso}});
    const HttpResult result = EnviarComLimite(*this, nullptr, request);
    reply = result.body;
    // A refusal carries its reason in the body; a bare error status has none.
    if (reply.isEmpty() && result.status >= 400) {
      falhou = true;
      erro = QStringLiteral("HTTP %1").arg(result.status);
    }
  } catch (const HttpFailure& e) {
    falhou = true;
    erro = e.message();
  } catch (const std::exception& e) {
    falhou = true;
    erro = MessageOf(e);
  }
  auto registrarFalha = [&](const QString& texto) {
    AddLogThread(kErroGateway + ":" + texto);
    AddLogThread(QString::fromUtf8(reply));
    AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, kErroGateway + ":" + texto);
  };
  if (falhou) registrarFalha(erro);
  if (reply.isEmpty() || falhou) {
    FAccessTokenNorvik.clear();
    return kErroGateway + ":\r\r" + erro;
  }
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(reply));
    if (JsonHas(json, "error_description")) {
      FAccessTokenNorvik.clear();
      return kErroGateway + "\r\r" + JsonStr(json, "error_description");
    }
    if (JsonHas(json, "message")) {
      FAccessTokenNorvik.clear();
      return kErroGateway + "\r\r" + JsonStr(json, "message");
    }
    const QString token = JsonStr(json, "access_token");
    const qint64 expiresIn = JsonInt(json, "expires_in");
    FAccessTokenNorvik = token;
    FExpiresAccessTokenNorvik = Agora().addSecs(expiresIn);
    return {};
  } catch (const std::exception& e) {
    FAccessTokenNorvik.clear();
    registrarFalha(MessageOf(e));
    return kErroGateway + ":\r\r" + MessageOf(e);
  }
}

QString TIntegracao::PedirTokenMarketplace(int readTimeoutMs, QByteArray& reply) {
  HttpRequest request = TokenRequest(
      "GET", getURLParamsAPI("sistema/accesstoken?access_token=" + IdNaUrl(FAccessTokenNorvik) +
                             "&versao=" + IdNaUrl(FileVersionText()) + "&sistema=NorvikMonitor"));
  request.readTimeoutMs = readTimeoutMs;
  try {
    reply = EnviarComLimite(*this, nullptr, request).body;
  } catch (const HttpFailure& e) {
    reply.clear();  // no reply arrived
    return e.message();
  }
  return {};
}

bool TIntegracao::TokenVencido(bool pComValidade) const {
  const QDateTime agora = Agora();
  return FAccessToken.isEmpty() || agora > FExpiresAccessTokenNorvik ||
         (pComValidade && agora > FExpiresTokenMarketplace);
}

void TIntegracao::GuardarToken(const QString& pToken, const std::optional<QDateTime>& pValidade) {
  FAccessToken = pToken;
  if (pValidade) FExpiresTokenMarketplace = *pValidade;
}

}  // namespace norvik
