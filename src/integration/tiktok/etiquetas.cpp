// TikTok Shop labels, fetched from the address the gateway gives. A label
// stored is "READY", so it is counted and not fetched again.
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/resposta.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarRastreio;
const QString kPronta = QStringLiteral("READY");
}  // namespace

void TTiktok::AtualizarRastreio(TDataSet& pQuery) {
  ConsultarStatus(pQuery);
  const QString tipo = e_.GetTipoEtiqueta();
  const bool comItens = tipo == "PDF_ITENS";
  const QString formato = comItens ? QStringLiteral("PDF") : tipo;
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    Token();  // a token that cannot be had ends the step
    if (TextoColuna(pQuery, linha, "ETIQ_STATUS_PE") == "NEW" &&
        !pQuery.Value(linha, "ETIQ_CONTEUDO_PE").toByteArray().isEmpty()) {
      e_.AddLogThread("Status Etiqueta Corrigido: " + pedido);
      GravarColunasEPedido(e_.FConnection, pQuery, linha, {{"ETIQ_STATUS_PE", kPronta}});
      continue;
    }
    if (TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE") == "CANCELLED") {
      e_.AddLogThread("Pedido cancelado: " + pedido);
      continue;
    }

    QByteArray corpo =
        CorpoJson({{"package_id", TextoJson(TextoColuna(pQuery, linha, "PLP_NUMBER_PE"))},
                   {"document_format", TextoJson(formato)}})
            .toUtf8();
    const THttpResp resp =
        e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI("pedido/etiqueta"), corpo);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json) throw Erro("Resposta inválida do gateway para o pedido " + pedido);
    const TEnvelope envelope = LerEnvelope(itTiktok, *json);
    if (!envelope.Aceito) {
      LogResultadoErro(kOperacao, pedido, "Erro ao buscar dados da etiqueta: " + envelope.Erro);
      continue;
    }
    const QString endereco = JsonStr(envelope.Payload, "doc_url");
    QByteArray etiqueta;
    try {
      etiqueta = BaixarEtiquetaEndereco(endereco, tipo == "ZPL");
    } catch (const Erro& e) {
      LogResultadoErro(kOperacao, pedido, "Erro ao salvar a etiqueta: " + e.message());
      continue;
    }
    e_.AddLogThread("TipoEtiq: " + tipo);
    if (!comItens)
      GravarColunasEPedido(
          e_.FConnection, pQuery, linha,
          {{"ETIQ_CONTEUDO_PE", etiqueta}, {"ETIQ_TIPO_PE", tipo}, {"ETIQ_STATUS_PE", kPronta}});
    else if (e_.ConverterEtiquetaZPL(pQuery.Value(linha, "ID_PE").toInt(), pedido, etiqueta))
      GravarColunasEPedido(e_.FConnection, pQuery, linha, {{"ETIQ_STATUS_PE", kPronta}});
  }
}

}  // namespace norvik
