// TikTok Shop ship package requests.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::GerarRastreioTiktok(TDataSet&) {}

}  // namespace norvik
