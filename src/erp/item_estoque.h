#pragma once
// Stock item resolution: from a marketplace item (variation code and SKU) to
// a row of PROD_ITEM_ESTOQUE. The profile's variation mapping wins over the
// SKU; the SKU is matched exactly against CODIGO_PI.

#include <QString>
#include <optional>

#include "erp/comandos_erp.h"

namespace norvik {

// A stock item with its product's brand and size grid.
struct TItemEstoque {
  int Id = 0;
  QString Codigo, Prod, Padron, Tamanho, Marca, TamanhoProduto;
};

// The stock item with that id when pId >= 1, else the one whose CODIGO_PI is pSku.
std::optional<TItemEstoque> BuscaProdutoItemEstoque(TComandosErp& pComandos, const QString& pSku,
                                                    int pId);

// The stock item mapped to the variation code for the profile; -1 when the
// code is empty or not mapped.
int getIdProdItemEstoqueVariacao(TComandosErp& pComandos, int pPerfil, const QString& pVariacao);

// The mapping first, then the SKU; nothing when neither finds an item. A
// mapping to stock item 0 finds nothing.
std::optional<TItemEstoque> EncontrouProdItemEstoque(TComandosErp& pComandos, int pPerfil,
                                                     const QString& pVariacao, const QString& pSku);

// Why an item resolves to no stock item, for the order's log: "Erro ao
// importar o pedido. Item com SKU inválido." followed by the SKU and the
// variation looked for and what the ERP needs (the SKU registered, or the
// variation mapped to a stock item).
QString TextoSkuInvalido(const QString& pSku, const QString& pVariacao);

}  // namespace norvik
