#include "common/datetime.h"

#include <optional>

#include "common/error.h"

namespace norvik {
namespace {

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// Whether text ends with a zone offset written as a sign and four digits
// ("-0300"), after the time part.
bool EndsWithBareOffset(const QString& text) {
  const qsizetype n = text.size();
  if (n < 5) return false;
  const QChar sign = text[n - 5];
  if (sign != u'+' && sign != u'-') return false;
  for (qsizetype i = n - 4; i < n; ++i)
    if (!IsDigit(text[i])) return false;
  const qsizetype time_mark = text.lastIndexOf(u'T');
  return time_mark >= 0 && time_mark < n - 5;
}

// The unsigned decimal number held by text[from, from + length).
std::optional<int> FixedNumber(const QString& text, qsizetype from, qsizetype length) {
  int value = 0;
  for (qsizetype i = from; i < from + length; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i].unicode() - u'0');
  }
  return value;
}

Erro NotADate(const QString& text) {
  return Erro(QString("'%1' não é uma data e hora válida").arg(text));
}

}  // namespace

QDateTime AddHours(const QDateTime& value, int hours) {
  return value.addSecs(qint64{hours} * 3600);
}

QDateTime ParseIsoToLocal(const QString& text) {
  QString iso = text.trimmed();
  // "2024-03-05T14:22:10.123-0300" becomes "...-03:00": the colon goes after
  // column 26 in the millisecond layout, before the last two digits in general.
  if (EndsWithBareOffset(iso)) iso.insert(iso.size() - 2, u':');
  const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!parsed.isValid()) throw NotADate(text);
  return parsed.toLocalTime();
}

QDateTime ParseFixedDateTime(const QString& text) {
  if (text.size() < 19) throw NotADate(text);
  const auto year = FixedNumber(text, 0, 4);
  const auto month = FixedNumber(text, 5, 2);
  const auto day = FixedNumber(text, 8, 2);
  const auto hour = FixedNumber(text, 11, 2);
  const auto minute = FixedNumber(text, 14, 2);
  const auto second = FixedNumber(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) throw NotADate(text);
  const QDate date(*year, *month, *day);
  const QTime time(*hour, *minute, *second);
  if (!date.isValid() || !time.isValid()) throw NotADate(text);
  return QDateTime(date, time);
}

}  // namespace norvik
