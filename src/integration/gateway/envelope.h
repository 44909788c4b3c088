#pragma once
// The reply envelopes of the marketplace gateway: when a reply is accepted,
// where its payload is, and which text explains a refusal.

#include <QString>

#include "common/json_path.h"

namespace norvik {

struct TEnvelope {
  bool Aceito = false;
  ordered_json Payload;  // "response" / "info" / "data"; null when absent
  QString Erro;          // the marketplace's explanation when not accepted
};

// Reads a gateway reply of the integrator (Shopee, Shein or TikTok Shop).
// A reply that is not a JSON object raises Erro.
TEnvelope LerEnvelope(int integrador, const QString& reply);
TEnvelope LerEnvelope(int integrador, const ordered_json& reply);

}  // namespace norvik
