#pragma once
// Rate limits of the marketplaces and the gateway: a 429 (too many
// requests) is waited out (its Retry-After, at most [HTTP]
// ESPERA_MAXIMA_429) and the request sent again, at most [HTTP]
// REPETICOES_429 times. Every request of the engine goes through here.

#include "config/http_client.h"

namespace norvik {

class TIntegracao;

// Sends the request on client (a one-off connection when null). A 429 that
// remains comes back like any error status, with an error entry; a
// transport failure raises HttpFailure.
HttpResult EnviarComLimite(TIntegracao& engine, HttpClient* client, const HttpRequest& request);

}  // namespace norvik
