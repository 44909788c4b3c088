/*
 * Reads a number with std::from_chars, which does not depend on the locale; ParseDotDecimal is
 * TryParseDotDecimal with failure read as 0.
 */
#include "common/numbers.h"

#include <charconv>
#include <cmath>

#include <QByteArray>

namespace norvik {

std::optional<double> TryParseDotDecimal(const QString& text) {
  const QByteArray bytes = text.trimmed().toUtf8();
  const char* first = bytes.constData();
  const char* const last = first + bytes.size();
  if (first != last && *first == '+') {  // from_chars takes only a minus sign
    ++first;
    // "+-5" is refused here, since once '+' is skipped from_chars would take the minus.
    if (first != last && *first == '-') return std::nullopt;
  }
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // Rejects trailing text ("12kg"), overflow ("1e999") and the "inf" and "nan" that from_chars
  // accepts.
  if (error != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

double ParseDotDecimal(const QString& text) {
  return TryParseDotDecimal(text).value_or(0);
}

}  // namespace norvik
