// Shein orders: the listing in windows of two days through the gateway,
// in pages, staging each order number.
#include "common/error.h"
#include "integration/gateway/corpo.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/listagem.h"
#include "integration/shein/shein.h"

namespace norvik {

// Imports one window of at most two days from FDtAlterPedVenda. E.g. a start on Monday 10:00 with
// now on Friday asks Monday 10:00 to Wednesday 10:00 and returns Continua; with now on Tuesday the
// window ends now and returns Fim.
TJanela TShein::ImportarJanela() {
  if (!e_.TemCheckpoint("na Shein.")) return TJanela::Erro;
  const QDateTime agora = e_.Agora();
  TJanela resultado = TJanela::Continua;
  QDateTime fim = e_.FDtAlterPedVenda.addDays(2);
  if (agora <= fim) {
    fim = agora;
    resultado = TJanela::Fim;
  }
  // The gateway reads Shein times eleven hours ahead.
  const QString inicio = e_.FDtAlterPedVenda.addSecs(11 * 3600).toString("yyyy-MM-dd HH:mm:ss");
  const QString termino = fim.addSecs(11 * 3600).toString("yyyy-MM-dd HH:mm:ss");
  TPaginas paginas;
  bool completo = true;
  // Pages start at 1. Only an empty "orderList" ends the loop normally; every failure returns from
  // the method.
  for (int pagina = 1;; ++pagina) {
    if (!TokenDaListagem("Erro ao getTokenShein", "Erro ao getTokenShein")) return TJanela::Erro;
    try {
      if (pagina > 1) paginas.Proxima(QString::number(pagina));
      const std::optional<ordered_json> resposta =
          PostarListagem(CorpoJson({{"queryType", "2"},
                                    {"startTime", TextoJson(inicio)},
                                    {"endTime", TextoJson(termino)},
                                    {"page", TextoJson(QString::number(pagina))},
                                    {"pageSize", TextoJson("30")},
                                    {"orderStatus", TextoJson("1")}}));
      // A reply that is not JSON, or is not accepted, returns Continua without calling
      // ConcluirJanela.
      if (!resposta) return TJanela::Continua;
      const TEnvelope envelope = LerEnvelope(itShein, *resposta);
      if (!envelope.Aceito) {
        e_.LogErro(TOperacaoLog::ImportarPedido, "",
                   "Erro ao buscar a lista de pedidos: " + envelope.Erro);
        return TJanela::Continua;
      }
      const ordered_json& lista = JsonArray(envelope.Payload, "orderList");
      if (lista.empty()) break;
      // EstagiarPedidos is called first so later pages are still staged after one fails; completo
      // stays false from then on.
      completo = e_.EstagiarPedidos(lista, "orderNo") && completo;
    } catch (const std::exception& e) {
      e_.LogErro(TOperacaoLog::ImportarPedido, "", MessageOf(e));
      return TJanela::Erro;
    }
  }
  return ConcluirJanela(e_, fim, resultado, completo);
}

// The query is not used; RepetirJanelas calls ImportarJanela one window after another.
void TShein::ImportarPedidos(TDataSet&) {
  RepetirJanelas([this] { return ImportarJanela(); });
}

}  // namespace norvik
