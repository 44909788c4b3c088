#pragma once
// Reading members of a JSON document by dotted path: "order.buyer.name",
// "items[0].sku", "a.b[2]", "[0].id" (an array at the top), "a[1][0]".
// An empty path names the document itself.

#include <QString>
#include <nlohmann/json.hpp>
#include <string_view>

namespace norvik {

using nlohmann::ordered_json;

// The deepest nesting of objects and arrays a document from outside may
// have: deeper documents are refused before they are read (reading and
// writing them back would recurse that deep).
constexpr int kProfundidadeMaximaJson = 64;

// The longest text read out of a document: a peer's name, address or
// message past this is refused rather than carried through the program.
constexpr qsizetype kTamanhoMaximoTextoJson = 64 * 1024;

// Throws Erro when the JSON text (UTF-8) nests objects and arrays deeper
// than kProfundidadeMaximaJson; says nothing of whether it is valid JSON.
void VerificarProfundidadeJson(std::string_view text);

// The document in text. Throws Erro with the reader's explanation when text
// is not valid JSON, and when it nests deeper than kProfundidadeMaximaJson.
ordered_json ParseJson(const QString& text);

// The document in bytes (UTF-8), or a discarded value (is_discarded()) when
// they are not valid JSON or nest too deep: for readers that tell an
// unreadable reply apart themselves.
ordered_json ParseJsonOuDescartado(std::string_view bytes);

// The value at path, or nullptr when there is none (a path that cannot be
// read as a path has none either). A JSON null is a value.
const ordered_json* JsonFind(const ordered_json& root, const QString& path);

// Whether a value (possibly a JSON null) is at path.
bool JsonHas(const ordered_json& root, const QString& path);

// The value at path. Throws Erro "Value '<path>' not found" when there is none.
const ordered_json& JsonValue(const ordered_json& root, const QString& path);

// The following read the value at path as one type; when there is none they
// throw as JsonValue does, and when it has another type they throw Erro
// naming the path.

// A string as it is, a null as "", a number or boolean as its JSON text
// ("12", "1.5", "true"). Objects and arrays are refused, and so is a string
// longer than kTamanhoMaximoTextoJson characters.
QString JsonStr(const ordered_json& root, const QString& path);

// As JsonStr, but a missing member reads as fallback.
QString JsonStrOr(const ordered_json& root, const QString& path, const QString& fallback = {});

// The array at path; throws as JsonValue does when there is none, and Erro
// naming the path when the value is not an array (a null included).
const ordered_json& JsonArray(const ordered_json& root, const QString& path);

// A whole number: an integer, a float without fraction, or a string holding
// a decimal integer ("123").
qint64 JsonInt(const ordered_json& root, const QString& path);

// A number, or a string holding a number written with "." as decimal separator.
double JsonFloat(const ordered_json& root, const QString& path);

// A boolean, or the string "true" or "false" in any letter case.
bool JsonBool(const ordered_json& root, const QString& path);

}  // namespace norvik
