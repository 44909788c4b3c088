// Returns: the walk over a profile's open returns shared by Shopee, TikTok
// Shop and Shein, the "devolucao/detalhe" request, and the store of what a
// marketplace reported of one return.
#include "erp/devolucoes.h"
#include "common/error.h"
#include "integration/gateway/envelope.h"
#include "integration/integracao.h"
#include "platform/codepage.h"

namespace norvik {

const QString TIntegracao::kOperacaoDevolucoes = QStringLiteral("Atualizar Devoluções");

void TIntegracao::PercorrerDevolucoes(TDataSet& pQuery, const TPercursoDevolucoes& percurso) {
  if (percurso.LogarRegistros)
    AddLogThread("Atualizar Devoluções: Regs:" + QString::number(pQuery.RecordCount()));
  for (const QSqlRecord& devolucao : pQuery.Rows()) {
    try {
      (this->*percurso.Token)();
    } catch (const std::exception& e) {
      const QString erro = MessageOf(e);
      switch (percurso.FalhaToken) {
        case TFalhaTokenDevolucoes::Fim:
          AddLogThread("Erro ao getTokenShopee");
          return;
        case TFalhaTokenDevolucoes::FimSeInativo:
          AddLogThread("Atualizar Devoluções (Token): " + erro);
          if (erro.contains("Token de Acesso inativo")) return;
          continue;
        case TFalhaTokenDevolucoes::Proxima:
          AddLogThread("Atualizar Devoluções (Token): " + erro);
          continue;
      }
    }
    const QString numero = devolucao.value("NUM_DEVOLUCAO_DE").toString();
    AddLogThread("Atualizar Devoluções: " + numero);
    try {
      AddLogThread("Atualizar dados Devolução: " + numero);
      (this->*percurso.Detalhe)(devolucao);
    } catch (const std::exception& e) {
      AddLogThread("Atualizar Devoluções: " + MessageOf(e));
      AddLog(kOperacaoDevolucoes, numero, "E", MessageOf(e));
    }
  }
}

ordered_json TIntegracao::PedirDetalheDevolucao(const QString& corpo) {
  QByteArray stream = ToWin1252(corpo);
  const THttpResp resp =
      HttpRequestAPI(THttpRequestMethod::hmPost, getURLParamsAPI("devolucao/detalhe"), stream);
  // A reply that cannot be read or was refused changes nothing; the refusal
  // is told, so that a failed read never passes for a return without news.
  const TEnvelope envelope = LerEnvelope(FIntegrador, resp.RespStr);
  if (!envelope.Aceito)
    throw Erro(
        "Erro ao buscar a dados de devoluções: " +
        (envelope.Erro.isEmpty() ? "HTTP " + QString::number(resp.StatusCode) : envelope.Erro));
  return envelope.Payload;
}

void TIntegracao::GravarDadosDevolucao(const QSqlRecord& pDevolucao,
                                       const TAtualizacaoDevolucao& dados) {
  GravarDevolucao(FConnection, pDevolucao.value("ID_DE").toInt(), dados,
                  pDevolucao.value("RESOLVIDO_DE").toString() != "S",
                  [this] { return getNewGen("GEN_E_DEVOLUCOES_ITENS_ID", FConnection); });
}

}  // namespace norvik
