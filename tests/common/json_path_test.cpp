/*
 * Checks the path readers from common/json_path.h against one shared document. JsonHas and
 * JsonFind probe a path made of member names and bracketed indices; JsonValue, JsonStr, JsonInt,
 * JsonFloat, JsonBool and JsonArray read it and throw Erro. A missing path gives the same "Value
 * '<path>' not found" message from every reader. A value of the wrong kind gives a different
 * message that still quotes the path. ParseJson and ParseJsonOuDescartado refuse nesting past
 * kProfundidadeMaximaJson, and JsonStr refuses strings past kTamanhoMaximoTextoJson.
 */
#include "common/json_path.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/error.h"

namespace norvik {
namespace {

// Built once, on the first call, as a function-local static and shared by every test. Its members
// give each reader integers, the largest qint64 and one past it, floats with and without a
// fraction, null, booleans, their text forms, non-numeric text, and nested objects and arrays.
const ordered_json& Document() {
  static const ordered_json document = ParseJson(R"({
    "id": 123, "neg": -7, "max": 9223372036854775807, "big": 9223372036854775808,
    "price": 10.5, "whole": 12.0, "name": "São Paulo", "nothing": null,
    "yes": true, "no": false, "yesText": "TRUE", "noText": "false",
    "idText": "456", "priceText": "3.75", "mixed": "12x", "empty": "",
    "buyer": {"name": "Ana", "address": {"city": "Recife", "number": 0}},
    "items": [{"sku": "A1", "qty": 2}, {"sku": "B2", "qty": 1.0}],
    "matrix": [[1, 2], [3, 4]]
  })");
  return document;
}

// Calls f and returns the message of the Erro it throws, or "" when none.
std::string ErrorOf(const std::function<void()>& f) {
  // Only Erro is caught, so any other exception escapes and fails the test; an empty result
  // therefore means no Erro at all.
  try {
    f();
  } catch (const Erro& e) {
    return e.message().toStdString();
  }
  return "";
}

// JsonStr keeps the number as written: "items[1].qty" holds 1.0 and reads as "1.0", not "1". Both
// null and the empty string read as empty text, yet JsonHas still finds them.
TEST(JsonPathTest, FollowsMembersAndIndices) {
  const struct {
    const char* path;
    const char* text;
  } cases[] = {
      {"name", "São Paulo"},
      {"buyer.name", "Ana"},
      {"buyer.address.city", "Recife"},
      {"buyer.address.number", "0"},
      {"items[0].sku", "A1"},
      {"items[1].sku", "B2"},
      {"items[1].qty", "1.0"},
      {"matrix[1][0]", "3"},
      {"matrix[0][1]", "2"},
      {"id", "123"},
      {"neg", "-7"},
      {"price", "10.5"},
      {"yes", "true"},
      {"no", "false"},
      {"nothing", ""},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(JsonHas(Document(), c.path));
    EXPECT_EQ(JsonStr(Document(), c.path).toStdString(), c.text);
  }
}

// When the root is an array, a path may begin with an index. The address comparisons show that
// JsonValue returns a reference into the document itself, and that the empty path yields the root.
TEST(JsonPathTest, ArrayAtTheTopAndEmptyPath) {
  const ordered_json list = ParseJson(R"([{"id": 1}, {"id": 2, "tags": ["x", "y"]}])");
  EXPECT_EQ(JsonInt(list, "[1].id"), 2);
  EXPECT_EQ(JsonStr(list, "[1].tags[1]").toStdString(), "y");
  EXPECT_EQ(&JsonValue(list, ""), &list);
  EXPECT_EQ(&JsonValue(list, "[0]"), &list[0]);
}

// Every malformed path counts as missing rather than as a syntax error. This covers negative,
// non-numeric, empty or unclosed indices, empty segments, a leading dot, an index into an object
// or string, a member of an array, and an index too large for any integer. So all five readers
// must agree on the one message.
TEST(JsonPathTest, MissingValueNamesThePath) {
  for (const char* path : {"nome",
                           "buyer.phone",
                           "buyer.address.city.x",
                           "items[2].sku",
                           "items[0].sku.x",
                           "name[0]",
                           "buyer[0]",
                           "items.sku",
                           "items[-1]",
                           "items[x]",
                           "items[0",
                           "items[]",
                           "items]0[",
                           "items[0]x",
                           "buyer..name",
                           "buyer.",
                           ".name",
                           "[0]",
                           "matrix[0][2]",
                           "items[99999999999999999999999999]"}) {
    SCOPED_TRACE(path);
    // The message quotes the path exactly as it was passed, with no normalising.
    const std::string expected = std::string("Value '") + path + "' not found";
    EXPECT_FALSE(JsonHas(Document(), path));
    EXPECT_EQ(JsonFind(Document(), path), nullptr);
    EXPECT_EQ(ErrorOf([&] { JsonValue(Document(), path); }), expected);
    EXPECT_EQ(ErrorOf([&] { JsonStr(Document(), path); }), expected);
    EXPECT_EQ(ErrorOf([&] { JsonInt(Document(), path); }), expected);
    EXPECT_EQ(ErrorOf([&] { JsonFloat(Document(), path); }), expected);
    EXPECT_EQ(ErrorOf([&] { JsonBool(Document(), path); }), expected);
  }
}

// JsonInt accepts floats with no fractional part ("whole" 12.0, "items[1].qty" 1.0) and digit-only
// text ("idText" "456"). It also accepts the largest qint64 exactly.
TEST(JsonPathTest, ReadsIntegers) {
  const struct {
    const char* path;
    qint64 expected;
  } cases[] = {
      {"id", 123},     {"neg", -7},         {"max", 9223372036854775807}, {"whole", 12},
      {"idText", 456}, {"items[1].qty", 1}, {"buyer.address.number", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonInt(Document(), c.path), c.expected);
  }
}

// JsonFloat also reads plain integers and numeric text. JsonBool also reads text: "TRUE" in
// capitals gives true and "false" gives false.
TEST(JsonPathTest, ReadsFloatsAndBooleans) {
  const struct {
    const char* path;
    double expected;
  } floats[] = {{"price", 10.5}, {"id", 123}, {"neg", -7}, {"priceText", 3.75}, {"idText", 456}};
  for (const auto& c : floats) {
    SCOPED_TRACE(c.path);
    EXPECT_DOUBLE_EQ(JsonFloat(Document(), c.path), c.expected);
  }
  const struct {
    const char* path;
    bool expected;
  } booleans[] = {{"yes", true}, {"no", false}, {"yesText", true}, {"noText", false}};
  for (const auto& c : booleans) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JsonBool(Document(), c.path), c.expected);
  }
}

