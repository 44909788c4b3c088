// Shein shipment scheduling.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AgendarEnvioShein(TDataSet&) {}

}  // namespace norvik
