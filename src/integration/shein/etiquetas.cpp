// Shein labels, fetched from the addresses the gateway gives; an order
// whose label is stored moves to "2" (ready for scheduling).
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/resposta.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Rastreio");
}  // namespace

void TIntegracao::AtualizarRastreioShein(TDataSet& pQuery) {
  ConsultarStatusShein(pQuery);
  const QString tipo = GetTipoEtiqueta();
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    getTokenShein();  // a token that cannot be had ends the step
    const QString rastreio = TextoColuna(pQuery, linha, "TRACKING_NUMBER_PE");
    if (TextoColuna(pQuery, linha, "ETIQ_STATUS_PE") != "READY" || rastreio.isEmpty()) continue;

    QByteArray corpo =
        CorpoJson({{"orderNo", TextoJson(pedido)}, {"packageNo", "[" + TextoJson(rastreio) + "]"}})
            .toUtf8();
    const THttpResp resp =
        HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("pedido/etiqueta"), corpo);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json || !json->is_object()) {
      LogResultadoErro(
          kOperacao, pedido,
          "Erro ao buscar dados da etiqueta: Não foi possível buscar os dados do pedido.");
      continue;
    }
    const QString msg = JsonStrOr(*json, "msg");
    if (msg != "OK") {
      LogResultadoErro(kOperacao, pedido, "Erro ao buscar dados da etiqueta: " + msg);
      continue;
    }
    for (const ordered_json& arquivo : JsonArray(*json, "info")) {
      const QString endereco = JsonStr(arquivo, "filePdfUrl");
      QByteArray etiqueta;
      try {
        etiqueta = BaixarEtiquetaEndereco(endereco, false);
      } catch (const Erro& e) {
        LogResultadoErro(kOperacao, pedido, "Erro ao salvar a etiqueta: " + e.message());
        continue;
      }
      AddLogThread("TipoEtiq: " + tipo);
      if (tipo != "PDF_ITENS")
        GravarColunasEPedido(FConnection, pQuery, linha,
                             {{"ETIQ_CONTEUDO_PE", etiqueta},
                              {"STATUS_ECOMMERCE_PE", QStringLiteral("2")},
                              {"ETIQ_TIPO_PE", QStringLiteral("PDF")}});
      else if (ConverterEtiquetaZPL(pQuery.Value(linha, "ID_PE").toInt(), pedido, etiqueta))
        GravarColunasEPedido(FConnection, pQuery, linha,
                             {{"STATUS_ECOMMERCE_PE", QStringLiteral("2")}});
    }
  }
}

}  // namespace norvik
