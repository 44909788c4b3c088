// Shein labels, fetched from the addresses the gateway gives.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AtualizarRastreioShein(TDataSet&) {}

}  // namespace norvik
