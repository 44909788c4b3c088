// The one place that decides which class serves an integrator.
#include "integration/marketplace.h"

#include "integration/mercadolivre/mercado_livre.h"
#include "integration/shein/shein.h"
#include "integration/shopee/shopee.h"
#include "integration/skyhub/skyhub.h"
#include "integration/tiktok/tiktok.h"

namespace norvik {

// Each known integrator gets its own class; any other value gets a base TMarketplace whose
// operations do nothing.
std::unique_ptr<TMarketplace> CriarMarketplace(int pIntegrador, TIntegracao& engine) {
  switch (pIntegrador) {
    case itSkyHub:
      return std::make_unique<TSkyHub>(engine);
    case itMercadoLivre:
      return std::make_unique<TMercadoLivre>(engine);
    case itShopee:
      return std::make_unique<TShopee>(engine);
    case itShein:
      return std::make_unique<TShein>(engine);
    case itTiktok:
      return std::make_unique<TTiktok>(engine);
    default:
      return std::make_unique<TMarketplace>(engine);
  }
}

TMarketplace& TIntegracao::Marketplace() const {
  const auto m = FMarketplaces.find(FIntegrador);
  // An integrator with no entry falls back to the object stored under key 0.
  return *(m != FMarketplaces.end() ? m->second : FMarketplaces.at(0));
}

}  // namespace norvik
