// Mercado Livre stock publishing: one PUT of the listing's variations
// ("/items/" + listing id) with the unified quantity of each.
#include <QRegularExpression>

#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Estoque");

// Mercado Livre listing ids ("MLB3001001001") go into the request path:
// letters and digits only.
bool IdAnuncioValido(const QString& id) {
  static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9]+$"));
  return kId.match(id).hasMatch();
}
}  // namespace

THttpResp TIntegracao::AtualizaEstoqueVariacaoML(const QString& IdECommerceProduto,
                                                 const QString& JSonString) {
  QByteArray corpo = JSonString.toUtf8();
  return HttpRequestML(THttpRequestMethod::hmPut, getEndPoint() + "/items/" + IdECommerceProduto,
                       corpo);
}

void TIntegracao::AtualizarEstoqueML(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                     int pIdLog) {
  if (!IniciarPublicacao("Atualizar Estoque ML", &TIntegracao::getTokenML)) return;
  if (vProd.IdECommerce.isEmpty()) {
    AddLogThread("Atualizar Estoque - IDEcommerce não encontrado");
    BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    AddLog(kOperacao, vProd.CodProduto, "E", "IDEcommerce não encontrado");
    return;
  }
  if (!IdAnuncioValido(vProd.IdECommerce)) {
    LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  const TListaEstoqueVariacoes enviados = EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        AddLogThread("Atualizar Estoque - IDEcommerce da Variação não encontrado");
        BlocoVariacaoSemId(vProd, variacao);
        AddLog(kOperacao, vProd.CodProduto + " / " + vProd.CodPadronizacao, "E",
               "IDEcommerce da Variação não encontrado.");
      });
  if (enviados.empty()) return;
  ordered_json variacoes = ordered_json::array();
  for (const TEstoqueVariacao& estoque : enviados)
    variacoes.push_back(
        {{"id", estoque.IdECommerce.toStdString()}, {"available_quantity", estoque.Qtde}});

  THttpResp resp;
  try {
    resp = AtualizaEstoqueVariacaoML(
        vProd.IdECommerce, QString::fromStdString(ordered_json{{"variations", variacoes}}.dump()));
  } catch (const std::exception& e) {
    LogErro(kOperacao, vProd.IdECommerce, "Falha ao enviar o estoque: " + MessageOf(e));
    return;
  }
  AddLogThread("");
  AddLogThread("Atualizando Estoque Mercado Livre....");
  AddLogThread("Resposta   : " + resp.RespStr);
  AddLogThread("Cód. Status: " + QString::number(resp.StatusCode));
  AddLogThread("Cód. Erro  : " + QString::number(resp.ErrorCode));
  // The request layer logged an error status with its reply; the listing
  // keeps its old stock.
  if (resp.StatusCode >= 400) {
    LogErro(kOperacao, vProd.IdECommerce,
            QStringLiteral("Mercado Livre recusou o estoque (HTTP %1): %2")
                .arg(resp.StatusCode)
                .arg(resp.RespStr.left(200)));
    return;
  }
  if (!RespostaEstoque(resp, QStringLiteral("do Mercado Livre"), vProd.IdECommerce)) return;
  RegistrarPublicados(pConexao, pIdLog, enviados);
  AddLog(kOperacao, vProd.IdECommerce, "I", "Estoque Atualizado");
}

}  // namespace norvik
