// Mercado Livre invoice data.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::ConsultaDadosNFeML(const QString&, const QString&, TDataSet&) {}

}  // namespace norvik
