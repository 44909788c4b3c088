// The TikTok Shop token the gateway hands out, asked for again after five
// minutes.
#include "integration/tiktok/tiktok.h"

namespace norvik {

QString TTiktok::Token() {
  return TokenRenovavel("Tiktok");
}

void TTiktok::LerToken(const ordered_json& pResposta) {
  e_.GuardarToken(JsonStr(pResposta, "access_token"), e_.Agora().addSecs(5 * 60));
}

}  // namespace norvik
