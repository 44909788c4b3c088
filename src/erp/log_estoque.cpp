/*
 * Writes the stock-update log. InsereLogAtualizacaoEstoque opens a pass's header row and returns
 * its id, which the caller then passes to InsereItensLogAtualizacaoEstoque once for each item row
 * of that pass.
 */
#include "erp/log_estoque.h"

#include "common/sql.h"
#include "config/erp_parameters.h"

namespace norvik {

int InsereLogAtualizacaoEstoque(int pGrupo, const QString& pFuncao, const QSqlDatabase& pConexao) {
  // The id is drawn from the generator before the insert, so the caller gets it without reading
  // the row back.
  const int id = static_cast<int>(getNewGenerator("GEN_LOG_ATUALIZ_ESTOQUE_MP_ID", pConexao));
  ExecSql(pConexao,
          "INSERT INTO LOG_ATUALIZ_ESTOQUE_MP(ID_LE, GRUPO_PERFIL_LE, DATA_LE, "
          "FUNCAO_CHAMADA_LE) VALUES (:ID, :GRUPO, current_timestamp, :FUNCAO)",
          {{":ID", id}, {":GRUPO", pGrupo}, {":FUNCAO", pFuncao}});
  return id;
}

void InsereItensLogAtualizacaoEstoque(int pIDLog, int pIdProdItemEstoque, int pQtde, int pPerfil,
                                      const QSqlDatabase& pConexao) {
  ExecSql(
      pConexao,
      "INSERT INTO LOG_ATUALIZ_ESTOQUE_MP_ITENS(ID_LOG_LI, ID_PROD_ITEM_ESTOQUE_LI, QTDE_LI, "
      "ID_PERFIL_LI) VALUES (:LOG, :ITEM, :QTDE, :PERFIL)",
      {{":LOG", pIDLog}, {":ITEM", pIdProdItemEstoque}, {":QTDE", pQtde}, {":PERFIL", pPerfil}});
}

}  // namespace norvik
