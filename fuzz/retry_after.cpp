// A 429's Retry-After as the engine reads it before waiting: never a
// negative wait, a count of seconds never past a day, and the same wait
// whatever zone the engine's clock runs in.
#include <QTimeZone>
#include <cstdlib>

#include "harness.h"
#include "integration/espera_retry_after.h"

using namespace norvik;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray valor = fuzz::Bytes(data, size);
  static const QDateTime agoraUtc(QDate(2026, 12, 12), QTime(15, 0), QTimeZone::utc());
  static const QDateTime agoraSaoPaulo(QDate(2026, 12, 12), QTime(12, 0), QTimeZone(-3 * 3600));
  const std::optional<qint64> espera = EsperaPedidaMs(valor, agoraUtc);
  if (espera != EsperaPedidaMs(valor, agoraSaoPaulo)) std::abort();
  if (espera && *espera < 0) std::abort();
  bool numero = false;
  valor.toLongLong(&numero);
  if (numero && espera && *espera > 24 * 3600 * 1000) std::abort();
  return 0;
}
