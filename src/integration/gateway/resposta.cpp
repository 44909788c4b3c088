/*
 * Parses a gateway POST reply as JSON and gives nothing, rather than raising, when it is not JSON.
 */
#include "integration/gateway/resposta.h"

#include "platform/codepage.h"

namespace norvik {

std::optional<ordered_json> JsonDaResposta(const QString& pResposta) {
  const QByteArray bytes = ToWin1252(pResposta);
  ordered_json json = ParseJsonOuDescartado(std::string_view(bytes.constData(), bytes.size()));
  if (json.is_discarded()) return std::nullopt;
  return json;
}

}  // namespace norvik
