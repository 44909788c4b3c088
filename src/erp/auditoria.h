#pragma once
// The ERP audit trail written from a conversion: the same GRAVALOG call as
// GravarLog of the ERP parameters, run through the conversion's prepared
// statements (one order writes many entries).

#include <QString>

#include "erp/comandos_erp.h"

namespace norvik {

// Key cut to 30 characters, values to 100; the user is "MONITOR".
void Auditar(TComandosErp& pComandos, const QString& Chave, const QString& NomeTabela,
             const QString& VrAtu, const QString& VrAnt, const QString& Campo);

}  // namespace norvik
