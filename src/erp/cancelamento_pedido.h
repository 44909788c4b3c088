#pragma once
// Writes of the fulfilment on the ERP side: a staged order's columns as the
// marketplace reports them, and the cancellation of a sales order the
// marketplace cancelled before it was invoiced.

#include <QSqlDatabase>
#include <QString>

#include "common/dataset.h"
#include "common/sql.h"

namespace norvik {

// A column of row linha of the selection as trimmed text (CHAR columns come
// padded); NULL reads as "".
QString TextoColuna(const TDataSet& pQuery, int linha, const char* coluna);

// Sets columns (fixed names, bound values) of the staged order at row linha
// of the selection, on the database (by ID_PE) and in the held row; the
// change is committed with the statement.
void GravarColunasEPedido(const QSqlDatabase& pConexao, TDataSet& pQuery, int linha,
                          const SqlBindList& pColunas);

// Cancels the sales order in one transaction: its lines get status "C" with
// reason "EC", the audit entry "PEDIDO CANCELADO PELO ZIVAZIVU" is written and
// the stock outputs the integration wrote for it are deleted. All or nothing.
void CancelarPedidoVenda(const QSqlDatabase& pConexao, const QString& pPedVenda);

}  // namespace norvik
