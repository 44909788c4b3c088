/*
 * Checks the text helpers DigitsOnly, StripAccents, StripJsonEscapes, EscapeJson, QuotedList,
 * ReduzirWin1252 and IdNaUrl, plus EncodeBase64. Most go through one table runner that feeds UTF-8
 * input and compares UTF-8 output. EscapeJson is also checked by parsing its result back with
 * nlohmann::json.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <nlohmann/json.hpp>
#include <string>

#include "common/base64.h"

namespace norvik {
namespace {

struct TextCase {
  const char* input;
  const char* expected;
};

using TextFunction = QString (*)(const QString&);

// The input is decoded from UTF-8 into a QString, and the result is compared after toStdString
// converts it back to UTF-8.
void ExpectTable(TextFunction function, std::initializer_list<TextCase> cases) {
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(function(QString::fromUtf8(c.input)).toStdString(), c.expected);
  }
}

// The result is text, not a number, so leading zeros survive: "0a0b7" gives "007".
TEST(DigitsOnlyTest, KeepsAsciiDigitsInOrder) {
  ExpectTable(DigitsOnly, {
                              {"", ""},
                              {"(11) 98765-4321", "11987654321"},
                              {"CPF 123.456.789-09", "12345678909"},
                              {"sem numeros", ""},
                              {"0a0b7", "007"},
                              // Digits of other scripts are not 0 to 9.
                              {"٣4５6", "46"},
                          });
}

// Besides accents, "º" and "ª" become "o" and "a", "§" becomes "Par.", and the acute accent sign
// "´" is dropped entirely.
TEST(StripAccentsTest, ReplacesTheListedCharactersOnly) {
  ExpectTable(StripAccents, {
                                {"áÁâÂãÃàÀ", "aAaAaAaA"},
                                {"éÉêÊíÍ", "eEeEiI"},
                                {"óÓõÕôÔúÚüÜ", "oOoOoOuUuU"},
                                {"Açúcar e AÇÃO", "Acucar e ACAO"},
                                {"Nº 5, 1ª via", "No 5, 1a via"},
                                {"Art. 5 § 2º", "Art. 5 Par. 2o"},
                                {"d´água", "dagua"},
                                // Accented letters outside the list stay.
                                {"èÈëïñÑøÅ", "èÈëïñÑøÅ"},
                                {"plain 123 😀", "plain 123 😀"},
                            });
}

TEST(StripJsonEscapesTest, RemovesEscapePairsThenBlanksLoneBackslashes) {
  ExpectTable(StripJsonEscapes, {
                                    {"", ""},
                                    {"sem escapes / nada", "sem escapes / nada"},
                                    {R"(diz \"oi\")", "diz oi"},
                                    {R"(C:\\pasta\\x)", "C:pastax"},
                                    // The escaped character goes with its backslash.
                                    {R"(https:\/\/loja)", "https:loja"},
                                    {R"(a\bb\fc\nd\re\tf)", "abcdef"},
                                    {R"(caf\u00e9)", "caf00e9"},
                                    {R"(a\xb)", "a xb"},
                                    {R"(fim\)", "fim "},
                                    // Backslash pairs go before \n, so "\\n" leaves "n".
                                    {R"(\\n)", "n"},
                                    // \" goes before \\, so "\\"" leaves one backslash.
                                    {R"(\\")", " "},
                                });
}

// Only the quote, the backslash and the five control characters with short forms are escaped; "/"
// and non-ASCII text pass through.
TEST(EscapeJsonTest, EscapesQuotesBackslashesAndControlCharacters) {
  ExpectTable(EscapeJson, {
                              {"", ""},
                              {"plain / text é", "plain / text é"},
                              {R"(a"b)", R"(a\"b)"},
                              {R"(C:\dir\)", R"(C:\\dir\\)"},
                              {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
                              {R"(\")", R"(\\\")"},
                          });
}

TEST(EscapeJsonTest, ResultReadsBackAsTheSameJsonString) {
  for (const char* text : {"linha 1\r\nlinha 2", R"(aspas "duplas" e \barra\)", "tab\tfim\b\f",
                           R"(\u0041 não é escape)", "Pão de Açúcar"}) {
    SCOPED_TRACE(text);
    const QString original = QString::fromUtf8(text);
    const auto parsed = nlohmann::json::parse(("\"" + EscapeJson(original) + "\"").toStdString());
    EXPECT_EQ(parsed.get<std::string>(), text);
  }
}

// Each item is wrapped in single quotes, with any inner single quote doubled, and items are joined
// by commas with no spaces. An empty list gives an empty string, and an empty item gives ''.
TEST(QuotedListTest, QuotesEachItemAndDoublesInnerQuotes) {
  const struct {
    QStringList items;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{"SP"}, "'SP'"},
      {{"A1", "B2", "C3"}, "'A1','B2','C3'"},
      {{"O'Hara", "", "it''s"}, "'O''Hara','','it''''s'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(QuotedList(c.items).toStdString(), c.expected);
  }
}

// The QString is encoded as its UTF-8 bytes: "ação" has 4 characters but 6 bytes, hence 8 output
// characters. The QByteArray overload encodes raw bytes, NUL included.
TEST(EncodeBase64Test, EncodesUtf8BytesWithPaddingAndNoLineBreaks) {
  ExpectTable(EncodeBase64, {
                                {"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"user:senha", "dXNlcjpzZW5oYQ=="},
                                {"ação", "YcOnw6Nv"},
                            });
  const QString longText(100, u'x');  // past the 76 columns some encoders wrap at
  EXPECT_FALSE(EncodeBase64(longText).contains(u'\n'));
  EXPECT_EQ(EncodeBase64(QByteArray("\x00\xff\x10", 3)).toStdString(), "AP8Q");
}

// Each character Windows-1252 cannot hold becomes one "?". The emoji is two UTF-16 units in a
// QString but still yields a single "?", so replacement works per code point.
TEST(ReduzirWin1252Test, KeepsWhatTheCodePageHoldsAndMarksTheRest) {
  ExpectTable(ReduzirWin1252,
              {
                  {"Ação €‚ƒ„…†‡ˆ‰Š‹ŒŽ''\"\"•–—˜™š›œžŸ ÿ", "Ação €‚ƒ„…†‡ˆ‰Š‹ŒŽ''\"\"•–—˜™š›œžŸ ÿ"},
                  // the five code points Windows-1252 leaves undefined
                  {"a\u0081b\u008dc\u008fd\u0090e\u009d", "a?b?c?d?e?"},
                  {"\u0080\u009f", "??"},  // C1 controls it has no byte for
                  {"Maria 😀 ✓", "Maria ? ?"},
              });
}

// Everything except letters, digits and "-._~" is percent-encoded from its UTF-8 bytes, so "ç"
// becomes two escapes.
TEST(IdNaUrlTest, EncodesAllButUnreservedCharacters) {
  ExpectTable(IdNaUrl, {
                           {"2000001234", "2000001234"},
                           {"a-b.c_d~e", "a-b.c_d~e"},
                           {"X#y", "X%23y"},
                           {"A B/1?x=1&y", "A%20B%2F1%3Fx%3D1%26y"},
                           {"ç", "%C3%A7"},
                       });
}

}  // namespace
}  // namespace norvik
