// Shein shipment scheduling: an order whose label is ready is scheduled
// ("7") only when none of its packages failed.
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/resposta.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Agendar Envio");
}  // namespace

void TIntegracao::AgendarEnvioShein(TDataSet& pQuery) {
  ConsultarStatusShein(pQuery);
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    getTokenShein();  // a token that cannot be had ends the step
    const QString rastreio = TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE");
    if (TextoColuna(pQuery, linha, "ETIQ_STATUS_PE") != "READY" || rastreio.isEmpty()) continue;

    QByteArray corpo =
        CorpoJson({{"orderNo", TextoJson(pedido)}, {"expressNos", "[" + TextoJson(rastreio) + "]"}})
            .toUtf8();
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("pedido/agendar_envio"), corpo);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json || !json->is_object()) {
      AddLogThread("Pedido: " + pedido);
      AddLogThread("Resultado: Erro ao agendar envio: Não foi possível buscar os dados do pedido.");
      AddLog(kOperacao, pedido, "E",
             "Erro ao agendar envio: Não foi possível buscar os dados do pedido");
      continue;
    }
    const QString msg = JsonStrOr(*json, "msg");
    if (msg != "OK") {
      LogResultadoErro(kOperacao, pedido, "Erro ao agendar envio: " + msg);
      continue;
    }
    // Every package must be scheduled: one that failed leaves the order as
    // it is, to be scheduled again.
    bool falhou = false;
    for (const ordered_json& pacote : JsonArray(*json, "info")) {
      const QString erro = JsonStrOr(pacote, "errorMessage");
      if (erro.isEmpty()) continue;
      falhou = true;
      LogResultadoErro(kOperacao, pedido, "Erro ao agendar envio: " + erro);
    }
    if (falhou) continue;
    GravarColunasEPedido(FConnection, pQuery, linha,
                         {{"STATUS_ECOMMERCE_PE", QStringLiteral("7")}});
    AddLogThread("Pedido: " + pedido);
    AddLogThread("Resultado: Envio agendado.");
    AddLog(kOperacao, pedido, "I", "Envio agendado");
  }
}

}  // namespace norvik
