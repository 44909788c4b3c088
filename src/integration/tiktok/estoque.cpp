// TikTok Shop stock publishing: one gateway "produto/atualizar_estoque"
// request per product with the unified quantity of each of its SKUs.
#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Estoque");
}  // namespace

void TIntegracao::AtualizarEstoqueTiktok(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                         int pIdLog) {
  if (!IniciarPublicacao("Atualizar Estoque Tiktok", &TIntegracao::getTokenTiktok)) return;
  const QString produto = vProd.CodProduto + " / " + vProd.CodPadronizacao;
  if (vProd.IdECommerce.isEmpty()) {
    BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    AddLog(kOperacao, produto, "E", "IDEcommerce não encontrado.");
    return;
  }
  // Product ids have 19 digits: written as a JSON number straight from the
  // text, never through floating point.
  const auto produtoId = IdNumerico(vProd.IdECommerce);
  if (!produtoId) {
    LogErro(kOperacao, vProd.IdECommerce, "IDEcommerce inválido: " + vProd.IdECommerce);
    return;
  }
  AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  const TListaEstoqueVariacoes enviados = EstoquesVariacoes(
      pConexao, vProd, "Atualizar Estoque - Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        BlocoVariacaoSemId(vProd, variacao);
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
  RegistrarPublicados(pConexao, pIdLog, enviados);
  AddLog(kOperacao, produto, "I", "Estoque Atualizado");
}

}  // namespace norvik
