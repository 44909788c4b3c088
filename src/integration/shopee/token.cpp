// The Shopee token the gateway hands out, valid until the "expires" of its
// reply.
#include "common/error.h"
#include "integration/shopee/shopee.h"

namespace norvik {
namespace {
// "2026-12-12 23:00:00" (or with a zone offset) as local time.
QDateTime ParseExpires(const QString& text) {
  QString iso = text.trimmed();
  iso.replace(' ', 'T');
  QDateTime value = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!value.isValid()) value = QDateTime::fromString(iso, Qt::ISODate);
  if (!value.isValid()) throw Erro("'" + text + "' não é uma data e hora válida");
  return value.toLocalTime();
}
}  // namespace

QString TShopee::Token() {
  return TokenRenovavel("Shopee");
}

void TShopee::LerToken(const ordered_json& pResposta) {
  const QString token = JsonStr(pResposta, "access_token");
  e_.GuardarToken(token, ParseExpires(JsonStr(pResposta, "expires")));
}

}  // namespace norvik
