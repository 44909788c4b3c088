/*
 * Keeps the first three dotted numbers of a version and rebuilds them, ignoring any parts after
 * the third.
 */
#include "platform/file_version.h"

#include <QStringList>

namespace norvik {

QString FormatFileVersion(const QString& version) {
  const QStringList parts = version.split('.');
  if (parts.size() < 3) return {};
  QStringList out;
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    const uint n = parts[i].toUInt(&ok);
    if (!ok || n > 0xFFFF) return {};
    // Printed from the parsed value, so "1.02.7" gives "1.2.7".
    out << QString::number(n);
  }
  return out.join('.');
}

QString FileVersionText() {
  return FormatFileVersion(QStringLiteral(NORVIK_VERSION));
}

}  // namespace norvik
