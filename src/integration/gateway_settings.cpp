/*
 * Reads the addresses of the gateway, Mercado Livre and SkyHub and the [HTTP] limits from the
 * deploy settings, trimming each value. An optional value falls back to its default. A required
 * one raises Erro naming its section and key. A numeric [HTTP] value is range-checked and raises
 * Erro when it is out of range.
 */
#include "integration/gateway_settings.h"

#include "common/error.h"
#include "config/deploy_settings.h"
#include "config/http_client.h"

namespace norvik {
namespace {
// The result is trimmed, so a value of only spaces counts as empty to Required.
QString Setting(const char* section, const char* key, const char* fallback = "") {
  return DeploySettings::Get().Value(section, key, QString::fromUtf8(fallback)).trimmed();
}

// A value that must be configured; raises naming the key when it is empty.
QString Required(const char* section, const char* key, const QString& what) {
  const QString value = Setting(section, key);
  if (value.isEmpty())
    throw Erro(what + " não configurado: informe [" + section + "] " + key +
               " em NorvikMonitor.ini.");
  return value;
}

// A whole number of [HTTP] from minimo to a day's seconds.
int Inteiro(const char* key, int padrao, int minimo, const QString& unidade) {
  // The default goes in as text, so an absent key parses as padrao. The upper bound is a day in
  // seconds (86400) whatever the unit, repetitions included.
  const QString text = Setting("HTTP", key, QByteArray::number(padrao).constData());
  bool ok = false;
  const int valor = text.toInt(&ok);
  if (!ok || valor < minimo || valor > 24 * 3600)
    throw Erro("Valor inválido em [HTTP] " + QString::fromLatin1(key) + " de NorvikMonitor.ini: '" +
               text + "' (" + unidade + ", número inteiro " +
               (minimo > 0 ? QStringLiteral("maior que zero") : QStringLiteral("não negativo")) +
               ").");
  return valor;
}

// A whole number of seconds above zero, turned into milliseconds: LIMITE_CONEXAO 30 gives 30000.
int LimiteMs(const char* key, int defaultSeconds) {
  return Inteiro(key, defaultSeconds, 1, QStringLiteral("segundos")) * 1000;
}
}  // namespace

QString GatewayBaseUrl() {
  return "https://" + Required("GATEWAY", "HOST", QStringLiteral("Servidor do gateway"));
}

QString MercadoLivreApiBase() {
  return Setting("MERCADOLIVRE", "URL_API", "https://api.mercadolibre.com");
}

QString SkyHubApiBase() {
  return Setting("SKYHUB", "URL_API", "https://api.skyhub.com.br");
}
QString SkyHubEmail() {
  return Required("SKYHUB", "EMAIL", QStringLiteral("E-mail da conta SkyHub"));
}
QString SkyHubApiKey() {
  return Setting("SKYHUB", "API_KEY", "qTr_k7Vad29hwLpEz614");
}
QString SkyHubAccountManagerKey() {
  return Setting("SKYHUB", "ACCOUNT_MANAGER_KEY", "kTmRwZbEqH");
}

void AplicarLimites(HttpRequest& request) {
  request.connectTimeoutMs = LimiteMs("LIMITE_CONEXAO", 30);
}

TLimiteRequisicoes LimiteRequisicoes() {
  TLimiteRequisicoes limite;
  limite.Repeticoes = Inteiro("REPETICOES_429", limite.Repeticoes, 0, QStringLiteral("repetições"));
  // The default goes back to seconds before it is read, so ESPERA_MAXIMA_429 defaults to 60, which
  // is multiplied back to 60000 ms.
  limite.EsperaMaximaMs =
      Inteiro("ESPERA_MAXIMA_429", limite.EsperaMaximaMs / 1000, 0, QStringLiteral("segundos")) *
      1000;
  limite.LimitePerfilMs = LimiteMs("LIMITE_PERFIL", limite.LimitePerfilMs / 1000);
  return limite;
}

}  // namespace norvik
