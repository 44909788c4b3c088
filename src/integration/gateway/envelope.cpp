#include "integration/gateway/envelope.h"

#include "common/error.h"
#include "integration/integracao.h"

namespace norvik {
namespace {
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
      envelope.Aceito = json.contains("message") && JsonStr(json, "message").isEmpty();
      envelope.Payload = Member(json, "response");
      if (!envelope.Aceito)
        envelope.Erro =
            JsonHas(json, "error_description") && !JsonStr(json, "error_description").isEmpty()
                ? JsonStr(json, "error_description")
                : (JsonHas(json, "message") ? JsonStr(json, "message") : QString());
      break;
    case itShein:
      envelope.Aceito = JsonHas(json, "msg") && JsonStr(json, "msg") == "OK";
      envelope.Payload = Member(json, "info");
      if (!envelope.Aceito && JsonHas(json, "msg")) envelope.Erro = JsonStr(json, "msg");
      break;
    case itTiktok:
      envelope.Aceito = JsonHas(json, "message") && JsonStr(json, "message") == "Success";
      envelope.Payload = Member(json, "data");
      if (!envelope.Aceito && JsonHas(json, "message")) envelope.Erro = JsonStr(json, "message");
      break;
    default:
      throw Erro("Integrador sem gateway: " + QString::number(integrador));
  }
  return envelope;
}

}  // namespace norvik