// Each case pairs a reader with a value it must refuse. The message must quote the path and must
// not say "not found", so wrong-kind errors stay distinct from missing ones. For example, "big" is
// one past the largest qint64, so JsonInt refuses it. "idText" is text, so JsonBool refuses it
// even though JsonInt accepts it.
TEST(JsonPathTest, WrongTypeNamesThePath) {
  using Reader = std::function<void(const QString&)>;
  const Reader str = [](const QString& p) { JsonStr(Document(), p); };
  const Reader integer = [](const QString& p) { JsonInt(Document(), p); };
  const Reader number = [](const QString& p) { JsonFloat(Document(), p); };
  const Reader boolean = [](const QString& p) { JsonBool(Document(), p); };
  const Reader array = [](const QString& p) { JsonArray(Document(), p); };
  const struct {
    const char* reader;
    // Holds a reference to one of the named reader lambdas above, which live until the end of the
    // test.
    const Reader& read;
    const char* path;
  } cases[] = {
      {"str", str, "buyer"},        {"str", str, "items"},     {"int", integer, "price"},
      {"int", integer, "name"},     {"int", integer, "mixed"}, {"int", integer, "empty"},
      {"int", integer, "nothing"},  {"int", integer, "yes"},   {"int", integer, "big"},
      {"int", integer, "buyer"},    {"float", number, "name"}, {"float", number, "mixed"},
      {"float", number, "nothing"}, {"float", number, "yes"},  {"float", number, "items"},
      {"bool", boolean, "id"},      {"bool", boolean, "name"}, {"bool", boolean, "nothing"},
      {"bool", boolean, "idText"},  {"array", array, "buyer"}, {"array", array, "nothing"},
      {"array", array, "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reader) + " " + c.path);
    const std::string message = ErrorOf([&] { c.read(c.path); });
    EXPECT_NE(message.find(std::string("'") + c.path + "'"), std::string::npos) << message;
    EXPECT_EQ(message.find("not found"), std::string::npos) << message;
  }
}

// JsonStrOr uses its fallback only when the path is absent. A present null reads as empty text,
// and with no fallback given an absent path also reads as empty. The last line checks that
// JsonArray returns every element.
TEST(JsonPathTest, OptionalTextFallsBackOnlyWhenMissing) {
  EXPECT_EQ(JsonStrOr(Document(), "name").toStdString(), JsonStr(Document(), "name").toStdString());
  EXPECT_EQ(JsonStrOr(Document(), "nothing", "x").toStdString(), "");  // a null is a value
  EXPECT_EQ(JsonStrOr(Document(), "absent", "x").toStdString(), "x");
  EXPECT_EQ(JsonStrOr(Document(), "absent").toStdString(), "");
  EXPECT_EQ(JsonArray(Document(), "items").size(), JsonValue(Document(), "items").size());
}

// Because ordered_json keeps members in insertion order, dump gives "z" before "a". UTF-8 text
// survives parsing and reading unchanged.
TEST(ParseJsonTest, KeepsMemberOrderAndUtf8) {
  const ordered_json document = ParseJson(u"{\"z\":1,\"a\":\"Ação\",\"m\":[true,null]}"_qs);
  EXPECT_EQ(document.dump(), "{\"z\":1,\"a\":\"Ação\",\"m\":[true,null]}");
  EXPECT_EQ(JsonStr(document, "a"), u"Ação"_qs);
}

// The bad texts include empty, whitespace-only, trailing text, single-quoted keys and an exponent
// past double range. Each must give a message that starts with "JSON inválido: ", has more after
// it, and does not carry the library's raw "[json.exception" text.
TEST(ParseJsonTest, InvalidTextRaisesAReadableError) {
  for (const char* text : {"", "   ", "{", R"({"a":})", "tru", "[1,]", "{'a':1}", R"({"a":1} x)",
                           R"({"create_time": 1E21999311})"}) {
    SCOPED_TRACE(text);
    const std::string message = ErrorOf([&] { ParseJson(text); });
    EXPECT_EQ(message.rfind("JSON inválido: ", 0), 0u) << message;
    EXPECT_EQ(message.find("[json.exception"), std::string::npos) << message;
    EXPECT_GT(message.size(), std::string("JSON inválido: ").size());
  }
}

// A reply nested 50,000 levels deep used to overflow the stack; it is refused
// with a clear message, by both readers, however the nesting is spelled.
TEST(ParseJsonTest, DeepNestingIsRefusedBeforeReading) {
  // Builds depth openers, then "1", then depth closers; for example, nested(2, "[", "]") gives
  // "[[1]]".
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  const std::string refused = "JSON recusado: aninhamento acima de 64 níveis.";
  // The last text has 50,000 unclosed brackets and is malformed anyway. Because it still gets the
  // nesting message rather than a syntax error, the depth check must run before the parser.
  for (const std::string& text :
       {nested(50000, "[", "]"), nested(50000, "{\"a\":", "}"),
        nested(50000, "{\"detail\":[", "]}"), nested(kProfundidadeMaximaJson + 1, "[", "]"),
        std::string(50000, '[')}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(ErrorOf([&] { ParseJson(QString::fromStdString(text)); }), refused);
    // ParseJsonOuDescartado reports refusal by returning a discarded value instead of throwing.
    EXPECT_TRUE(ParseJsonOuDescartado(text).is_discarded());
  }
  // At the limit, and with brackets inside texts (escaped quotes included), it reads.
  const std::string atLimit = nested(kProfundidadeMaximaJson, "[", "]");
  EXPECT_EQ(ParseJson(QString::fromStdString(atLimit)).dump(), atLimit);
  // The brackets sit inside a string after an escaped quote. If the depth check took that quote as
  // the end of the string, the 100 braces after it would count as nesting.
  const std::string inTexts = "{\"a\":\"" + std::string(100, '[') + "\\\"" +
                              std::string(100, '{') + "\"}";
  EXPECT_EQ(ParseJson(QString::fromStdString(inTexts)).dump(), inTexts);
  EXPECT_EQ(ParseJsonOuDescartado(inTexts).dump(), inTexts);
  // A merely truncated document is discarded as well, not only an over-deep one.
  EXPECT_TRUE(ParseJsonOuDescartado("{\"a\":").is_discarded());
}

TEST(JsonPathTest, TextsPastTheLimitAreRefused) {
  // Each "ã" takes two UTF-8 bytes, yet a string of exactly kTamanhoMaximoTextoJson of them is
  // accepted. So the limit is measured on the decoded text, not on the bytes.
  const QString longest(kTamanhoMaximoTextoJson, u'ã');
  ordered_json document = {{"ok", longest.toStdString()},
                           {"name", std::string(10 * 1024 * 1024, 'x')}};
  EXPECT_EQ(JsonStr(document, "ok"), longest);
  EXPECT_EQ(ErrorOf([&] { JsonStr(document, "name"); }),
            "Value 'name' is longer than 65536 characters");
}

}  // namespace
}  // namespace norvik
