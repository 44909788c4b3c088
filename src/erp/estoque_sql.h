#pragma once
// The stock statements: the balance statement in its four variants (stock
// from balances or from entry movements, one branch or unified over the
// profile group's branches), the quantity one listing offers, and the
// statement of stock sources with free quantity.

#include <QSqlDatabase>
#include <QString>

#include "erp/tsql.h"

namespace norvik {

// pProdEstoqueMov: stock lives in entry movements (PROD_ESTOQUE_MOV). The
// unified scope is read from the parameter "NORVIK_MP" / "ESTOQUE_UNIFICADO"
// at every call. Raises when the unified scope finds no branch in the group
// (an empty IN list would stand for "no stock").
tSQL MontarSQL(const QSqlDatabase& pConexao, int pGrupo, bool pProdEstoqueMov);

// The quantity offered on a listing: the stock item's loose, branded stock
// (summed over every row in unified scope, the first row per branch) plus
// the listing's increment when positive, else 0. Raises, like MontarSQL, for
// a group without branches: the caller skips the item with a logged error.
double QtdeEstoqueUnificado(const QSqlDatabase& pConexao, bool pProdEstoqueMov, int pIdItem,
                            int pGrupo, int pPerfil, const QString& pIdEComm);

// The stock sources of one product, standardisation, brand, size and branch
// with free quantity (parameters FILIAL, PROD, PADRON, MARCA, TAM; columns
// COD_ESTOQUE, SALDO_ESTOQUE); entry movements come oldest first. Built for
// the mode of the profile at the moment it is used, never kept across a
// change of the ERP parameter.
QString GerarSqlEstProdEstMovDisp(bool pProdEstoqueMov);

}  // namespace norvik
