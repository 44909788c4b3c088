// Shein stock publishing: one gateway "produto/atualizar_estoque" request per
// listing with the unified quantity of each of its SKU codes.
#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
const QString kOperacao = QStringLiteral("Atualizar Estoque");
}  // namespace

void TIntegracao::AtualizarEstoqueShein(const QSqlDatabase& pConexao, const TRegProd& vProd,
                                        int pIdLog) {
  if (!IniciarPublicacao("Atualizar Estoque Shein", &TIntegracao::getTokenShein)) return;
  const QString produto = vProd.CodProduto + " / " + vProd.CodPadronizacao;
  if (vProd.IdECommerce.isEmpty()) {
    BlocoEstoque(vProd, {"Erro       : IDEcommerce não encontrado."});
    AddLog(kOperacao, produto, "E", "IDEcommerce não encontrado.");
    return;
  }
  AddLogThread("Atualizar Estoque - Produto: " + vProd.IdECommerce);
  const TListaEstoqueVariacoes enviados =
      EstoquesVariacoes(pConexao, vProd, "Saldo Estoque: ", [&](const TRegVariacoes& variacao) {
        BlocoVariacaoSemId(vProd, variacao);
        AddLog(kOperacao, produto, "E", "IDEcommerce da Variação não encontrado.");
      });
  if (enviados.empty()) return;
  ordered_json skus = ordered_json::array();
  for (const TEstoqueVariacao& estoque : enviados)
    skus.push_back({{"skuCode", estoque.IdECommerce.toStdString()},
                    {"changeInventoryQuantity", estoque.Qtde}});
  const QByteArray corpo =
      QByteArray::fromStdString(ordered_json{{"updateSkuInventoryQuantityRequests", skus}}.dump());

  const auto resposta = PostarEstoque(corpo, QStringLiteral("da Shein"), vProd.IdECommerce);
  if (!resposta || !EstoqueAceito(itShein, *resposta, vProd)) return;
  RegistrarPublicados(pConexao, pIdLog, enviados);
  AddLog(kOperacao, produto, "I", "Estoque Atualizado");
}

}  // namespace norvik
