/*
 * Checks Scramble and Descramble under fixed ScrambleKeys: round trips, one traced step of the key
 * register, and which bytes are processed at all.
 */
#include <gtest/gtest.h>

#include "config/descrambler.h"

using namespace norvik;

namespace {
constexpr ScrambleKeys kKeys{1741, 22367, 40129};
}

TEST(Descrambler, RoundTripsPathsWhoseScrambledFormHoldsAnyByte) {
  const QByteArray paths[] = {"C:\\dados\\erp.fdb", "dbhost/3051:C:\\ZIVAZIVU\\DADOS.FDB", "",
                              "/srv/\xe7\xe3o.fdb"};
  for (const QByteArray& path : paths) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(Descramble(Scramble(path, kKeys), kKeys), path);
  }
  // Some path's scrambled form contains a NUL byte: it must survive too.
  bool sawNul = false;
  // Searches the first 400 generated paths for one whose scrambled form holds a NUL, so that
  // truncation at NUL would show. sawNul proves such a path was actually met.
  for (int i = 0; i < 400 && !sawNul; ++i) {
    const QByteArray path = "C:\\base" + QByteArray::number(i) + ".fdb";
    const QByteArray scrambled = Scramble(path, kKeys);
    if (scrambled.contains('\0')) {
      sawNul = true;
      EXPECT_EQ(Descramble(scrambled, kKeys), path);
    }
  }
  EXPECT_TRUE(sawNul);
}

// Worked step: 0x41 XOR 0x12 gives 0x53. The key then becomes (0x41 + 0x1234) * 3 + 5 = 0x3764 in
// 16 bits, so the second byte is 0x42 XOR 0x37 = 0x75.
TEST(Descrambler, FollowsTheKeyRegister) {
  // First byte: b XOR high byte of the start key; the key then advances.
  const QByteArray out = Descramble(QByteArray("\x41\x42", 2), {0x1234, 3, 5});
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(static_cast<quint8>(out[0]), 0x41 ^ 0x12);
  const quint16 k = static_cast<quint16>((0x41 + 0x1234) * 3 + 5);
  EXPECT_EQ(static_cast<quint8>(out[1]), 0x42 ^ (k >> 8));
}

// Only length modulo 256 bytes come out: 256 gives 0, 300 gives 44, and 255 gives 255.
TEST(Descrambler, ProcessesOnlyLengthModulo256Bytes) {
  EXPECT_EQ(Descramble(QByteArray(256, 'a'), kKeys).size(), 0);
  EXPECT_EQ(Descramble(QByteArray(300, 'a'), kKeys).size(), 44);
  EXPECT_EQ(Descramble(QByteArray(255, 'a'), kKeys).size(), 255);
}
