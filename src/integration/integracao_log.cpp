// The engine's log writes, handed to the main thread.
#include "integration/integracao.h"
#include "log/log_handover.h"

namespace norvik {

void TIntegracao::AddLog(const QString& pOperacao, const QString& pIdentificador,
                         const QString& pTipo, const QString& pTexto) {
  PostLogEntry({FPerfilIntegracao, pOperacao, pIdentificador, pTipo, SemSegredos(pTexto)});
}

void TIntegracao::AddLogThread(const QString& pTexto) {
  PostLogLine(FLogFile, SemSegredos(pTexto));
}

void TIntegracao::LogErro(const QString& pOperacao, const QString& pIdentificador,
                          const QString& pTexto) {
  AddLogThread(pTexto);
  AddLog(pOperacao, pIdentificador, "E", pTexto);
}

QString TIntegracao::SemSegredos(const QString& text) const {
  QString out = text;
  for (const QString* secret : {&FSenhaAcesso, &FAccessTokenNorvik, &FAccessToken})
    if (secret->size() >= 4) out.replace(*secret, QStringLiteral("***"));
  return out;
}

}  // namespace norvik
