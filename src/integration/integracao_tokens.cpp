// Access tokens: the gateway token (client credentials of the profile) and
// the request for the marketplace token the gateway hands out; each
// marketplace reads its own token from the reply (its Token()). Every token
// obtained and every token error is registered as the profile's
// (log/estado_tokens.h).
#include "integration/tokens.h"

#include "common/error.h"
#include "common/json_path.h"
#include "common/text.h"
#include "config/http_client.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"
#include "integration/limite_requisicoes.h"
#include "log/estado_tokens.h"
#include "platform/file_version.h"

namespace norvik {
namespace {
// A token is asked for again once less than this remains of it, so that no
// request leaves with a token that expires on its way.
constexpr qint64 kMargemRenovacaoS = 60;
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
  // As the gateway's own requests, so that both share one kept connection.
  request.tls12Minimum = true;
  AplicarLimites(request);
  return request;
}

QString TIntegracao::GerarTokenNorvikSistemas() {
  const QString erro = PedirTokenGateway();
  if (erro.isEmpty())
    RegistroTokens().RegistrarTokenObtido(FPerfilIntegracao, Agora(), FTokens->ExpiresNorvik);
  else
    DescartarTokens(erro);
  return erro;
}

QString TIntegracao::PedirTokenGateway() {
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
    const HttpResult result = EnviarComLimite(*this, request);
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
    FTokens->AccessTokenNorvik.clear();
    return kErroGateway + ":\r\r" + erro;
  }
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(reply));
    if (JsonHas(json, "error_description")) {
      FTokens->AccessTokenNorvik.clear();
      return kErroGateway + "\r\r" + JsonStr(json, "error_description");
    }
    if (JsonHas(json, "message")) {
      FTokens->AccessTokenNorvik.clear();
      return kErroGateway + "\r\r" + JsonStr(json, "message");
    }
    const QString token = JsonStr(json, "access_token");
    const qint64 expiresIn = JsonInt(json, "expires_in");
    FTokens->AccessTokenNorvik = token;
    FTokens->ExpiresNorvik = Agora().addSecs(expiresIn);
    return {};
  } catch (const std::exception& e) {
    FTokens->AccessTokenNorvik.clear();
    registrarFalha(MessageOf(e));
    return kErroGateway + ":\r\r" + MessageOf(e);
  }
}

QString TIntegracao::PedirTokenMarketplace(int readTimeoutMs, QByteArray& reply) {
  HttpRequest request = TokenRequest(
      "GET", getURLParamsAPI("sistema/accesstoken?access_token=" + IdNaUrl(FTokens->AccessTokenNorvik) +
                             "&versao=" + IdNaUrl(FileVersionText()) + "&sistema=NorvikMonitor"));
  request.readTimeoutMs = readTimeoutMs;
  try {
    reply = EnviarComToken(*this, request).body;
  } catch (const HttpFailure& e) {
    reply.clear();  // no reply arrived
    return e.message();
  }
  return {};
}

bool TIntegracao::Vencendo(const QDateTime& pExpira) const {
  return Agora().addSecs(kMargemRenovacaoS) > pExpira;
}

bool TIntegracao::TokenGatewayVencido() const {
  return FTokens->AccessTokenNorvik.isEmpty() || Vencendo(FTokens->ExpiresNorvik);
}

bool TIntegracao::TokenVencido(bool pComValidade) const {
  return FTokens->AccessToken.isEmpty() || TokenGatewayVencido() ||
         (pComValidade && Vencendo(FTokens->ExpiresMarketplace));
}

void TIntegracao::GuardarToken(const QString& pToken, const std::optional<QDateTime>& pValidade) {
  FTokens->AccessToken = pToken;
  if (pValidade) FTokens->ExpiresMarketplace = *pValidade;
  RegistroTokens().RegistrarTokenObtido(FPerfilIntegracao, Agora(),
                                        pValidade ? *pValidade : FTokens->ExpiresNorvik);
}

void TIntegracao::DescartarTokens(const QString& pErro) {
  // The registry shows one line per profile, without the tokens it names.
  RegistroTokens().RegistrarErroToken(FPerfilIntegracao, SemSegredos(pErro).simplified(), Agora());
  const QByteArray credenciais = FTokens->Credenciais;
  *FTokens = TTokensPerfil{};
  FTokens->Credenciais = credenciais;
}

}  // namespace norvik
