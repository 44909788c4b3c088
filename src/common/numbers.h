#pragma once
// Reading numbers written with "." as the decimal separator, whatever the
// machine's regional settings.

#include <optional>

#include <QString>

namespace norvik {

// The number in text ("1234.56", "-0.5", "1e3"), surrounding blanks allowed;
// 0 when text is not wholly a finite number ("", "abc", "1,5", "12kg").
// Neither reads nor changes any process-wide locale: safe on any thread.
double ParseDotDecimal(const QString& text);

// As ParseDotDecimal, but nothing when text is not wholly a finite number.
std::optional<double> TryParseDotDecimal(const QString& text);

}  // namespace norvik
