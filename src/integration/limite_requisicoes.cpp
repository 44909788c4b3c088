#include "integration/limite_requisicoes.h"

#include <QUrl>
#include <algorithm>

#include "integration/espera_retry_after.h"
#include "integration/gateway_settings.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
// A 429 without a readable Retry-After waits this long (within the bound).
constexpr qint64 kEsperaSemRetryAfterMs = 5000;
}  // namespace

void TIntegracao::IniciarPassagem() {
  FInicioPassagem = Agora();
  FPassagemAvisada = false;
}

QString TIntegracao::PassagemEsgotada() const {
  if (!FInicioPassagem.isValid()) return {};
  const int limiteMs = LimiteRequisicoes().LimitePerfilMs;
  if (FInicioPassagem.msecsTo(Agora()) < limiteMs) return {};
  return QStringLiteral("Tempo da execução do perfil esgotado ([HTTP] LIMITE_PERFIL = %1 s): "
                        "o que falta fica para a próxima execução.")
      .arg(limiteMs / 1000);
}

void TIntegracao::VerificarPassagem() {
  const QString esgotada = PassagemEsgotada();
  if (esgotada.isEmpty()) return;
  if (!FPassagemAvisada) {
    FPassagemAvisada = true;
    LogErroHttp(esgotada);
  }
  throw HttpFailure(esgotada);
}

// Sends the request; a 429 is waited out (Retry-After, at most the
// configured bound) and sent again up to the configured number of times.
// A 429 that remains comes back like any error status, with an error entry.
// Past the pass's time nothing is sent: the first refusal of the pass is
// logged, and every one raises HttpFailure.
HttpResult EnviarComLimite(TIntegracao& engine, const HttpRequest& request) {
  const TLimiteRequisicoes limite = LimiteRequisicoes();
  const QString destino = QUrl(request.url).path();  // the query may carry keys
  for (int repeticao = 0;; ++repeticao) {
    engine.VerificarPassagem();
    HttpResult result = engine.Http().Send(request);
    if (result.status != 429) return result;
    if (repeticao >= limite.Repeticoes) {
      engine.LogErroHttp(QStringLiteral("Limite de requisições excedido (HTTP 429) em %1 após %2 "
                                        "tentativas: %3")
                             .arg(destino)
                             .arg(repeticao + 1)
                             .arg(QString::fromUtf8(result.body.left(200))));
      return result;
    }
    const qint64 espera = std::min<qint64>(
        EsperaPedidaMs(result.retryAfter, engine.Agora()).value_or(kEsperaSemRetryAfterMs),
        limite.EsperaMaximaMs);
    engine.AddLogThread(QStringLiteral("HTTP 429 em %1: nova tentativa em %2 ms (%3 de %4)")
                            .arg(destino)
                            .arg(espera)
                            .arg(repeticao + 1)
                            .arg(limite.Repeticoes));
    // A stop request ends the wait: the 429 comes back as it is.
    if (!engine.Relogio().Esperar(espera)) return result;
  }
}

HttpResult EnviarComToken(TIntegracao& engine, const HttpRequest& request) {
  HttpResult result = EnviarComLimite(engine, request);
  if (result.status == 401)
    engine.DescartarTokens("Token recusado (HTTP 401) em " + QUrl(request.url).path());
  return result;
}

}  // namespace norvik
