// Shein shipment scheduling: an order whose label is ready is scheduled
// ("7") only when none of its packages failed. Also the walk the Shein
// scheduling and label steps share.
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/resposta.h"
#include "integration/shein/shein.h"

namespace norvik {

void TShein::PercorrerProntos(
    TDataSet& pQuery, TOperacaoLog pOperacao, const QString& pCaminho, const QString& pMembro,
    const QString& pErro, const QString& pSemDadosLocal,
    const std::function<void(int, const QString&, const ordered_json&)>& pAceito) {
  ConsultarStatus(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    Token();  // a token that cannot be had ends the step
    const QString rastreio = TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE");
    if (TextoColuna(pQuery, linha, "ETIQ_STATUS_PE") != "READY" || rastreio.isEmpty()) continue;

    try {
      QByteArray corpo =
          CorpoJson({{"orderNo", TextoJson(pedido)}, {pMembro, "[" + TextoJson(rastreio) + "]"}})
              .toUtf8();
      const THttpResp resp =
          e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI(pCaminho), corpo);
      const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
      if (!json || !json->is_object()) {
        e_.AddLogThread("Pedido: " + pedido);
        e_.AddLogThread("Resultado: " + pErro + "Não foi possível buscar os dados do pedido.");
        e_.AddLog(pOperacao, pedido, TTipoLog::Erro, pSemDadosLocal);
        continue;
      }
      const QString msg = JsonStrOr(*json, "msg");
      if (msg != "OK") {
        LogResultadoErro(pOperacao, pedido, pErro + msg);
        continue;
      }
      pAceito(linha, pedido, JsonArray(*json, "info"));
    } catch (const std::exception& e) {
      // One order's failure is its own: the others still get their turn.
      LogResultadoErro(pOperacao, pedido, pErro + MessageOf(e));
    }
  }
}

void TShein::AgendarEnvio(TDataSet& pQuery) {
  constexpr TOperacaoLog operacao = TOperacaoLog::AgendarEnvio;
  const QString erro = QStringLiteral("Erro ao agendar envio: ");
  PercorrerProntos(pQuery, operacao, "pedido/agendar_envio", "expressNos", erro,
                   erro + "Não foi possível buscar os dados do pedido",
                   [&](int linha, const QString& pedido, const ordered_json& pacotes) {
                     // Every package must be scheduled: one that failed leaves the order
                     // as it is, to be scheduled again.
                     bool falhou = false;
                     for (const ordered_json& pacote : pacotes) {
                       const QString mensagem = JsonStrOr(pacote, "errorMessage");
                       if (mensagem.isEmpty()) continue;
                       falhou = true;
                       LogResultadoErro(operacao, pedido, erro + mensagem);
                     }
                     if (falhou) return;
                     GravarColunasEPedido(e_.FConnection, pQuery, linha,
                                          {{"STATUS_ECOMMERCE_PE", QStringLiteral("7")}});
                     e_.AddLogThread("Pedido: " + pedido);
                     e_.AddLogThread("Resultado: Envio agendado.");
                     e_.AddLog(operacao, pedido, TTipoLog::Informacao, "Envio agendado");
                   });
}

}  // namespace norvik
