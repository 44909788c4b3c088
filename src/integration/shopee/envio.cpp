// Shopee ship requests, tracking numbers and recipient sort codes.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::GerarRastreioShopee(TDataSet&) {}
void TIntegracao::AtualizarRastreioShopee(TDataSet&) {}

}  // namespace norvik
