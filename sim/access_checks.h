// The access checks the real Mercado Livre and SkyHub APIs make before anything else. Mounted
// with Simulator::RequireAccess they come before scripted rules too, so a request the real
// service would refuse is refused whatever a test scripted for it.
#pragma once

#include <string>

#include "service.h"

namespace norvik::sim {

class TokenService;

// "Authorization: Bearer <token>" with a marketplace token the token service issued and that
// has not expired; anything else gets Mercado Livre's 401. An order search names the seller
// the token belongs to, or gets a 403. tokens must outlive the check.
AccessCheck MercadoLivreAccess(const TokenService& tokens);

// The account's three SkyHub headers; the keys default to the ones the monitor is delivered with.
struct SkyHubKeys {
  std::string email;
  std::string api_key = "qTr_k7Vad29hwLpEz614";
  std::string account_manager_key = "kTmRwZbEqH";
};

// X-User-Email, X-Api-Key and X-Accountmanager-Key (names in any case) equal to keys; a missing
// or different one gets SkyHub's 401.
AccessCheck SkyHubAccess(SkyHubKeys keys);

}  // namespace norvik::sim
