// Shein returns: status, tracking and amounts of each open return; Shein
// lists no returned items.
#include "erp/devolucoes.h"

#include <algorithm>

#include "common/datetime.h"
#include "common/error.h"
#include "common/text.h"
#include "integration/gateway/corpo.h"
#include "integration/shein/shein.h"

namespace norvik {
namespace {
// The lengths of MOTIVO_DE and MOTIVO_TEXTO_DE.
constexpr int kTamanhoMotivo = 60;
constexpr int kTamanhoMotivoTexto = 500;
}  // namespace

void TShein::AtualizarDevolucoes(TDataSet& pQuery) {
  PercorrerDevolucoes(pQuery, {true, TFalhaTokenDevolucoes::Proxima,
                               [this](const QSqlRecord& d) { AtualizarDadosDevolucao(d); }});
}

void TShein::AtualizarDadosDevolucao(const QSqlRecord& pDevolucao) {
  const QString numero = pDevolucao.value("NUM_DEVOLUCAO_DE").toString();
  const ordered_json info =
      PedirDetalheDevolucao(CorpoJson({{"returnOrderNoList", "[" + TextoJson(numero) + "]"}}));
  if (!info.is_array()) throw Erro(QStringLiteral("Resposta sem \"info\"."));
  // Only the element of the return asked for is this return's news.
  const auto devolucao = std::find_if(info.begin(), info.end(), [&](const ordered_json& elemento) {
    return JsonStrOr(elemento, "returnOrderNo") == numero;
  });
  if (devolucao == info.end()) throw Erro("Devolução " + numero + " ausente da resposta.");
  const ordered_json& mercadorias = JsonArray(*devolucao, "returnGoodsInfoList");
  TAtualizacaoDevolucao dados;
  dados.Campos = {
      {"NUM_PEDIDO_DE", JsonStr(*devolucao, "orderNo")},
      // "+0800" and "+08:00" both read as the zone offset.
      {"DATA_ATUALIZACAO_DE", ParseIsoToLocal(JsonStr(*devolucao, "lastUpdateTime"))},
      {"STATUS_DE", JsonStr(*devolucao, "returnOrderStatus")},
      {"COD_RASTREIO_DE", JsonStr(*devolucao, "shippingCode")},
      {"CONTEUDO_DE", QString::fromStdString(devolucao->dump())},
  };
  if (!mercadorias.empty()) {
    if (JsonHas(mercadorias[0], "returnReasonList"))
      for (const ordered_json& motivo : JsonArray(mercadorias[0], "returnReasonList"))
        if (JsonStrOr(motivo, "language") == "PT") {
          // Kept as long as the columns hold it; the whole text goes to the log.
          const QString texto = ReduzirWin1252(JsonStr(motivo, "reason"));
          if (texto.size() > kTamanhoMotivo)
            e_.AddLogThread("Motivo da devolução " + numero + ": " + texto);
          dados.Campos.emplace_back("MOTIVO_DE", texto.left(kTamanhoMotivo));
          dados.Campos.emplace_back("MOTIVO_TEXTO_DE", texto.left(kTamanhoMotivoTexto));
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

}  // namespace norvik
