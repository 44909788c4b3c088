// Mercado Livre order data before the invoice upload: whether the invoice is
// on the marketplace, the order's status and expiration, and the
// cancellation of a sales order cancelled there before it was invoiced, then
// its shipment (tracking, status, label). Each order is refreshed under its
// own guard.
#include "common/datetime.h"
#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/mercadolivre/mercado_livre.h"

namespace norvik {

void TMercadoLivre::ConsultarStatus(TDataSet& pQuery) {
  for (int linha = 0; linha < pQuery.RecordCount(); ++linha) ConsultarStatusPedido(pQuery, linha);
}

void TMercadoLivre::ConsultarStatusPedido(TDataSet& pQuery, int linha, bool pNotaEnviada) {
  const QString status = TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE");
  if (!status.isEmpty() && QStringLiteral("cancelled-invalid").contains(status)) return;
  const QString pedido = TextoColuna(pQuery, linha, "NUM_PEDIDO_PE");
  const TPedidoEmCurso emCurso(e_, pedido);
  try {
    const QString pack = TextoColuna(pQuery, linha, "SEG_COD_CLASS_DEST_PE");
    const QString idPedido =
        pack.isEmpty() ? pedido : JsonStr(ParseJson(getDadosPack(pack)), "orders[0].id");
    // An invoice uploaded in this step stays sent while the marketplace's own
    // state lags behind.
    const bool enviada =
        ConsultaDadosNFe(pedido, TextoColuna(pQuery, linha, "PRIM_COD_CLASS_DEST_PE"), pQuery) ||
        pNotaEnviada;
    const ordered_json ordem = ParseJson(getDadosOrder(idPedido));
    if (JsonStrOr(ordem, "shipping.id").isEmpty())
      throw Erro(QStringLiteral("Pedido sem envio (shipping.id) no Mercado Livre."));
    QString novo = JsonStrOr(ordem, "status");
    if (novo.isEmpty()) novo = QStringLiteral("invalid");
    const QString expiracao = JsonStrOr(ordem, "expiration_date");
    if (novo == "cancelled") e_.CancelarPedidoSemNota(pQuery, linha);
    SqlBindList colunas{{"NF_ENVIADA_PE", enviada ? "S" : "N"}, {"STATUS_ECOMMERCE_PE", novo}};
    // The marketplace's moment in its own zone, kept as the local time it is.
    if (!expiracao.isEmpty()) colunas.emplace_back("ENVIAR_ATE_PE", ParseIsoToLocal(expiracao));
    GravarColunasEPedido(e_.FConnection, pQuery, linha, colunas);
    AtualizarRastreioPedido(pQuery, linha);  // guards itself
  } catch (const std::exception& e) {
    e_.LogErro(TOperacaoLog::ConsultarStatus, pedido,
               "Erro ao atualizar os dados do pedido no Mercado Livre: " + MessageOf(e));
  }
}

}  // namespace norvik
