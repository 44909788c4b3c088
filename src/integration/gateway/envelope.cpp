/*
 * Turns a gateway reply into accepted-or-refused, payload and refusal text, using one rule set per
 * integrator. The string overload parses the reply and then delegates to the JSON overload.
 */
#include "integration/gateway/envelope.h"

#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
// An absent member gives a null value instead of failing.
ordered_json Member(const ordered_json& json, const char* name) {
  return json.contains(name) ? json[name] : ordered_json();
}
}  // namespace

TEnvelope LerEnvelope(int integrador, const QString& reply) {
  return LerEnvelope(integrador, ParseJson(reply));
}

TEnvelope LerEnvelope(int integrador, const ordered_json& json) {
  if (!json.is_object()) throw Erro(QStringLiteral("Resposta do gateway não é um objeto JSON."));
  TEnvelope envelope;
  switch (integrador) {
    case itShopee:
      // Shopee accepts only when "message" is present and empty. A missing "message" counts as a
      // refusal.
      envelope.Aceito = json.contains("message") && JsonStr(json, "message").isEmpty();
      envelope.Payload = Member(json, "response");
      if (!envelope.Aceito) {
        envelope.Erro = JsonStrOr(json, "error_description");
        // An empty "error_description" falls back to "message".
        if (envelope.Erro.isEmpty()) envelope.Erro = JsonStrOr(json, "message");
      }
      break;
    case itShein:
      envelope.Aceito = JsonStrOr(json, "msg") == "OK";
      envelope.Payload = Member(json, "info");
      if (!envelope.Aceito) envelope.Erro = JsonStrOr(json, "msg");
      break;
    case itTiktok:
      envelope.Aceito = JsonStrOr(json, "message") == "Success";
      envelope.Payload = Member(json, "data");
      if (!envelope.Aceito) envelope.Erro = JsonStrOr(json, "message");
      break;
    // An unknown integrator raises instead of returning an unaccepted envelope.
    default:
      throw Erro("Integrador sem gateway: " + QString::number(integrador));
  }
  return envelope;
}

}  // namespace norvik
