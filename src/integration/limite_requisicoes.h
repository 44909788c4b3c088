#pragma once
// Rate limits of the marketplaces and the gateway: a 429 (too many
// requests) is waited out (its Retry-After, at most [HTTP]
// ESPERA_MAXIMA_429) and the request sent again, at most [HTTP]
// REPETICOES_429 times. Every request of the engine goes through here, on the
// engine's own client.

#include "config/http_client.h"

namespace norvik {

class TIntegracao;

// Sends the request on the engine's client, whose connections are kept from
// request to request. A 429 that remains comes back like any error status,
// with an error entry; a transport failure raises HttpFailure.
HttpResult EnviarComLimite(TIntegracao& engine, const HttpRequest& request);
// The same for a request that carries a token of the engine's profile: a 401
// refuses that token, which the profile forgets (the next use asks for a new
// one).
HttpResult EnviarComToken(TIntegracao& engine, const HttpRequest& request);

}  // namespace norvik
