// Mercado Livre shipment refresh: tracking, logistic type, status and dispatch date.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AtualizarRastreioML(TDataSet&, int) {}

}  // namespace norvik
