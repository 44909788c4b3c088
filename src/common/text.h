#pragma once
// Text helpers shared by the marketplace operations: digit filtering, accent
// removal, JSON escaping and the quoted lists embedded in SQL text.

#include <QString>
#include <QStringList>

namespace norvik {

// Only the characters '0' to '9' of text, in order.
QString DigitsOnly(const QString& text);

// Portuguese accented letters replaced by their plain letter ("ç" -> "c",
// "Õ" -> "O"), "º" -> "o", "ª" -> "a", "§" -> "Par.", "´" removed; every
// other character stays.
QString StripAccents(const QString& text);

// Removes the escape pairs \" \\ \/ \b \f \n \r \t \u (in that order, each
// everywhere; the hex digits after \u stay), then turns every remaining
// backslash into a blank. Applied to a marketplace document before it is
// stored in the staging table.
QString StripJsonEscapes(const QString& text);

// Text made fit to sit between the double quotes of a JSON string: backslash
// and double quote escaped; backspace, tab, line feed, form feed and carriage
// return written as \b \t \n \f \r. Other characters stay as they are.
QString EscapeJson(const QString& text);

// The items each in single quotes with inner quotes doubled, joined by ","
// ("'a','O''Hara'"); empty for an empty list.
QString QuotedList(const QStringList& items);

// Text as the ERP's Windows-1252 columns can hold it: every character the
// code page lacks, and the five code points it leaves undefined (U+0081,
// U+008D, U+008F, U+0090, U+009D, which Firebird refuses), become '?'.
QString ReduzirWin1252(const QString& text);

// An id made fit for one segment or query value of a URL: every character
// but letters, digits and "-._~" percent-encoded (UTF-8).
QString IdNaUrl(const QString& id);

}  // namespace norvik
