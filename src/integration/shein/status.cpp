// Shein order statuses ("pedido/detalhe", 20 orders per request): status,
// whether the invoice was accepted, the label state and the package number;
// an item staged with the product name as its item id gets the goods id. An
// order waiting for its scheduling keeps its local "2".
// Shein cancellations leave the sales order alone.
#include "common/sql.h"
#include "erp/cancelamento_pedido.h"
#include "erp/itens_estagiados.h"
#include "integration/gateway/corpo.h"
#include "integration/shein/shein.h"

namespace norvik {

void TShein::ConsultarStatus(TDataSet& pQuery) {
  ConsultarStatusGateway(
      pQuery, QString(), 20, "Erro ao getTokenShein", "pedido/detalhe",
      [](const QStringList& fatia) {
        QStringList numeros;
        for (const QString& n : fatia) numeros << TextoJson(n);
        return CorpoJson({{"orderNoList", "[" + numeros.join(", ") + "]"}});
      },
      [&](const ordered_json& resposta) {
        if (JsonStrOr(resposta, "msg") != "OK") return;
        for (const ordered_json& pedido : JsonArray(resposta, "info"))
          LerElementoStatus(pQuery, JsonStrOr(pedido, "orderNo"), [&](int linha) {
            QString status = JsonStr(pedido, "orderStatus");
            // An order whose label is stored ("2") waits for its scheduling while the
            // marketplace still reports "1": a failed schedule is tried again next pass.
            if (status == "1" && TextoColuna(pQuery, linha, "STATUS_ECOMMERCE_PE") == "2")
              status = QStringLiteral("2");
            const QString impressao = JsonStr(pedido, "printOrderStatus");
            const QString nota = JsonStr(pedido, "invoiceStatus");
            SqlBindList colunas{{"STATUS_ECOMMERCE_PE", status},
                                {"NF_ENVIADA_PE", nota == "1" ? "S" : "N"}};
            if (impressao == "1")
              colunas.emplace_back("ETIQ_STATUS_PE", "READY");
            else if (nota == "1")
              colunas.emplace_back("ETIQ_STATUS_PE", "REQUESTED");
            if (JsonHas(pedido, "packageWaybillList") &&
                !JsonArray(pedido, "packageWaybillList").empty())
              colunas.emplace_back("TRACKING_NUMBER_PE",
                                   JsonStr(pedido, "packageWaybillList[0].packageNo"));
            GravarColunasEPedido(e_.FConnection, pQuery, linha, colunas);
            if (!JsonHas(pedido, "orderGoodsInfoList")) return;
            for (const ordered_json& item : JsonArray(pedido, "orderGoodsInfoList"))
              AtualizarItemIdEstagiado(e_.FConnection, pQuery.Value(linha, "ID_PE").toInt(),
                                       JsonStr(item, "goodsId"), JsonStr(item, "sellerSku"),
                                       JsonStr(item, "skuCode"), JsonStr(item, "spuName"));
          });
      });
}

}  // namespace norvik
