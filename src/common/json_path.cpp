/*
 * Reads JSON with nlohmann's ordered_json and picks values out of it by dotted path. Parsing goes
 * through ParseJson, which throws, or ParseJsonOuDescartado, which returns a discarded value; both
 * run the byte scan of VerificarProfundidadeJson first, so an over-deep document is refused before
 * the reader's recursion starts. JsonFind walks a path one dot-separated segment at a time, and
 * FollowIndices handles the bracketed indices of each segment. JsonValue turns a miss into Erro,
 * and the typed readers build on it, each also accepting a string form of its type.
 */
#include "common/json_path.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <QList>

#include "common/error.h"
#include "common/numbers.h"

namespace norvik {
namespace {

// Follows "[i][j]..." in brackets from node; nullptr when an index is not a
// plain number, the node is not an array or the index is past its end.
const ordered_json* FollowIndices(const ordered_json* node, QStringView brackets) {
  while (!brackets.isEmpty()) {
    const qsizetype close = brackets.indexOf(u']');
    // close < 2 refuses both a missing ']' (indexOf gives -1) and an empty "[]" (close 1); for
    // "[12][0]" close is 3, digits is "12", and the loop goes on with "[0]".
    if (brackets.front() != u'[' || close < 2) return nullptr;
    const QStringView digits = brackets.mid(1, close - 1);
    // At most nine digits keeps index below 10^9, so the accumulation below cannot overflow
    // size_t.
    if (digits.size() > 9) return nullptr;  // past any array's end
    std::size_t index = 0;
    for (const QChar c : digits) {
      if (c < u'0' || c > u'9') return nullptr;
      index = index * 10 + (c.unicode() - u'0');
    }
    // The node's kind is checked only after the digits are read, so "[x]" fails as not a number
    // even when node is no array.
    if (!node->is_array() || index >= node->size()) return nullptr;
    node = &(*node)[index];
    brackets = brackets.mid(close + 1);
  }
  return node;
}

[[noreturn]] void ThrowWrongType(const QString& path, const char* expected) {
  throw Erro(QString("Value '%1' is not %2").arg(path, QLatin1StringView(expected)));
}

}  // namespace

// Quotes are tracked so brackets inside strings are not counted; objects and arrays add to one
// count, so {"a":[1]} reaches depth 2 and the 65th unclosed opener throws. A closer at depth 0 is
// ignored, so stray closers cannot push the count below zero and hide deeper nesting later.
void VerificarProfundidadeJson(std::string_view text) {
  int profundidade = 0;
  bool emTexto = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (emTexto) {
      if (c == '\\')
        ++i;  // the escaped character can't end the string
      else if (c == '"')
        emTexto = false;
    } else if (c == '"') {
      emTexto = true;
    } else if (c == '{' || c == '[') {
      if (++profundidade > kProfundidadeMaximaJson)
        throw Erro(QStringLiteral("JSON recusado: aninhamento acima de %1 níveis.")
                       .arg(kProfundidadeMaximaJson));
    } else if ((c == '}' || c == ']') && profundidade > 0) {
      --profundidade;
    }
  }
}

// The text becomes UTF-8 once, and the depth scan and the reader see the same bytes.
ordered_json ParseJson(const QString& text) {
  const std::string bytes = text.toStdString();
  VerificarProfundidadeJson(bytes);
  try {
    return ordered_json::parse(bytes);
  } catch (const ordered_json::exception& e) {
    // A syntax error, or a number past what a double holds (out_of_range).
    QString detail = QString::fromUtf8(e.what());
    // Drop the reader's "[json.exception.parse_error.101] " tag.
    if (detail.startsWith(u'[')) detail = detail.mid(detail.indexOf(u"] ") + 2);
    throw Erro(QString("JSON inválido: %1").arg(detail));
  }
}

