// Shein shipment scheduling: an order whose label is ready is scheduled
// ("7") only when none of its packages failed. Also the walk the Shein
// scheduling and label steps share.
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/resposta.h"
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::PercorrerProntosShein(
    TDataSet& pQuery, const QString& pOperacao, const QString& pCaminho, const QString& pMembro,
    const QString& pErro, const QString& pSemDadosLocal,
    const std::function<void(int, const QString&, const ordered_json&)>& pAceito) {
  ConsultarStatusShein(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    getTokenShein();  // a token that cannot be had ends the step
    const QString rastreio = TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE");
    if (TextoColuna(pQuery, linha, "ETIQ_STATUS_PE") != "READY" || rastreio.isEmpty()) continue;

    QByteArray corpo =
        CorpoJson({{"orderNo", TextoJson(pedido)}, {pMembro, "[" + TextoJson(rastreio) + "]"}})
            .toUtf8();
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI(pCaminho), corpo);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json || !json->is_object()) {
      AddLogThread("Pedido: " + pedido);
      AddLogThread("Resultado: " + pErro + "Não foi possível buscar os dados do pedido.");
      AddLog(pOperacao, pedido, "E", pSemDadosLocal);
      continue;
    }
    const QString msg = JsonStrOr(*json, "msg");
    if (msg != "OK") {
      LogResultadoErro(pOperacao, pedido, pErro + msg);
      continue;
    }
    pAceito(linha, pedido, JsonArray(*json, "info"));
  }
}

void TIntegracao::AgendarEnvioShein(TDataSet& pQuery) {
  const QString operacao = QStringLiteral("Agendar Envio");
  const QString erro = QStringLiteral("Erro ao agendar envio: ");
  PercorrerProntosShein(pQuery, operacao, "pedido/agendar_envio", "expressNos", erro,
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
                          GravarColunasEPedido(FConnection, pQuery, linha,
                                               {{"STATUS_ECOMMERCE_PE", QStringLiteral("7")}});
                          AddLogThread("Pedido: " + pedido);
                          AddLogThread("Resultado: Envio agendado.");
                          AddLog(operacao, pedido, "I", "Envio agendado");
                        });
}

}  // namespace norvik
