/*
 * Tests the INI reader through its in-memory parser and its file loader. Section and key lookups
 * ignore case, values are trimmed and lose one pair of quotes, and an absent key falls back to the
 * given default. A file in UTF-8, with or without a byte-order mark, reads the same as one in
 * Windows-1252.
 */
#include <gtest/gtest.h>

#include "platform/ini_file.h"

using norvik::IniFile;

TEST(IniFile, ReadsValuesTheWayWindowsDoes) {
  // Mixes CRLF and bare LF line endings and repeats DATABASE; the expected value is the first one,
  // so an earlier key is kept over a later duplicate.
  const IniFile ini = IniFile::Parse(
      "; comment\r\n"
      "[BD-ZPX]\r\n"
      "DATABASE=C:\\dados\\erp.fdb\r\n"
      "  server =  dbhost  \r\n"
      "USER=\"SYSDBA\"\r\n"
      "EMPTY=\r\n"
      "DATABASE=second wins not\r\n"
      "NOTE=a;b\\n\r\n"
      "[bd-acesso]\n"
      "Port=3051\n");
  struct Case {
    const char *section, *key, *expected;
  } cases[] = {
      {"BD-ZPX", "DATABASE", "C:\\dados\\erp.fdb"},  // backslashes are plain characters
      {"bd-zpx", "Server", "dbhost"},                // names are case-insensitive, values trimmed
      {"BD-ZPX", "USER", "SYSDBA"},                  // a pair of quotes is removed
      {"BD-ZPX", "NOTE", "a;b\\n"},                  // no inline comments, no escapes
      {"BD-ACESSO", "PORT", "3051"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.Value(c.section, c.key, "default").toStdString(), c.expected);
  }
  EXPECT_TRUE(ini.HasKey("BD-ZPX", "EMPTY"));
  EXPECT_EQ(ini.Value("BD-ZPX", "EMPTY", "default"), "");  // present but empty is not missing
  EXPECT_FALSE(ini.HasKey("BD-ZPX", "MISSING"));
  EXPECT_EQ(ini.Value("BD-ZPX", "MISSING", "default"), "default");
}

TEST(IniFile, MissingFileGivesNothing) {
  // Load reports a missing file as an empty optional, not as an empty IniFile.
  EXPECT_FALSE(IniFile::Load("/nonexistent/ZivaziVU.ini").has_value());
}

TEST(IniFile, ReadsUtf8AndWindowsAnsiFiles) {
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"UTF-8", "[BD-ZPX]\r\nDATABASE=C:\\a\xC3\xA7\xC3\xA3o\\erp.fdb\r\n"},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF[BD-ZPX]\r\nDATABASE=C:\\a\xC3\xA7\xC3\xA3o\\erp.fdb\r\n"},
      {"Windows-1252", "[BD-ZPX]\r\nDATABASE=C:\\a\xE7\xE3o\\erp.fdb\r\n"},
  };
  // The three encodings of one path must all give the same string, so the parser has to tell them
  // apart by content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniFile::Parse(c.content).Value("BD-ZPX", "DATABASE"),
              QString::fromUtf8("C:\\a\xC3\xA7\xC3\xA3o\\erp.fdb"));
  }
}
