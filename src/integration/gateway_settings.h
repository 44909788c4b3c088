#pragma once
// Where the engine's counterparts are and how long it waits for them: values
// of "NorvikMonitor.ini".

#include <QString>

namespace norvik {

struct HttpRequest;

// "https://" + [GATEWAY] HOST; raises Erro when no host is configured.
QString GatewayBaseUrl();
// [MERCADOLIVRE] URL_API, default "https://api.mercadolibre.com".
QString MercadoLivreApiBase();
// [SKYHUB] URL_API, default "https://api.skyhub.com.br".
QString SkyHubApiBase();
// [SKYHUB] EMAIL (raises Erro when none is configured: SkyHub refuses a
// request without it), API_KEY and ACCOUNT_MANAGER_KEY.
QString SkyHubEmail();
QString SkyHubApiKey();
QString SkyHubAccountManagerKey();

// Gives a request to the gateway, the token service, Mercado Livre or SkyHub
// the limit of [HTTP] LIMITE_CONEXAO (longest wait for the connection,
// default 30 s); the whole exchange is bounded by the HTTP client by the
// reply's kind ([HTTP] LIMITE_TOTAL for API calls), so a peer that stalls
// can't hold a worker. Raises Erro on a value that is not a whole number of
// seconds above zero.
void AplicarLimites(HttpRequest& request);

// How a reply of 429 (too many requests) is waited out: the request is sent
// again up to [HTTP] REPETICOES_429 times (default 3), each time after the
// reply's Retry-After, never longer than [HTTP] ESPERA_MAXIMA_429 seconds
// (default 60). Raises Erro on a value that is not a whole number of seconds
// (or of repetitions) from 0 to a day.
//
// A profile's pass sends requests for at most [HTTP] LIMITE_PERFIL seconds
// (default 600); the requests left wait for the next pass.
struct TLimiteRequisicoes {
  int Repeticoes = 3;
  int EsperaMaximaMs = 60 * 1000;
  int LimitePerfilMs = 600 * 1000;
};
TLimiteRequisicoes LimiteRequisicoes();

}  // namespace norvik
