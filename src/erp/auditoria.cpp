/*
 * Forwards one audit entry to the ERP parameters' log statement and values, run through the
 * conversion's cached prepared statements.
 */
#include "erp/auditoria.h"

#include "config/erp_parameters.h"

namespace norvik {

void Auditar(TComandosErp& pComandos, const QString& Chave, const QString& NomeTabela,
             const QString& VrAtu, const QString& VrAnt, const QString& Campo) {
  pComandos.Exec(SqlGravarLog(), ValoresGravarLog(Chave, NomeTabela, VrAtu, VrAnt, Campo));
}

}  // namespace norvik
