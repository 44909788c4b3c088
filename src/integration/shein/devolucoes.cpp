// Shein returns: status, tracking and amounts of each open return; Shein
// lists no returned items.
#include "erp/devolucoes.h"
#include "common/datetime.h"
#include "common/error.h"
#include "integration/gateway/corpo.h"
#include "integration/shein/shein.h"

namespace norvik {

void TShein::AtualizarDevolucoes(TDataSet& pQuery) {
  PercorrerDevolucoes(pQuery, {true, TFalhaTokenDevolucoes::Proxima,
                               [this](const QSqlRecord& d) { AtualizarDadosDevolucao(d); }});
}

void TShein::AtualizarDadosDevolucao(const QSqlRecord& pDevolucao) {
  const QString numero = pDevolucao.value("NUM_DEVOLUCAO_DE").toString();
  const ordered_json info =
      PedirDetalheDevolucao(CorpoJson({{"returnOrderNoList", "[" + TextoJson(numero) + "]"}}));
  if (!info.is_array()) throw Erro(QStringLiteral("Resposta sem \"info\"."));
  for (const ordered_json& devolucao : info) {
    const ordered_json& mercadorias = JsonArray(devolucao, "returnGoodsInfoList");
    TAtualizacaoDevolucao dados;
    dados.Campos = {
        {"NUM_PEDIDO_DE", JsonStr(devolucao, "orderNo")},
        // "+0800" and "+08:00" both read as the zone offset.
        {"DATA_ATUALIZACAO_DE", ParseIsoToLocal(JsonStr(devolucao, "lastUpdateTime"))},
        {"STATUS_DE", JsonStr(devolucao, "returnOrderStatus")},
        {"COD_RASTREIO_DE", JsonStr(devolucao, "shippingCode")},
        {"CONTEUDO_DE", QString::fromStdString(devolucao.dump())},
    };
    if (!mercadorias.empty()) {
      if (JsonHas(mercadorias[0], "returnReasonList"))
        for (const ordered_json& motivo : JsonArray(mercadorias[0], "returnReasonList"))
          if (JsonStrOr(motivo, "language") == "PT") {
            const QString texto = JsonStr(motivo, "reason");
            dados.Campos.emplace_back("MOTIVO_DE", texto);
            dados.Campos.emplace_back("MOTIVO_TEXTO_DE", texto);
            break;
          }
      double reembolso = 0, antesDesconto = 0;
      for (const ordered_json& mercadoria : mercadorias) {
        reembolso += JsonFloat(mercadoria, "estimateIncomeMoney");
        antesDesconto += JsonFloat(mercadoria, "sellerCurrencyPrice");
      }
      dados.Campos.emplace_back("VALOR_REEMBOLSO_DE", reembolso);
      dados.Campos.emplace_back("VALOR_ANTES_DESCONTO_DE", antesDesconto);
    }
    GravarDadosDevolucao(pDevolucao, dados);
    e_.AddLog(TOperacaoLog::AtualizarDevolucoes, numero, TTipoLog::Informacao,
              "Devolução atualizada");
  }
}

}  // namespace norvik
