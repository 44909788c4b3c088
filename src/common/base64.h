#pragma once
// Base64 encoding of texts and bytes for request bodies and headers.

#include <QByteArray>
#include <QString>

namespace norvik {

// Standard Base64 (with "=" padding, no line breaks) of the text's UTF-8 bytes.
QString EncodeBase64(const QString& text);

// Standard Base64 (with "=" padding, no line breaks) of bytes.
QString EncodeBase64(const QByteArray& bytes);

// A literal's bytes, taken as UTF-8 text (settles the choice between the two above).
inline QString EncodeBase64(const char* text) {
  return EncodeBase64(QByteArray(text));
}

}  // namespace norvik
