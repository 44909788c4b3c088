// TikTok Shop labels, fetched from the address the gateway gives.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AtualizarRastreioTiktok(TDataSet&) {}

}  // namespace norvik
