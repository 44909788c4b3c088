// Shopee order statuses ("pedido/status", 20 orders per request): status,
// cancel reason, shipping deadline, the invoice the marketplace holds and the
// logistics status; a cancelled order not yet invoiced has its sales order
// cancelled.
#include <QTimeZone>

#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/shopee/shopee.h"

namespace norvik {

// Gathers every staged row's NUM_PEDIDO_PE and posts them to "pedido/status" in slices of 20. For
// each order in a reply, the handler finds the matching row and writes that row's status columns.
void TShopee::ConsultarStatus(TDataSet& pQuery) {
  ConsultarStatusGateway(
      pQuery, "Consultar Status Shopee", 20, "Erro ao getTokenShopee", "pedido/status",
      [](const QStringList& fatia) {
        // The slice is sent as a single comma-joined string under "orderList", so ["A","B"]
        // becomes "A,B".
        return CorpoJson({{"orderList", TextoJson(fatia.join(','))}});
      },
      [&](const ordered_json& resposta) {
        // A reply is read only when it carries "message" and that message is empty. A missing or
        // non-empty message drops the whole slice without touching any row or writing a log.
        if (!resposta.contains("message") || !JsonStr(resposta, "message").isEmpty()) return;
        for (const ordered_json& pedido : JsonArray(resposta, "response.order_list"))
          LerElementoStatus(pQuery, JsonStrOr(pedido, "order_sn"), [&](int linha) {
            const QString status = JsonStr(pedido, "order_status");
            const QString motivo = JsonStr(pedido, "cancel_reason");
            const ordered_json& nota = JsonValue(pedido, "invoice_data");
            SqlBindList colunas{{"STATUS_ECOMMERCE_PE", status},
                                {"MOTIVO_CANCELAMENTO_PE", motivo}};
            // ship_by_date is Unix seconds read as UTC and stored in this machine's local time.
            // When the field is absent, ENVIAR_ATE_PE keeps its stored value.
            if (JsonHas(pedido, "ship_by_date"))
              colunas.emplace_back(
                  "ENVIAR_ATE_PE",
                  QDateTime::fromSecsSinceEpoch(JsonInt(pedido, "ship_by_date"), QTimeZone::utc())
                      .toLocalTime());
            // No key is stored as none (NULL), never as an empty one.
            const QVariant semChave(QMetaType::fromType<QString>());
            // When access_key is present it decides both columns: an empty key stores "N" with a
            // null key, and any other key stores "S" with that key. When access_key is absent,
            // only a row already marked "S" is reset; other rows are left as they are.
            if (JsonHas(nota, "access_key")) {
              const QString chave = JsonStr(nota, "access_key");
              colunas.emplace_back("NF_ENVIADA_PE", chave.isEmpty() ? "N" : "S");
              colunas.emplace_back("CHAVE_NFE_PE", chave.isEmpty() ? semChave : QVariant(chave));
            } else if (TextoColuna(pQuery, linha, "NF_ENVIADA_PE") == "S") {
              colunas.emplace_back("NF_ENVIADA_PE", "N");
              colunas.emplace_back("CHAVE_NFE_PE", semChave);
            }
            // Only the first package's logistics status is stored.
            if (JsonHas(pedido, "package_list") && !JsonArray(pedido, "package_list").empty())
              colunas.emplace_back("LOGISTIC_STATUS_PE",
                                   JsonStrOr(pedido, "package_list[0].logistics_status"));
            // The status is written before the cancellation check. CancelarPedidoSemNota skips a
            // row with no sales order, one already "Cancelado", or one whose invoice lookup failed
            // or found an invoice.
            GravarColunasEPedido(e_.FConnection, pQuery, linha, colunas);
            if (status == "CANCELLED") e_.CancelarPedidoSemNota(pQuery, linha);
          });
      });
}

}  // namespace norvik
