// Shein's token: the gateway token serves Shein itself, once the gateway
// confirmed the marketplace access.
#include "common/error.h"
#include "integration/shein/shein.h"

namespace norvik {

QString TShein::Token() {
  if (e_.TokenVencido(false)) {
    const QString erro = GerarToken();
    e_.AddLogThread("getTokenShein:" + erro);
    if (!erro.isEmpty()) {
      e_.AddLogThread("Get Token Shein erro:" + erro);
      e_.AddLog(TOperacaoLog::GerarToken, "", TTipoLog::Erro, "Erro ao Gerar Token Shein " + erro);
      e_.DescartarTokens(erro);
      throw Erro(erro);
    }
  }
  return e_.AccessToken();
}

void TShein::LerToken(const ordered_json&) {
  e_.GuardarToken(e_.AccessTokenNorvik());
}

}  // namespace norvik
