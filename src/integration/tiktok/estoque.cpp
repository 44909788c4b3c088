// TikTok Shop stock publishing: one gateway "produto/atualizar_estoque"
// request per product with the unified quantity of each of its SKUs.
#include "common/error.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {
namespace {
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarEstoque;
}  // namespace

void TTiktok::AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) {
  if (!e_.IniciarPublicacao("Atualizar Estoque Tiktok")) return;
  const QString produto = vProd.CodProduto + " / " + vProd.CodPadronizacao;
  if (vProd.IdECommerce.isEmpty()) {
    e_.BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    e_.AddLog(kOperacao, produto, TTipoLog::Erro, "IDEcommerce não encontrado.");
    return;
  }
  // Product ids have 19 digits: written as a JSON number straight from the
  // text, never through floating point.
  const auto produtoId = IdNumerico(vProd.IdECommerce);
  if (!produtoId) {
    e_.LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  e_.AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  const TListaEstoqueVariacoes enviados = e_.EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        e_.BlocoVariacaoSemId(vProd, variacao);
      });
  if (enviados.empty()) return;
  ordered_json skus = ordered_json::array();
  for (const TEstoqueVariacao& estoque : enviados)
    skus.push_back({{"id", estoque.IdECommerce.toStdString()},
                    {"inventory", ordered_json::array({{{"quantity", estoque.Qtde}}})}});
  const QByteArray corpo =
      QByteArray::fromStdString(ordered_json{{"produto_id", *produtoId}, {"skus", skus}}.dump());

  const auto resposta = PostarEstoque(corpo, QStringLiteral("da TikTok Shop"), vProd.IdECommerce);
  if (!resposta || !EstoqueAceito(itTiktok, *resposta, vProd)) return;
  e_.RegistrarPublicados(pConexao, pIdLog, enviados);
  e_.AddLog(kOperacao, produto, TTipoLog::Informacao, "Estoque Atualizado");
}

}  // namespace norvik
