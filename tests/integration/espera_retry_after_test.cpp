// The wait a 429's Retry-After asks for: seconds, capped at a day, or an
// HTTP date counted from the engine's clock in whatever zone it runs.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "integration/espera_retry_after.h"

using namespace norvik;

TEST(EsperaRetryAfter, SecondsOrAnHttpDateElseNothing) {
  const QDateTime agoraUtc(QDate(2015, 10, 21), QTime(7, 28), QTimeZone::utc());
  // The same moment on a clock three hours behind UTC.
  const QDateTime agoraSaoPaulo(QDate(2015, 10, 21), QTime(4, 28), QTimeZone(-3 * 3600));
  struct Caso {
    const char* retryAfter;
    std::optional<qint64> esperaMs;
  } casos[] = {
      {"", std::nullopt},
      {"0", 0},
      {"120", 120000},
      {"86401", 86400000},                // never more than a day
      {"9223372036854775807", 86400000},  // nor an overflow
      {"99999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"logo", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:30 GMT", 30000},
      {"Wed, 21 Oct 2015 07:27:00 GMT", 0},  // already past
      {"Wed, 21 Oct 2015 07:28:30 UTC", std::nullopt},
      {"Wed, 32 Oct 2015 07:28:30 GMT", std::nullopt},  // no such day
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.retryAfter);
    EXPECT_EQ(EsperaPedidaMs(c.retryAfter, agoraUtc), c.esperaMs);
    EXPECT_EQ(EsperaPedidaMs(c.retryAfter, agoraSaoPaulo), c.esperaMs);
  }
}
