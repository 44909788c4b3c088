#pragma once
// The stock-update log of the unified-stock pass: one LOG_ATUALIZ_ESTOQUE_MP
// row per pass (its profile group and the calling operation) and one
// LOG_ATUALIZ_ESTOQUE_MP_ITENS row per variation a marketplace accepted.

#include <QSqlDatabase>
#include <QString>

namespace norvik {

// Inserts the pass's row (DATA_LE the database's current_timestamp) and
// returns its ID_LE, taken from "GEN_LOG_ATUALIZ_ESTOQUE_MP_ID".
int InsereLogAtualizacaoEstoque(int pGrupo, const QString& pFuncao, const QSqlDatabase& pConexao);

// One published quantity of a stock item on a profile.
void InsereItensLogAtualizacaoEstoque(int pIDLog, int pIdProdItemEstoque, int pQtde, int pPerfil,
                                      const QSqlDatabase& pConexao);

}  // namespace norvik
