// The engine's log writes, handed to the main thread.
#include <QRegularExpression>

#include "integration/integracao.h"
#include "log/log_handover.h"

namespace norvik {

void TIntegracao::AddLog(TOperacaoLog pOperacao, const QString& pIdentificador, TTipoLog pTipo,
                         const QString& pTexto) {
  PostLogEntry({FPerfilIntegracao, TextoOperacao(pOperacao), pIdentificador, TextoTipo(pTipo),
                SemSegredos(pTexto)});
}

void TIntegracao::AddLogThread(const QString& pTexto) {
  PostLogLine(FLogFile, SemSegredos(pTexto));
}

void TIntegracao::LogErro(TOperacaoLog pOperacao, const QString& pIdentificador,
                          const QString& pTexto) {
  AddLogThread(pTexto);
  AddLog(pOperacao, pIdentificador, TTipoLog::Erro, pTexto);
}

void TIntegracao::LogErroHttp(const QString& pTexto) {
  LogErro(TOperacaoLog::HttpRequest, FPedidoEmCurso, pTexto);
}

QString TIntegracao::SemSegredos(const QString& text) const {
  // A raw reply may carry a token the engine never took (an unusable reply):
  // the value of every token or secret member or form field is left out.
  static const QRegularExpression kMembro(
      R"RE(("(?:access_token|refresh_token|client_secret)"\s*:\s*")(?:[^"\\]|\\.)*")RE");
  static const QRegularExpression kCampo(
      R"RE(\b((?:access_token|refresh_token|client_secret)=)[^&\s"]+)RE");
  QString out = text;
  out.replace(kMembro, QStringLiteral("\\1***\""));
  out.replace(kCampo, QStringLiteral("\\1***"));
  for (const QString* secret : std::initializer_list<const QString*>{
           &FSenhaAcesso, &FTokens->AccessTokenNorvik, &FTokens->AccessToken})
    if (secret->size() >= 4) out.replace(*secret, QStringLiteral("***"));
  return out;
}

}  // namespace norvik
