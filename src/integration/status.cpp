// What the status queries of the gateway marketplaces share: the slices of
// the selection posted to the gateway, the guard of each reply element and
// the cancellation of a sales order cancelled on the marketplace.
#include <QSqlRecord>
#include <map>

#include "common/error.h"
#include "erp/cancelamento_pedido.h"
#include "integration/gateway/marketplace_gateway.h"
#include "integration/gateway/resposta.h"
#include "platform/codepage.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::ConsultarStatus;
}  // namespace

void TMarketplaceGateway::ConsultarStatusGateway(
    TDataSet& pQuery, const QString& pNome, int tamanho, const QString& erroToken,
    const QString& operacao, const std::function<QString(const QStringList&)>& corpo,
    const std::function<void(const ordered_json&)>& ler) {
  if (!pNome.isEmpty()) e_.AddLogThread(pNome);
  QStringList numeros;
  for (int i = 0; i < pQuery.RecordCount(); ++i) numeros << TextoColuna(pQuery, i, "NUM_PEDIDO_PE");
  if (numeros.isEmpty()) return;
  if (!pNome.isEmpty()) e_.AddLogThread(pNome + ": " + numeros.join(','));
  for (qsizetype inicio = 0; inicio < numeros.size(); inicio += tamanho) {
    try {
      Token();
    } catch (const std::exception&) {
      e_.AddLogThread(erroToken);
      return;
    }
    const QStringList fatia = numeros.mid(inicio, tamanho);
    QByteArray stream = ToWin1252(corpo(fatia));
    const THttpResp resp =
        e_.HttpRequestAPI(THttpRequestMethod::hmPost, e_.getURLParamsAPI(operacao), stream);
    const std::optional<ordered_json> json = JsonDaResposta(resp.RespStr);
    if (!json || !json->is_object()) continue;
    try {
      ler(*json);
    } catch (const std::exception& e) {
      // A reply without its list of orders: this slice waits for the next cycle.
      e_.LogErro(kOperacao, fatia.join(','),
                 "Erro ao consultar o status dos pedidos: " + MessageOf(e));
    }
  }
}

void TMarketplaceGateway::LerElementoStatus(TDataSet& pQuery, const QString& numero,
                                            const std::function<void(int linha)>& ler) {
  e_.AddLogThread("Order Detail: " + numero);
  try {
    for (int i = 0; i < pQuery.RecordCount(); ++i)
      if (TextoColuna(pQuery, i, "NUM_PEDIDO_PE") == numero) return ler(i);
  } catch (const std::exception& e) {
    e_.LogErro(kOperacao, numero, "Erro ao consultar o status do pedido: " + MessageOf(e));
  }
}

void TIntegracao::CancelarPedidoSemNota(TDataSet& pQuery, int linha) {
  const QString pv = TextoColuna(pQuery, linha, "NUM_PEDVENDA_PE");
  if (pv.isEmpty() || TextoColuna(pQuery, linha, "SIT_ZPX") == "Cancelado") return;
  const TDadosNFe nota = BuscaDadosNF(FConnection, pv);
  // A failed lookup proves nothing: an invoiced order is never cancelled.
  if (nota.Falhou() || nota.TemNota()) return;
  CancelarPedidoVenda(FConnection, pv);
  pQuery.Rows().at(linha).setValue("SIT_ZPX", QStringLiteral("Cancelado"));
  AddLogThread("Pedido de venda cancelado: " + pv + " (" +
               TextoColuna(pQuery, linha, "NUM_PEDIDO_PE") + ")");
  AddLog(kOperacao, TextoColuna(pQuery, linha, "NUM_PEDIDO_PE"), TTipoLog::Informacao,
         "Pedido de venda " + pv + " cancelado: pedido cancelado no marketplace");
}

}  // namespace norvik
