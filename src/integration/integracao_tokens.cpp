// Access tokens: the gateway token (client credentials of the profile), the
// Mercado Livre seller id, and the marketplace tokens the gateway hands out.
#include <QTimeZone>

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
const QString kFalhaConectar = QStringLiteral("Falha ao conectar com o servidor.");
const QString kFalhaToken = QStringLiteral("Falha ao gerar token de acesso.");
const QByteArray kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// A request to the token service. It has always been sent the unhyphenated
// "ContentType"; the form post adds the standard "Content-Type" (SetForm),
// the only one the service reads.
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

// "2026-12-12 23:00:00" (or with a zone offset) as local time.
QDateTime ParseExpires(const QString& text) {
  QString iso = text.trimmed();
  iso.replace(' ', 'T');
  QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(iso, Qt::ISODate);
  if (!value.isValid()) throw Erro("'" + text + "' não é uma data e hora válida");
  return value.toLocalTime();
}
}  // namespace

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
    AddLog("Gerar Token", "", "E", kErroGateway + ":" + texto);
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

void TIntegracao::BuscarVariaveisML() {
  if (!FAccessTokenNorvik.isEmpty() && Agora() <= FExpiresAccessTokenNorvik) return;
  GerarTokenNorvikSistemas();
  AddVariaveisML();
}

void TIntegracao::AddVariaveisML() {
  HttpResult result;
  try {
    result = EnviarComLimite(
        *this, nullptr,
        TokenRequest("GET", GatewayBaseUrl() +
                                "/v1/index.php/mercadolivre/variaveis?access_token=" +
                                IdNaUrl(FAccessTokenNorvik)));
  } catch (const HttpFailure& e) {
    throw Erro(e.message());
  }
  ordered_json json;
  try {
    json = ParseJson(QString::fromUtf8(result.body));
  } catch (const Erro&) {
    FSellerIdMercadoLivre.clear();
    return;
  }
  FSellerIdMercadoLivre = JsonStr(json, "seller_id");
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

QString TIntegracao::GerarTokenML() {
  try {
    BuscarVariaveisML();
    QByteArray reply;
    PedirTokenMarketplace(0, reply);
    if (reply.isEmpty()) return kFalhaConectar;
    ordered_json json;
    try {
      json = ParseJson(QString::fromUtf8(reply));
    } catch (const Erro&) {
      return {};  // a reply that doesn't parse changes nothing
    }
    if (JsonStr(json, "success") != "true") return JsonStr(json, "message");
    FAccessToken = JsonStr(json, "access_token");
    FExpiresTokenML = Agora().addSecs(5 * 60);
    return {};
  } catch (const std::exception& e) {
    AddLogThread(kFalhaToken + MessageOf(e));
    AddLog("Gerar Token", "", "E", kFalhaToken + MessageOf(e));
    return kFalhaToken + "\n\r" + MessageOf(e);
  }
}

QString TIntegracao::GerarTokenGateway(TTokenGateway marketplace) {
  if (marketplace == TTokenGateway::Shein) AddLogThread("Gerar Token Shein");
  if (marketplace != TTokenGateway::Shein) AddLogThread("GerarTokenNorvik - Executar");
  const QString erroGateway = GerarTokenNorvikSistemas();
  if (!erroGateway.isEmpty()) return erroGateway;

  QByteArray reply;
  try {
    AddLogThread("GetAccessToken");
    PedirTokenMarketplace(5000, reply);
  } catch (const std::exception& e) {
    AddLogThread(kFalhaToken + MessageOf(e));
    AddLog("Gerar Token", "", "E", kFalhaToken + MessageOf(e));
    return kFalhaToken + "\n\r" + MessageOf(e);
  }
  if (reply.isEmpty()) {
    AddLogThread(kFalhaConectar);
    AddLog("Gerar Token", "", "E", kFalhaConectar);
    return kFalhaConectar;
  }
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(reply));
    if (JsonStr(json, "success") != "true") return JsonStr(json, "message");
    switch (marketplace) {
      case TTokenGateway::Shein:
        FAccessToken = FAccessTokenNorvik;  // the gateway token serves Shein itself
        break;
      case TTokenGateway::Shopee: {
        const QString token = JsonStr(json, "access_token");
        FExpiresTokenShopee = ParseExpires(JsonStr(json, "expires"));
        FAccessToken = token;
        break;
      }
      case TTokenGateway::Tiktok:
        FAccessToken = JsonStr(json, "access_token");
        FExpiresTokenShopee = Agora().addSecs(5 * 60);
        break;
    }
    return {};
  } catch (const std::exception& e) {
    AddLogThread(kFalhaToken + MessageOf(e));
    AddLog("Gerar Token", "", "E", kFalhaToken + MessageOf(e));
    return kFalhaToken + " \n\r" + MessageOf(e);
  }
}

QString TIntegracao::GerarTokenShopee() {
  return GerarTokenGateway(TTokenGateway::Shopee);
}
QString TIntegracao::GerarTokenShein() {
  return GerarTokenGateway(TTokenGateway::Shein);
}
QString TIntegracao::GerarTokenTiktok() {
  return GerarTokenGateway(TTokenGateway::Tiktok);
}

QString TIntegracao::getTokenML() {
  const QDateTime agora = Agora();
  if (FAccessToken.isEmpty() || agora > FExpiresAccessTokenNorvik || agora > FExpiresTokenML) {
    const QString erro = GerarTokenML();
    if (!erro.isEmpty()) {
      AddLogThread("Erro ao Gerar Token ML " + erro);
      AddLog("Gerar Token", "", "E", "Erro ao Gerar Token ML " + erro);
      return {};
    }
  }
  return FAccessToken;
}

QString TIntegracao::TokenRenovavel(const QString& nome, QString (TIntegracao::*gerar)()) {
  const QDateTime agora = Agora();
  if (FAccessToken.isEmpty() || agora > FExpiresAccessTokenNorvik || agora > FExpiresTokenShopee) {
    const QString erro = (this->*gerar)();
    if (!erro.isEmpty()) {
      AddLogThread("Perfil " + QString::number(FPerfilIntegracao) + " - Get Token " + nome +
                   " erro:" + erro);
      AddLog("Gerar Token", "", "E", "Erro ao Gerar Token " + nome + " " + erro);
      throw Erro(erro);
    }
  }
  return FAccessToken;
}

QString TIntegracao::getTokenShopee() {
  return TokenRenovavel("Shopee", &TIntegracao::GerarTokenShopee);
}

QString TIntegracao::getTokenTiktok() {
  return TokenRenovavel("Tiktok", &TIntegracao::GerarTokenTiktok);
}

QString TIntegracao::getTokenShein() {
  if (FAccessToken.isEmpty() || Agora() > FExpiresAccessTokenNorvik) {
    const QString erro = GerarTokenShein();
    AddLogThread("getTokenShein:" + erro);
    if (!erro.isEmpty()) {
      AddLogThread("Get Token Shein erro:" + erro);
      AddLog("Gerar Token", "", "E", "Erro ao Gerar Token Shein " + erro);
      throw Erro(erro);
    }
  }
  return FAccessToken;
}

}  // namespace norvik
