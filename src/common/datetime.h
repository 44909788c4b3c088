#pragma once
// Date and time helpers: hour arithmetic and the two date-time text layouts
// the marketplaces and the ERP hand over (ISO 8601 with zone, fixed columns).

#include <QDateTime>
#include <QString>

namespace norvik {

// value moved by a whole number of hours (negative goes back).
QDateTime AddHours(const QDateTime& value, int hours);

// An ISO 8601 date-time ("2024-03-05T14:22:10.123-03:00") read as a point in
// time and returned in local time. An offset written without its colon
// ("-0300") is accepted; so are "Z", a missing fraction and a missing zone
// (then the text is taken as local time). Throws Erro when text is not a date.
QDateTime ParseIsoToLocal(const QString& text);

// A local date-time read by fixed columns (1-based): year 1-4, month 6-7,
// day 9-10, hour 12-13, minute 15-16, second 18-19; the separators and any
// text after column 19 are ignored. Throws Erro when a field is not a number
// or the date or time does not exist.
QDateTime ParseFixedDateTime(const QString& text);

}  // namespace norvik
