// TikTok Shop orders: the listing by page tokens through the gateway,
// staging each order number.
#include "common/error.h"
#include "erp/staging.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/listagem.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {

void TTiktok::ImportarPedidos(TDataSet&) {
  if (!e_.TemCheckpoint("no Tiktok.")) return;
  const QDateTime agora = e_.Agora();
  // The start of the window is sent as a bare number of Unix seconds, not as a JSON text.
  const QString desde = QString::number(UnixComoUtc(e_.FDtAlterPedVenda));
  TPaginas paginas;
  QString proxima;
  // Stays true only if every page was staged; EstagiarPedidos runs first in the && so later pages
  // are still staged after one fails.
  bool completo = true;
  for (;;) {
    // The token is checked again before each page, since a long listing can outlive it.
    if (!TokenDaListagem("Erro ao getTokenTiktok", "Erro ao getTokenTiktok")) return;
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
      e_.AddLogThread(MessageOf(e));
      return;
    }
    if (!envelope.Aceito) return;
    // A reply without its data is a failed listing: the checkpoint stays. A
    // page without orders has none.
    try {
      const ordered_json& dados = envelope.Payload;
      if (!dados.is_object()) throw Erro(QStringLiteral("Resposta sem \"data\"."));
      // A page without the "orders" key counts as staged.
      if (JsonHas(dados, "orders"))
        completo = e_.EstagiarPedidos(JsonArray(dados, "orders"), "id") && completo;
      // An empty or absent token marks the last page and ends the loop.
      proxima = JsonStrOr(dados, "next_page_token");
      if (proxima.isEmpty()) break;
      paginas.Proxima(proxima);
    } catch (const std::exception& e) {
      e_.LogErro(TOperacaoLog::ImportarPedido, "",
                 "Erro na listagem de pedidos do Tiktok: " + MessageOf(e));
      return;
    }
  }
  // The checkpoint moves only when every page of the listing was read and staged, so a failed run
  // lists the same window again.
  if (!completo) return;
  // The new checkpoint is midnight of the day the run started (agora was taken before the
  // listing), so orders changed later that day are listed again next time.
  AtuDataAlterPedido(e_.FConnection, QDateTime(agora.date(), QTime(0, 0)), e_.PerfilIntegracao());
}

}  // namespace norvik
