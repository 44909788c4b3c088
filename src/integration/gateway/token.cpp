// The marketplace token of Shopee, Shein and TikTok Shop: the gateway token
// first (when it expires), then "sistema/accesstoken", whose reply each
// marketplace reads.
#include "common/error.h"
#include "integration/gateway/marketplace_gateway.h"
#include "integration/tokens.h"

namespace norvik {

// Returns an error text, empty on success. The gateway token is renewed first, and only when it is
// missing or expiring; that step's error text is returned as it came.
QString TMarketplaceGateway::GerarToken() {
  e_.AddLogThread(LinhaGerarToken());
  if (e_.TokenGatewayVencido()) {
    const QString erroGateway = e_.GerarTokenNorvikSistemas();
    if (!erroGateway.isEmpty()) return erroGateway;
  }

  QByteArray reply;
  try {
    e_.AddLogThread("GetAccessToken");
    e_.PedirTokenMarketplace(5000, reply);
  } catch (const std::exception& e) {
    e_.AddLogThread(kFalhaToken + MessageOf(e));
    e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, kFalhaToken + MessageOf(e));
    return kFalhaToken + "\n\r" + MessageOf(e);
  }
  // No exception and no bytes means nothing arrived, so it is reported as a connection failure.
  if (reply.isEmpty()) {
    e_.AddLogThread(kFalhaConectar);
    e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, kFalhaConectar);
    return kFalhaConectar;
  }
  try {
    const ordered_json json = ParseJson(QString::fromUtf8(reply));
    // A refusal returns the gateway's message without a log entry. Only an accepted reply reaches
    // LerToken, which each marketplace class defines.
    if (JsonStr(json, "success") != "true") return JsonStr(json, "message");
    LerToken(json);
    return {};
  } catch (const std::exception& e) {
    e_.AddLogThread(kFalhaToken + MessageOf(e));
    e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, kFalhaToken + MessageOf(e));
    return kFalhaToken + " \n\r" + MessageOf(e);
  }
}

// A new token is asked for only when TokenVencido(true) holds. On failure the profile's tokens are
// discarded before raising, so the next call asks for them again.
QString TMarketplaceGateway::TokenRenovavel(const QString& nome) {
  if (e_.TokenVencido(true)) {
    const QString erro = GerarToken();
    if (!erro.isEmpty()) {
      e_.AddLogThread("Perfil " + QString::number(e_.PerfilIntegracao()) + " - Get Token " + nome +
                      " erro:" + erro);
      e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro,
                "Erro ao Gerar Token " + nome + " " + erro);
      e_.DescartarTokens(erro);
      throw Erro(erro);
    }
  }
  return e_.AccessToken();
}

}  // namespace norvik
