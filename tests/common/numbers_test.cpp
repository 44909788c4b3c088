/*
 * Checks ParseDotDecimal, which reads a number written with a dot decimal separator and gives 0
 * for any text that is not wholly such a number, whatever the C or Qt locale in force.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <string>

namespace norvik {
namespace {

struct NumberCase {
  const char* text;
  double expected;
};

// EXPECT_DOUBLE_EQ allows a few units in the last place, so cases such as "0.1" and "1.5E-2" need
// no exact binary equality.
void ExpectTable(std::initializer_list<NumberCase> cases) {
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ParseDotDecimal(c.text), c.expected);
  }
}

TEST(ParseDotDecimalTest, ReadsDotDecimalNumbers) {
  ExpectTable({
      {"0", 0},
      {"10", 10},
      {"1234.56", 1234.56},
      {"-0.5", -0.5},
      {"+2.5", 2.5},
      {"  7.25\t", 7.25},
      {".5", 0.5},
      {"5.", 5},
      {"1e3", 1000},
      {"1.5E-2", 0.015},
      {"0.1", 0.1},
  });
}

// Failure also yields 0, so callers cannot tell "0" from bad text. Comma separators, inner spaces,
// repeated signs, "inf", "nan", hex, a result that overflows ("1e999") and non-ASCII digits all
// fail.
TEST(ParseDotDecimalTest, TextThatIsNotWhollyANumberGivesZero) {
  ExpectTable({
      {"", 0},
      {" ", 0},
      {"abc", 0},
      {"1,5", 0},
      {"1.234,56", 0},
      {"12kg", 0},
      {"1.2.3", 0},
      {"--1", 0},
      {"+-1", 0},
      {"++1", 0},
      {"- 1", 0},
      {"inf", 0},
      {"nan", 0},
      {"1e999", 0},
      {"0x1A", 0},
      {"1 000", 0},
      {"٣.5", 0},
  });
}

// Sets the C library's number locale for the scope and puts it back after.
class ScopedCLocale {
 public:
  // The previous name is copied into a std::string at once, because the pointer setlocale returns
  // may be overwritten by the next setlocale call.
  explicit ScopedCLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
    active_ = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~ScopedCLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

TEST(ParseDotDecimalTest, IgnoresACommaDecimalCLocale) {
  for (const char* name :
       {"pt_BR.UTF-8", "pt_BR.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    ScopedCLocale locale(name);
    // Locales not installed on the machine are skipped. The first one whose decimal point really
    // is a comma runs the table and returns; if none qualifies, the test is skipped.
    if (!locale.active() || std::localeconv()->decimal_point != std::string(",")) continue;
    SCOPED_TRACE(name);
    ExpectTable({{"1234.56", 1234.56}, {"1,5", 0}, {"-0.25", -0.25}});
    // This also shows ParseDotDecimal leaves the process-wide C numeric locale as it found it.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), name) << "locale was changed";
    return;
  }
  GTEST_SKIP() << "no C locale with a comma decimal separator is installed";
}

TEST(ParseDotDecimalTest, IgnoresACommaDecimalQtDefaultLocale) {
  // The previous default is saved first and restored after. EXPECT failures do not abort, so the
  // restore always runs and later tests keep their locale.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  ExpectTable({{"1234.56", 1234.56}, {"1,5", 0}, {"1.234,56", 0}});
  QLocale::setDefault(previous);
}

}  // namespace
}  // namespace norvik
