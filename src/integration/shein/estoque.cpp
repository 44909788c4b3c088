// Shein stock publishing: one gateway "produto/atualizar_estoque" request per
// listing with the unified quantity of each of its SKU codes.
#include "common/error.h"
#include "integration/shein/shein.h"

namespace norvik {
namespace {
// Log operation under which every entry of this file is recorded.
constexpr TOperacaoLog kOperacao = TOperacaoLog::AtualizarEstoque;
}  // namespace

// Sends one request per listing. The listing and each variation need their marketplace ids, and
// the quantities come from EstoquesVariacoes. The published quantities are recorded only after the
// gateway accepts the reply.
void TShein::AtualizarEstoque(const QSqlDatabase& pConexao, const TRegProd& vProd, int pIdLog) {
  if (!e_.IniciarPublicacao("Atualizar Estoque Shein")) return;
  const QString produto = vProd.CodProduto + " / " + vProd.CodPadronizacao;
  if (vProd.IdECommerce.isEmpty()) {
    e_.BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    e_.AddLog(kOperacao, produto, TTipoLog::Erro, "IDEcommerce não encontrado.");
    return;
  }
  e_.AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  const TListaEstoqueVariacoes enviados =
      e_.EstoquesVariacoes(pConexao, vProd, "Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        e_.BlocoVariacaoSemId(vProd, variacao);
        e_.AddLog(kOperacao, produto, TTipoLog::Erro, "IDEcommerce da Variação não encontrado.");
      });
  // With no variation that has an id, no request is sent and nothing is recorded.
  if (enviados.empty()) return;
  ordered_json skus = ordered_json::array();
  for (const TEstoqueVariacao& estoque : enviados)
    skus.push_back({{"skuCode", estoque.IdECommerce.toStdString()},
                    {"changeInventoryQuantity", estoque.Qtde}});
  // E.g. SKU "A" with 5 and "B" with 0 give
  // {"updateSkuInventoryQuantityRequests":[{"skuCode":"A","changeInventoryQuantity":5},{"skuCode":"B","changeInventoryQuantity":0}]}.
  const QByteArray corpo =
      QByteArray::fromStdString(ordered_json{{"updateSkuInventoryQuantityRequests", skus}}.dump());

  const auto resposta = PostarEstoque(corpo, QStringLiteral("da Shein"), vProd.IdECommerce);
  // A missing or refused reply records nothing, so those quantities are not marked as published.
  if (!resposta || !EstoqueAceito(itShein, *resposta, vProd)) return;
  e_.RegistrarPublicados(pConexao, pIdLog, enviados);
  e_.AddLog(kOperacao, produto, TTipoLog::Informacao, "Estoque Atualizado");
}

}  // namespace norvik
