#include "integration/gateway/resposta.h"

#include "platform/codepage.h"

namespace norvik {

std::optional<ordered_json> JsonDaResposta(const QString& pResposta) {
  const QByteArray bytes = ToWin1252(pResposta);
  ordered_json json =
      ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

}  // namespace norvik
