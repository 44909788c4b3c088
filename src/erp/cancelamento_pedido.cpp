/*
 * Writes order state on the ERP side: a trimmed column of a held selection, staged-order columns
 * updated in both the database and the held row, and a sales-order cancellation. The cancellation
 * runs three writes and commits them together.
 */
#include "erp/cancelamento_pedido.h"

#include <QSqlRecord>

#include "common/error.h"
#include "config/erp_parameters.h"
#include "erp/transacao.h"

namespace norvik {

QString TextoColuna(const TDataSet& pQuery, int linha, const char* coluna) {
  return pQuery.Value(linha, coluna).toString().trimmed();
}

void GravarColunasEPedido(const QSqlDatabase& pConexao, TDataSet& pQuery, int linha,
                          const SqlBindList& pColunas) {
  QStringList sets;
  SqlBindList binds;
  for (const auto& [coluna, valor] : pColunas) {
    sets << coluna + " = :" + coluna;
    binds.emplace_back(":" + coluna, valor);
  }
  QSqlRecord& registro = pQuery.Rows().at(linha);
  binds.emplace_back(":ID_PE", registro.value("ID_PE"));
  // Column names come from the caller's fixed list and only values are bound; the row is matched
  // by its held ID_PE.
  ExecSql(pConexao, "UPDATE E_PEDIDOS SET " + sets.join(", ") + " WHERE ID_PE = :ID_PE", binds);
  // The held row takes the new values after the UPDATE, so later reads of the selection see what
  // was stored without selecting again.
  for (const auto& [coluna, valor] : pColunas) registro.setValue(coluna, valor);
}

void CancelarPedidoVenda(const QSqlDatabase& pConexao, const QString& pPedVenda) {
  TTransacao transacao(pConexao);
  ExecSql(pConexao,
          "UPDATE ITENSPV I SET I.STATUS_IT = 'C', I.DTCANCELA_IT = CURRENT_TIMESTAMP, "
          "I.MOTCANC_IT = 'EC' WHERE I.PEDIDO_IT = :PV",
          {{":PV", pPedVenda}});
  // The audit entry goes through the ERP parameters' log on the same connection, inside the open
  // transaction.
  GravarLog(pPedVenda, QStringLiteral("PEDVENDA"), pConexao, QString(),
            QStringLiteral("PEDIDO CANCELADO PELO ZIVAZIVU"), QStringLiteral("CANCELADO"));
  // Only output rows of this sales order written under the integration's user are deleted;
  // movements other users wrote stay.
  ExecSql(pConexao,
          "DELETE FROM PROD_ESTOQUE_MOV P WHERE P.DOCTO_MV = :PV AND P.ENTSAI_MV = 'S' AND "
          "P.USUARIO_MV = 'ZIVAZIVU' ",
          {{":PV", pPedVenda}});
  // Commit comes after all three writes.
  transacao.Commit();
}

}  // namespace norvik
