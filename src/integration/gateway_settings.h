#pragma once
// Where the engine's counterparts are: values of "NorvikMonitor.ini".

#include <QString>

namespace norvik {

// "https://" + [GATEWAY] HOST; raises Erro when no host is configured.
QString GatewayBaseUrl();
// [MERCADOLIVRE] URL_API, default "https://api.mercadolibre.com".
QString MercadoLivreApiBase();
// [SKYHUB] URL_API, default "https://api.skyhub.com.br".
QString SkyHubApiBase();
// [SKYHUB] EMAIL, API_KEY and ACCOUNT_MANAGER_KEY.
QString SkyHubEmail();
QString SkyHubApiKey();
QString SkyHubAccountManagerKey();

}  // namespace norvik
