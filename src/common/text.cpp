/*
 * Character-level text transforms. Most build a new string in one pass over the input;
 * StripJsonEscapes and ReduzirWin1252 work on a copy instead. ReduzirWin1252 round-trips through
 * the platform's code-page conversion and then masks what the round trip leaves undefined.
 */
#include "common/text.h"

#include <QUrl>

#include "platform/codepage.h"

namespace norvik {
namespace {

struct Replacement {
  char16_t from;
  const char16_t* to;
};

// Searched linearly for each character; a replacement may be longer than one character ("Par.") or
// empty.
constexpr Replacement kAccents[] = {
    {u'á', u"a"}, {u'Á', u"A"}, {u'â', u"a"}, {u'Â', u"A"}, {u'ã', u"a"},    {u'Ã', u"A"},
    {u'à', u"a"}, {u'À', u"A"}, {u'é', u"e"}, {u'É', u"E"}, {u'ê', u"e"},    {u'Ê', u"E"},
    {u'í', u"i"}, {u'Í', u"I"}, {u'ó', u"o"}, {u'Ó', u"O"}, {u'õ', u"o"},    {u'Õ', u"O"},
    {u'ô', u"o"}, {u'Ô', u"O"}, {u'ú', u"u"}, {u'Ú', u"U"}, {u'ü', u"u"},    {u'Ü', u"U"},
    {u'ç', u"c"}, {u'Ç', u"C"}, {u'º', u"o"}, {u'ª', u"a"}, {u'§', u"Par."}, {u'´', u""}};

// The escape pairs dropped by StripJsonEscapes, in the order they are removed.
constexpr const char* kEscapePairs[] = {
    "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\\u",
};

}  // namespace

// Only ASCII digits are kept; digits of other scripts are dropped.
QString DigitsOnly(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out.append(c);
  return out;
}

QString StripAccents(const QString& text) {
  QString out;
  // The reserve is only a guess, since "§" grows to four characters and "´" shrinks to none.
  out.reserve(text.size());
  for (const QChar c : text) {
    const Replacement* found = nullptr;
    for (const Replacement& r : kAccents)
      if (r.from == c.unicode()) {
        found = &r;
        break;
      }
    if (found)
      out.append(QStringView(found->to));
    else
      out.append(c);
  }
  return out;
}

QString StripJsonEscapes(const QString& text) {
  QString out = text;
  for (const char* pair : kEscapePairs) out.replace(QLatin1StringView(pair), QString());
  out.replace(u'\\', u' ');
  return out;
}

QString EscapeJson(const QString& text) {
  QString out;
  // An eighth more room is reserved for the escapes, which add one character each.
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\':
        out.append(u"\\\\");
        break;
      case u'"':
        out.append(u"\\\"");
        break;
      case u'\b':
        out.append(u"\\b");
        break;
      case u'\t':
        out.append(u"\\t");
        break;
      case u'\n':
        out.append(u"\\n");
        break;
      case u'\f':
        out.append(u"\\f");
        break;
      case u'\r':
        out.append(u"\\r");
        break;
      default:
        out.append(c);
    }
  }
  return out;
}

QString QuotedList(const QStringList& items) {
  QString out;
  for (const QString& item : items) {
    if (!out.isEmpty()) out.append(u',');
    out.append(u'\'');
    // Works on a copy, so the caller's items are left unchanged.
    out.append(QString(item).replace(QChar(u'\''), QStringLiteral("''")));
    out.append(u'\'');
  }
  return out;
}

QString ReduzirWin1252(const QString& text) {
  QString out = FromWin1252(ToWin1252(text));
  for (QChar& c : out)
    if (c.unicode() >= 0x80 && c.unicode() <= 0x9F) c = u'?';  // left only by undefined bytes
  return out;
}

QString IdNaUrl(const QString& id) {
  // The result is pure ASCII, so reading it as Latin-1 is exact: "a b/ç" becomes "a%20b%2F%C3%A7".
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

}  // namespace norvik
