// TikTok Shop order statuses ("pedido/detalhe", 50 orders per request):
// status, package, shipping type, cancel reason and tracking number; a
// cancelled order not yet invoiced has its sales order cancelled.
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/corpo.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {

void TTiktok::ConsultarStatus(TDataSet& pQuery) {
  ConsultarStatusGateway(
      pQuery, QString(), 50, "Erro ao getTokenTiktok", "pedido/detalhe",
      [](const QStringList& fatia) {
        return CorpoJson({{"ids", TextoJson(fatia.join(','))}});
      },
      [&](const ordered_json& resposta) {
        if (JsonStrOr(resposta, "message") != "Success") return;
        for (const ordered_json& pedido : JsonArray(resposta, "data.orders"))
          LerElementoStatus(pQuery, JsonStrOr(pedido, "id"), [&](int linha) {
            const QString status = JsonStr(pedido, "status");
            SqlBindList colunas{{"STATUS_ECOMMERCE_PE", status},
                                {"PRIM_COD_CLASS_DEST_PE", JsonStr(pedido, "shipping_type")}};
            // An order without packages (cancelled before one was made) still
            // has its status read.
            if (JsonHas(pedido, "packages") && !JsonArray(pedido, "packages").empty())
              colunas.emplace_back("PLP_NUMBER_PE", JsonStr(pedido, "packages[0].id"));
            if (status == "CANCELLED")
              colunas.emplace_back("MOTIVO_CANCELAMENTO_PE", JsonStrOr(pedido, "cancel_reason"));
            const QString rastreio = JsonStrOr(pedido, "line_items[0].tracking_number");
            if (!rastreio.isEmpty()) colunas.emplace_back("TRACKING_NUMBER_PE", rastreio);
            GravarColunasEPedido(e_.FConnection, pQuery, linha, colunas);
            if (status == "CANCELLED") e_.CancelarPedidoSemNota(pQuery, linha);
          });
      });
}

}  // namespace norvik
