/*
 * The text overload encodes the text's UTF-8 bytes. Base64 output is ASCII, so reading it as
 * Latin-1 is exact.
 */
#include "common/base64.h"

namespace norvik {

QString EncodeBase64(const QString& text) {
  return EncodeBase64(text.toUtf8());
}

QString EncodeBase64(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace norvik
