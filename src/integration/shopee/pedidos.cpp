// Shopee orders: the listing in windows of fifteen days through the
// gateway, staging each order number.
#include "common/error.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/listagem.h"
#include "integration/shopee/shopee.h"

namespace norvik {

// Covers one window, from FDtAlterPedVenda to fifteen days later, capped at the current UTC time.
// Pages of 100 follow "next_cursor" until "more" is not "true". Every early exit skips
// ConcluirJanela, which only the full walk reaches.
TJanela TShopee::ImportarJanela() {
  if (!e_.TemCheckpoint("na Shopee.")) return TJanela::Erro;
  const QDateTime utc = e_.Agora().toUTC();
  // Built from the UTC date and time alone, so the value carries Qt's default time spec rather
  // than the UTC one.
  const QDateTime agoraUtc(utc.date(), utc.time());
  TJanela resultado = TJanela::Continua;
  QDateTime fim = e_.FDtAlterPedVenda.addDays(15);
  // With a checkpoint of 1 March and now 10 March, fim would be 16 March, so it becomes now and
  // the result is Fim. A checkpoint of 1 February gives fim 16 February and Continua.
  if (fim >= agoraUtc) {
    fim = agoraUtc;
    resultado = TJanela::Fim;
  }
  TPaginas paginas;
  QString cursor;
  bool completo = true;
  for (;;) {
    // The token is checked again before every page.
    if (!TokenDaListagem("Erro ao getTokenShopee", "Erro no GetTokenShopee")) return TJanela::Erro;
    std::optional<ordered_json> resposta;
    TEnvelope envelope;
    try {
      resposta = PostarListagem(
          CorpoJson({{"pageSize", TextoJson("100")},
                     {"offset", TextoJson(cursor)},
                     {"timeFrom", TextoJson(QString::number(UnixComoUtc(e_.FDtAlterPedVenda)))},
                     {"timeTo", TextoJson(QString::number(UnixComoUtc(fim)))}}));
      // An empty reply ends the window as Continua without calling ConcluirJanela.
      if (!resposta) return TJanela::Continua;
      envelope = LerEnvelope(itShopee, *resposta);
    } catch (const std::exception& e) {
      e_.AddLogThread(MessageOf(e));
      return TJanela::Continua;
    }
    if (!envelope.Aceito) {
      if (JsonHas(*resposta, "error_description"))
        e_.LogErro(TOperacaoLog::ImportarPedido, "", JsonStr(*resposta, "error_description"));
      return TJanela::Continua;
    }
    // A reply without its order list, or one that says there is more
    // without saying where, is a failed window: the checkpoint stays.
    try {
      const ordered_json& dados = envelope.Payload;
      // EstagiarPedidos runs first so each page is staged even after an earlier failure. One
      // failed page leaves completo false for the whole window.
      completo = e_.EstagiarPedidos(JsonArray(dados, "order_list"), "order_sn") && completo;
      // "more" is compared as text, so only the exact string "true" asks for another page.
      if (JsonStrOr(dados, "more") != "true") break;
      cursor = JsonStrOr(dados, "next_cursor");
      paginas.Proxima(cursor);
    } catch (const std::exception& e) {
      e_.LogErro(TOperacaoLog::ImportarPedido, "",
                 "Erro na listagem de pedidos da Shopee: " + MessageOf(e));
      return TJanela::Continua;
    }
  }
  return ConcluirJanela(e_, fim, resultado, completo);
}

void TShopee::ImportarPedidos(TDataSet&) {
  // Each call of the lambda handles one window; RepetirJanelas decides from its TJanela result
  // whether another follows.
  RepetirJanelas([this] { return ImportarJanela(); });
}

}  // namespace norvik
