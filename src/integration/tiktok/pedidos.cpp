// TikTok Shop orders: the listing by page tokens through the gateway,
// staging each order number.
#include "common/error.h"
#include "erp/staging.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::ImportarPedidosTiktok(TDataSet&) {
  if (!TemCheckpoint("no Tiktok.")) return;
  const QString desde = QString::number(UnixComoUtc(FDtAlterPedVenda));
  QString proxima;
  bool mais = true;
  while (mais) {
    if (!TokenDaListagem(&TIntegracao::getTokenTiktok, "Erro ao getTokenTiktok",
                         "Erro ao getTokenTiktok"))
      return;
    TEnvelope envelope;
    try {
      const std::optional<ordered_json> resposta =
          PostarListagem(CorpoJson({{"page_size", TextoJson("100")},
                                    {"next_page", TextoJson(proxima)},
                                    {"update_time_ge", desde},
                                    {"order_status", TextoJson("AWAITING_SHIPMENT")}}));
      if (!resposta) return;
      envelope = LerEnvelope(itTiktok, *resposta);
    } catch (const std::exception& e) {
      AddLogThread(MessageOf(e));
      return;
    }
    if (!envelope.Aceito) return;
    const ordered_json& dados = envelope.Payload;
    if (JsonHas(dados, "orders")) {
      for (const auto& pedido : JsonValue(dados, "orders")) {
        const QString numero = JsonStr(pedido, "id");
        AddLogThread("AddEPedidos: " + numero);
        EstagiarPedido(numero);
      }
    }
    proxima = JsonStrOr(dados, "next_page_token");
    mais = !proxima.isEmpty();
  }
  AtuDataAlterPedido(FConnection, QDateTime(Agora().date(), QTime(0, 0)), FPerfilIntegracao);
}

}  // namespace norvik
