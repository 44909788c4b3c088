/*
 * Converts between UTF-16 text and Windows-1252 bytes. Bytes below 0x80 and from 0xA0 up carry
 * their own code point, and kHigh gives the characters of 0x80 to 0x9F in both directions.
 */
#include "platform/codepage.h"

namespace norvik {
namespace {
// Code points of bytes 0x80..0x9F; 0 marks the five bytes without a character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

QByteArray ToWin1252(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;  // one character outside the basic plane: one replacement
      out.append('?');
      continue;
    }
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.append(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    // A control code from 0x80 to 0x9F whose byte is undefined maps back to itself. For example,
    // U+0081 gives byte 0x81, which keeps the round trip from FromWin1252.
    if (c >= 0x80 && c <= 0x9F && kHigh[c - 0x80] == 0) mapped = static_cast<char>(c);
    // A linear search of the 32 entries, where c != 0 keeps the zero markers from matching. U+20AC
    // sits at index 0 and gives byte 0x80; a code point found nowhere stays '?'.
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == c && c != 0) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    out.append(mapped);
  }
  return out;
}

QString FromWin1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F) {
      const char16_t c = kHigh[b - 0x80];
      out.append(QChar(c ? c : b));  // undefined bytes keep their control code
    } else {
      out.append(QChar(b));
    }
  }
  return out;
}

}  // namespace norvik
