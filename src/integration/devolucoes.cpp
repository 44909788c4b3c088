// Returns: the walk over a profile's open returns shared by Shopee, TikTok
// Shop and Shein, the "devolucao/detalhe" request, and the store of what a
// marketplace reported of one return.
#include "erp/devolucoes.h"
#include "common/error.h"
#include "integration/gateway/envelope.h"
#include "integration/gateway/marketplace_gateway.h"
#include "platform/codepage.h"

namespace norvik {

void TMarketplaceGateway::PercorrerDevolucoes(TDataSet& pQuery,
                                              const TPercursoDevolucoes& percurso) {
  if (percurso.LogarRegistros)
    e_.AddLogThread("Atualizar Devoluções: Regs:" + QString::number(pQuery.RecordCount()));
  for (const QSqlRecord& devolucao : pQuery.Rows()) {
    try {
      Token();
    } catch (const std::exception& e) {
      const QString erro = MessageOf(e);
      switch (percurso.FalhaToken) {
        case TFalhaTokenDevolucoes::Fim:
          e_.AddLogThread("Erro ao getTokenShopee");
          return;
        case TFalhaTokenDevolucoes::FimSeInativo:
          e_.AddLogThread("Atualizar Devoluções (Token): " + erro);
          if (erro.contains("Token de Acesso inativo")) return;
          continue;
        case TFalhaTokenDevolucoes::Proxima:
          e_.AddLogThread("Atualizar Devoluções (Token): " + erro);
          continue;
      }
    }
    const QString numero = devolucao.value("NUM_DEVOLUCAO_DE").toString();
    e_.AddLogThread("Atualizar Devoluções: " + numero);
    try {
      e_.AddLogThread("Atualizar dados Devolução: " + numero);
      percurso.Detalhe(devolucao);
    } catch (const std::exception& e) {
      e_.AddLogThread("Atualizar Devoluções: " + MessageOf(e));
      e_.AddLog(TOperacaoLog::AtualizarDevolucoes, numero, TTipoLog::Erro, MessageOf(e));
    }
  }
}

ordered_json TMarketplaceGateway::PedirDetalheDevolucao(const QString& corpo) {
  QByteArray stream = ToWin1252(corpo);
  const THttpResp resp = e_.HttpRequestAPI(THttpRequestMethod::hmPost,
                                           e_.getURLParamsAPI("devolucao/detalhe"), stream);
  // A reply that cannot be read or was refused changes nothing; the refusal
  // is told, so that a failed read never passes for a return without news.
  const TEnvelope envelope = LerEnvelope(e_.FIntegrador, resp.RespStr);
  if (!envelope.Aceito)
    throw Erro(
        "Erro ao buscar a dados de devoluções: " +
        (envelope.Erro.isEmpty() ? "HTTP " + QString::number(resp.StatusCode) : envelope.Erro));
  return envelope.Payload;
}

void TMarketplaceGateway::GravarDadosDevolucao(const QSqlRecord& pDevolucao,
                                               const TAtualizacaoDevolucao& dados) {
  GravarDevolucao(e_.FConnection, pDevolucao.value("ID_DE").toInt(), dados,
                  [this] { return e_.getNewGen("GEN_E_DEVOLUCOES_ITENS_ID", e_.FConnection); });
}

}  // namespace norvik
