#pragma once
// The JSON document of a gateway POST reply. HttpRequestAPI hands the reply
// over one character per byte; the gateway writes UTF-8 JSON.

#include <QString>
#include <optional>

#include "common/json_path.h"

namespace norvik {

// The reply's document, or nothing when it is not JSON.
std::optional<ordered_json> JsonDaResposta(const QString& pResposta);

}  // namespace norvik
