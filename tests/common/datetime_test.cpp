/*
 * Checks three helpers. AddHours shifts a UTC time by whole hours. ParseIsoToLocal reads an ISO
 * text with an offset and returns the same instant as local time. ParseFixedDateTime reads a date
 * and time from fixed character columns. Both parsers throw Erro on text that is not a real date
 * or time.
 */
#include "common/datetime.h"

#include <gtest/gtest.h>

#include "common/error.h"

namespace norvik {
namespace {

TEST(AddHoursTest, MovesByWholeHours) {
  // The base sits just before 2024's leap day. Adding 3 hours lands on 29 February, and 24*366
  // hours crosses that extra day to reach 2025-02-28.
  const QDateTime base(QDate(2024, 2, 28), QTime(22, 15, 30, 250), Qt::UTC);
  const struct {
    int hours;
    QDateTime expected;
  } cases[] = {
      {0, base},
      {3, QDateTime(QDate(2024, 2, 29), QTime(1, 15, 30, 250), Qt::UTC)},
      {-23, QDateTime(QDate(2024, 2, 27), QTime(23, 15, 30, 250), Qt::UTC)},
      {24 * 366, QDateTime(QDate(2025, 2, 28), QTime(22, 15, 30, 250), Qt::UTC)},
      // More seconds than an int holds.
      {1'000'000, base.addDays(41'666).addSecs(16 * 3600)},
      {-1'000'000, base.addDays(-41'666).addSecs(-16 * 3600)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hours);
    EXPECT_EQ(AddHours(base, c.hours), c.expected);
  }
}

// Offsets are accepted as ±HH:MM, ±HHMM or Z. For example, +0530 subtracts 5h30, taking 14:22:10
// back to 08:52:10 UTC, and offsets may carry the date across a year or month end.
TEST(ParseIsoToLocalTest, ReadsThePointInTimeAndReturnsLocalTime) {
  const struct {
    const char* text;
    const char* utc;
  } cases[] = {
      {"2024-03-05T14:22:10.123-03:00", "2024-03-05T17:22:10.123Z"},
      {"2024-03-05T14:22:10.123-0300", "2024-03-05T17:22:10.123Z"},
      {"2024-03-05T14:22:10.123+0530", "2024-03-05T08:52:10.123Z"},
      {"2024-03-05T14:22:10.123Z", "2024-03-05T14:22:10.123Z"},
      {"2024-03-05T14:22:10.000+00:00", "2024-03-05T14:22:10.000Z"},
      {"2024-12-31T23:30:00.500-03:00", "2025-01-01T02:30:00.500Z"},
      {"2024-03-01T00:10:00.000+01:00", "2024-02-29T23:10:00.000Z"},
      // Without milliseconds.
      {"2024-03-05T14:22:10-03:00", "2024-03-05T17:22:10.000Z"},
      {"2024-03-05T14:22:10-0300", "2024-03-05T17:22:10.000Z"},
      {"2024-03-05T14:22:10Z", "2024-03-05T14:22:10.000Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QDateTime local = ParseIsoToLocal(c.text);
    // Comparing in UTC keeps the expectation independent of the machine's zone while still
    // requiring a LocalTime result.
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.toUTC().toString(Qt::ISODateWithMs).toStdString(), c.utc);
  }
}

TEST(ParseIsoToLocalTest, RejectsTextThatIsNotADate) {
  for (const char* text : {"", "abc", "05/03/2024 14:22:10", "2024-13-05T14:22:10.000Z",
                           "2024-02-30T10:00:00.000Z", "2024-03-05T25:00:00.000-03:00"}) {
    SCOPED_TRACE(text);
    try {
      ParseIsoToLocal(text);
      ADD_FAILURE() << "no error";
    } catch (const Erro& e) {
      // The error message must quote the rejected text in single quotes.
      EXPECT_TRUE(e.message().contains(QString("'%1'").arg(text))) << e.what();
    }
  }
}

// Separator characters are not checked, so "2024/03/05T14.22.10" reads the same as the dashed
// form.
TEST(ParseFixedDateTimeTest, ReadsFixedColumnsAsLocalTime) {
  const struct {
    const char* text;
    QDate date;
    QTime time;
  } cases[] = {
      {"2024-03-05 14:22:10", {2024, 3, 5}, {14, 22, 10}},
      {"2024/03/05T14.22.10", {2024, 3, 5}, {14, 22, 10}},
      // Fraction and zone after column 19 are not read.
      {"2024-03-05T14:22:10.987-03:00", {2024, 3, 5}, {14, 22, 10}},
      {"2024-02-29 23:59:59", {2024, 2, 29}, {23, 59, 59}},
      {"0001-01-01 00:00:00", {1, 1, 1}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QDateTime value = ParseFixedDateTime(c.text);
    EXPECT_EQ(value.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(value.date(), c.date);
    EXPECT_EQ(value.time(), c.time);
  }
}

// Rejected inputs include short text, a one-digit second, month 13, 2023-02-29 (not a leap year),
// year 0000, hour 24, minute or second 60, and letters or signs in a digit column.
TEST(ParseFixedDateTimeTest, RejectsFieldsThatAreNotAValidDateOrTime) {
  for (const char* text : {"", "2024-03-05 14:22", "2024-03-05 14:22:1", "2024-13-05 14:22:10",
                           "2023-02-29 10:00:00", "0000-01-01 10:00:00", "2024-03-05 24:00:00",
                           "2024-03-05 14:60:10", "2024-03-05 14:22:60", "202A-03-05 14:22:10",
                           "-024-03-05 14:22:10", "+2024-03-05 14:22:10", "2024-3-5 14:22:10 "}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseFixedDateTime(text), Erro);
  }
}

}  // namespace
}  // namespace norvik