// A depth refusal is folded into the same discarded value the reader returns for bad syntax, so
// callers test is_discarded() alone.
ordered_json ParseJsonOuDescartado(std::string_view bytes) {
  try {
    VerificarProfundidadeJson(bytes);
  } catch (const Erro&) {
    return ordered_json(ordered_json::value_t::discarded);
  }
  // With no callback and allow_exceptions false, a syntax error yields a discarded value instead
  // of an exception.
  return ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

// For "items[0].sku" the segments are "items[0]" and "sku": "items" is looked up as a member,
// FollowIndices applies "[0]", then "sku" is looked up in that element. Because the path is split
// on '.', a member whose name holds a dot cannot be reached.
const ordered_json* JsonFind(const ordered_json& root, const QString& path) {
  const ordered_json* node = &root;
  if (path.isEmpty()) return node;
  const auto segments = QStringView(path).split(u'.');
  for (qsizetype k = 0; k < segments.size(); ++k) {
    const QStringView segment = segments[k];
    const qsizetype bracket = segment.indexOf(u'[');
    const QStringView name = bracket < 0 ? segment : segment.left(bracket);
    // A segment with no name is allowed only first and with brackets, as in "[0].id" for a
    // top-level array.
    if (name.isEmpty()) {
      if (k > 0 || bracket < 0) return nullptr;  // "a..b", "a.[0]", ".a"
    } else {
      if (!node->is_object()) return nullptr;
      const auto member = node->find(name.toUtf8().toStdString());
      if (member == node->end()) return nullptr;
      node = &*member;
    }
    if (bracket >= 0) {
      node = FollowIndices(node, segment.mid(bracket));
      if (!node) return nullptr;
    }
  }
  return node;
}

// A JSON null at path counts as present.
bool JsonHas(const ordered_json& root, const QString& path) {
  return JsonFind(root, path) != nullptr;
}

const ordered_json& JsonValue(const ordered_json& root, const QString& path) {
  const ordered_json* value = JsonFind(root, path);
  if (!value) throw Erro(QString("Value '%1' not found").arg(path));
  return *value;
}

// The string's size in UTF-8 bytes is never below its length in UTF-16 units, so the cheap byte
// check is made first. Only past the limit is the text converted and measured: 40,000 'ç' take
// 80,000 bytes, over 65,536, yet 40,000 characters, so they are returned.
QString JsonStr(const ordered_json& root, const QString& path) {
  const ordered_json& value = JsonValue(root, path);
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (static_cast<qsizetype>(text.size()) > kTamanhoMaximoTextoJson) {
      const QString lido = QString::fromStdString(text);
      if (lido.size() > kTamanhoMaximoTextoJson)
        throw Erro(QString("Value '%1' is longer than %2 characters")
                       .arg(path)
                       .arg(kTamanhoMaximoTextoJson));
      return lido;
    }
    return QString::fromStdString(text);
  }
  if (value.is_null()) return QString();
  // dump() gives the JSON spelling: 1.5 becomes "1.5", true becomes "true".
  if (value.is_number() || value.is_boolean()) return QString::fromStdString(value.dump());
  ThrowWrongType(path, "a text");
}

// A member that is present but null reads as an empty string, not as fallback.
QString JsonStrOr(const ordered_json& root, const QString& path, const QString& fallback) {
  return JsonHas(root, path) ? JsonStr(root, path) : fallback;
}

const ordered_json& JsonArray(const ordered_json& root, const QString& path) {
  const ordered_json& value = JsonValue(root, path);
  if (!value.is_array()) ThrowWrongType(path, "a list");
  return value;
}

qint64 JsonInt(const ordered_json& root, const QString& path) {
  const ordered_json& value = JsonValue(root, path);
  // The reader stores non-negative integers as unsigned, so the signed case is taken only when the
  // unsigned flag is off.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // An unsigned value above qint64's maximum, such as 2^63, falls through to the type error.
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
      return static_cast<qint64>(number);
  } else if (value.is_number_float()) {
    // 2^63 is exactly representable; every whole double below it fits.
    const double number = value.get<double>();
    // 3.0 gives 3; 3.5 fails the trunc test; 9.3e18 is at least 2^63 and is refused.
    if (std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63)
      return static_cast<qint64>(number);
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    qint64 number = 0;
    // from_chars takes a leading '-' but no '+' or blanks; "12a" fails the end check, and an
    // overlong number fails with result_out_of_range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size()) return number;
  }
  ThrowWrongType(path, "an integer");
}

double JsonFloat(const ordered_json& root, const QString& path) {
  const ordered_json& value = JsonValue(root, path);
  // Integers are converted to double, so values above 2^53 can lose low digits.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    // The string goes through TryParseDotDecimal, so surrounding blanks and a leading '+' are
    // accepted.
    const auto number =
        TryParseDotDecimal(QString::fromStdString(value.get_ref<const std::string&>()));
    if (number) return *number;
  }
  ThrowWrongType(path, "a number");
}

bool JsonBool(const ordered_json& root, const QString& path) {
  const ordered_json& value = JsonValue(root, path);
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    // The text is not trimmed: "TRUE" reads as true, " true" is refused.
    if (text.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0) return false;
  }
  ThrowWrongType(path, "a boolean");
}

}  // namespace norvik
