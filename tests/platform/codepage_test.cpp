/*
 * Checks the Windows-1252 conversion both ways: characters the code page holds map to one byte
 * each and round trip, others become one question mark, and all 256 byte values survive decode
 * then encode.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace norvik;

TEST(Codepage, Win1252RoundTripsItsOwnCharacters) {
  const QString text = QString::fromUtf8("João Ção € “aspas” – Š ü");
  const QByteArray bytes = ToWin1252(text);
  EXPECT_EQ(bytes.size(), text.size());
  EXPECT_EQ(static_cast<unsigned char>(bytes[text.indexOf(QChar(0x20AC))]), 0x80);
  EXPECT_EQ(FromWin1252(bytes), text);
}

TEST(Codepage, CharactersOutsideWin1252BecomeOneQuestionMark) {
  EXPECT_EQ(ToWin1252(QString::fromUtf8("Ana 😀 Ω")), QByteArray("Ana ? ?"));
}

TEST(Codepage, EveryByteStringSurvivesARoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  EXPECT_EQ(ToWin1252(FromWin1252(all)), all);
}
