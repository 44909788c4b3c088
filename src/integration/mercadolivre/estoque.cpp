// Mercado Livre stock publishing: one PUT of the listing's variations
// ("/items/" + listing id) with the unified quantity of each.
#include <QRegularExpression>

#include "common/error.h"
#include "integration/mercadolivre/mercado_livre.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarEstoque;

// Mercado Livre listing ids ("MLB3001001001") go into the request path:
// letters and digits only.
bool IdAnuncioValido(const QString& id) {
  // The anchored pattern needs at least one character and allows only ASCII letters and digits, so
  // a slash, '?' or '&' can never reach the "/items/" path. For example, "MLB3001001001" passes
  // and "MLB/1" is refused.
  static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9]+$"));
  return kId.match(id).hasMatch();
}
}  // namespace

THttpResp TMercadoLivre::AtualizaEstoqueVariacao(const QString& IdECommerceProduto,
                                                 const QString& JSonString) {
  // A non-const copy is needed because Requisitar takes its body by non-const reference.
  QByteArray corpo = JSonString.toUtf8();
  return Requisitar(THttpRequestMethod::hmPut, e_.getEndPoint() + "/items/" + IdECommerceProduto,
                    corpo);
}

void TMercadoLivre::AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                     int pIdLog) {
  // When IniciarPublicacao answers false, this method returns before logging or sending anything.
  if (!e_.IniciarPublicacao("Atualizar Estoque ML")) return;
  if (vProd.IdECommerce.isEmpty()) {
    e_.AddLogThread("Atualizar Estoque - IDEcommerce não encontrado");
    e_.BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    e_.AddLog(kOperacao, vProd.CodProduto, TTipoLog::Erro, "IDEcommerce não encontrado");
    return;
  }
  if (!IdAnuncioValido(vProd.IdECommerce)) {
    e_.LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  e_.AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  // The lambda runs for a variation with no marketplace id and logs it under the product and its
  // standardisation code. The returned list holds what goes into the PUT body.
  const TListaEstoqueVariacoes enviados = e_.EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        e_.AddLogThread("Atualizar Estoque - IDEcommerce da Variação não encontrado");
        e_.BlocoVariacaoSemId(vProd, variacao);
        e_.AddLog(kOperacao, vProd.CodProduto + " / " + vProd.CodPadronizacao, TTipoLog::Erro,
                  "IDEcommerce da Variação não encontrado.");
      });
  // With no variation to send, no PUT is made and nothing is registered as published.
  if (enviados.empty()) return;
  // The body takes the form {"variations":[{"id":"…","available_quantity":3},…]}, with one entry
  // per element of enviados, in the same order.
  ordered_json variacoes = ordered_json::array();
  for (const TEstoqueVariacao& estoque : enviados)
    variacoes.push_back(
        {{"id", estoque.IdECommerce.toStdString()}, {"available_quantity", estoque.Qtde}});

  THttpResp resp;
  try {
    // A thrown request failure is logged and returns here, before the reply lines below are
    // written.
    resp = AtualizaEstoqueVariacao(
        vProd.IdECommerce, QString::fromStdString(ordered_json{{"variations", variacoes}}.dump()));
  } catch (const std::exception& e) {
    e_.LogErro(kOperacao, vProd.IdECommerce, "Falha ao enviar o estoque: " + MessageOf(e));
    return;
  }
  e_.AddLogThread("");
  e_.AddLogThread("Atualizando Estoque Mercado Livre....");
  e_.AddLogThread("Resposta   : " + resp.RespStr);
  e_.AddLogThread("Cód. Status: " + QString::number(resp.StatusCode));
  e_.AddLogThread("Cód. Erro  : " + QString::number(resp.ErrorCode));
  // The request layer logged an error status with its reply; the listing
  // keeps its old stock.
  if (resp.StatusCode >= 400) {
    e_.LogErro(kOperacao, vProd.IdECommerce,
               QStringLiteral("Mercado Livre recusou o estoque (HTTP %1): %2")
                   .arg(resp.StatusCode)
                   .arg(resp.RespStr.left(200)));
    return;
  }
  // RegistrarPublicados runs only after a status below 400 and a reply that RespostaEstoque
  // accepts, so the quantities in enviados are recorded only then.
  if (!e_.RespostaEstoque(resp, QStringLiteral("do Mercado Livre"), vProd.IdECommerce)) return;
  e_.RegistrarPublicados(pConexao, pIdLog, enviados);
  e_.AddLog(kOperacao, vProd.IdECommerce, TTipoLog::Informacao, "Estoque Atualizado");
}

}  // namespace norvik
