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

// Statuses are consulted before the loop, so each row's cancellation and package id as the gateway
// reports them are written before any label is asked for.
void TTiktok::AtualizarRastreio(TDataSet& pQuery) {
  ConsultarStatus(pQuery);
  const QString tipo = e_.GetTipoEtiqueta();
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) {
    const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
    const TPedidoEmCurso emCurso(e_, pedido);
    // Token is outside the try: what it raises leaves the loop and ends the whole step, not just
    // this order.
    Token();  // a token that cannot be had ends the step
    try {
      AtualizarRastreioPedido(pQuery, linha, pedido, tipo);
    } catch (const std::exception& e) {
      // One order's failure is its own: the others still get their turn.
      LogResultadoErro(kOperacao, pedido, "Erro ao atualizar a etiqueta: " + MessageOf(e));
    }
  }
}

void TTiktok::AtualizarRastreioPedido(TDataSet& pQuery, int linha, const QString& pedido,
                                      const QString& tipo) {
  // "PDF_ITENS" asks the gateway for a plain PDF and hands it to the converter afterwards; for
  // example "PDF_ITENS" gives formato "PDF" and comItens true, while "ZPL" is sent as "ZPL".
  const bool comItens = tipo == "PDF_ITENS";
  const QString formato = comItens ? QStringLiteral("PDF") : tipo;
  // A label stored under an empty state is as one stored under "NEW".
  const QString estado = TextoColuna(pQuery, linha, "ETIQ_STATUS_PE");
  // A row that already has content but a stale state only gets its state set to READY, with no
  // request to the gateway.
  if ((estado.isEmpty() || estado == "NEW") &&
      !pQuery.Value(linha, "ETIQ_CONTEUDO_PE").toByteArray().isEmpty()) {
    e_.AddLogThread("Status Etiqueta Corrigido: " + pedido);
    GravarColunasEPedido(e_.FConnection, pQuery, linha, {{"ETIQ_STATUS_PE", kPronta}});
    return;
  }
  // Cancelled orders get no label request.
  if (TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE") == "CANCELLED") {
    e_.AddLogThread("Pedido cancelado: " + pedido);
    return;
  }

  QByteArray corpo =
      CorpoJson({{"package_id", TextoJson(TextoColuna(pQuery, linha, "PLP_NUMBER_PE"))},
                 {"document_format", TextoJson(formato)}})
          .toUtf8();
  const THttpResp resp =
      e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI("pedido/etiqueta"), corpo);
  const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
  // An unreadable reply raises; AtualizarRastreio catches it and logs it against this order only,
  // with at most 200 characters of the reply.
  if (!json || !json->is_object())
    throw Erro("Resposta inválida do gateway (HTTP " + QString::number(resp.StatusCode) +
               "): " + resp.RespStr.left(200));
  const TEnvelope envelope = LerEnvelope(itTiktok, *json);
  // A refusal by the gateway is logged here and does not raise.
  if (!envelope.Aceito) {
    LogResultadoErro(kOperacao, pedido, "Erro ao buscar dados da etiqueta: " + envelope.Erro);
    return;
  }
  const QString endereco = JsonStr(envelope.Payload, "doc_url");
  QByteArray etiqueta;
  try {
    // Only the "ZPL" type asks the download for its ZPL handling; a failed download is logged, and
    // the row is left as it was, so a later run tries again.
    etiqueta = BaixarEtiquetaEndereco(endereco, tipo == "ZPL");
  } catch (const Erro& e) {
    LogResultadoErro(kOperacao, pedido, "Erro ao salvar a etiqueta: " + e.message());
    return;
  }
  e_.AddLogThread("TipoEtiq: " + tipo);
  // A plain label stores content, type and READY in one write; with items, the converter handles
  // the label, and READY is written only when it reports success, so a failed conversion is tried
  // again on the next run.
  if (!comItens)
    GravarColunasEPedido(
        e_.FConnection, pQuery, linha,
        {{"ETIQ_CONTEUDO_PE", etiqueta}, {"ETIQ_TIPO_PE", tipo}, {"ETIQ_STATUS_PE", kPronta}});
  else if (e_.ConverterEtiquetaZPL(pQuery.Value(linha, "ID_PE").toInt(), pedido, etiqueta))
    GravarColunasEPedido(e_.FConnection, pQuery, linha, {{"ETIQ_STATUS_PE", kPronta}});
}

}  // namespace norvik
