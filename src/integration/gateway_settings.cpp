#include "integration/gateway_settings.h"

#include "common/error.h"
#include "config/deploy_settings.h"

namespace norvik {
namespace {
QString Setting(const char* section, const char* key, const char* fallback = "") {
  return DeploySettings::Get().Value(section, key, QString::fromUtf8(fallback)).trimmed();
}
}  // namespace

QString GatewayBaseUrl() {
  const QString host = Setting("GATEWAY", "HOST");
  if (host.isEmpty())
    throw Erro(QStringLiteral(
        "Servidor do gateway não configurado: informe [GATEWAY] HOST em NorvikMonitor.ini."));
  return "https://" + host;
}

QString MercadoLivreApiBase() {
  return Setting("MERCADOLIVRE", "URL_API", "https://api.mercadolibre.com");
}

QString SkyHubApiBase() {
  return Setting("SKYHUB", "URL_API", "https://api.skyhub.com.br");
}
QString SkyHubEmail() {
  return Setting("SKYHUB", "EMAIL");
}
QString SkyHubApiKey() {
  return Setting("SKYHUB", "API_KEY", "qTr_k7Vad29hwLpEz614");
}
QString SkyHubAccountManagerKey() {
  return Setting("SKYHUB", "ACCOUNT_MANAGER_KEY", "kTmRwZbEqH");
}

}  // namespace norvik
