#pragma once
// The profile's listings (E_PRODUTOS) and their variations
// (E_PRODUTOS_VARIACOES) as the unified-stock pass reads them: only NORMAL
// listings and variations linked to a stock item take part.

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace norvik {

// One variation row of a listing.
struct TVariacaoAnuncio {
  QString CodProdutoEcommerce;    // COD_PRODUTO_EP, the marketplace's listing id
  QString Produto, Padronizacao;  // PRODUTO_EP, PADRONIZ_EP
  QString CodVariacaoEcommerce;   // COD_VARIACAO_ECOMMERCE_PV
  int IdProdItemEstoque = 0;      // ID_PROD_ITEM_ESTOQUE_PV
};

// The first listing variation (by ID_EP) of the profile with the
// marketplace variation id.
std::optional<TVariacaoAnuncio> VariacaoVendida(const QSqlDatabase& pConexao, int pPerfil,
                                                const QString& pCodVariacao);

// Every listing variation of the profile selling the stock item, by ID_EP.
std::vector<TVariacaoAnuncio> VariacoesDoItem(const QSqlDatabase& pConexao, int pPerfil,
                                              int pIdProdItemEstoque);

// Stores the marketplace's status on the profile's listing (the first row
// with that listing id) when it differs; true when it changed.
bool AtualizarStatusAnuncio(const QSqlDatabase& pConexao, int pPerfil, const QString& pIdEcommerce,
                            const QString& pStatus);

}  // namespace norvik
