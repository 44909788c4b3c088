/*
 * Parses INI bytes line by line into one hash keyed by the lower-cased section and key, joined
 * with a newline. Load reads a file and hands its bytes to Parse, and the lookups rebuild the same
 * slot from their arguments.
 */
#include "platform/ini_file.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

#include "platform/codepage.h"

namespace norvik {
namespace {
QString Slot(const QString& section, const QString& key) {
  return section.trimmed().toLower() + '\n' + key.trimmed().toLower();
}

// Files written on Windows are ANSI: valid UTF-8 is read as UTF-8, anything
// else as Windows-1252.
QString DecodeIniText(const QByteArray& content) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8.decode(content);
  // Any invalid UTF-8 sequence sets the decoder's error flag, and the whole content is then
  // decoded again as Windows-1252.
  return utf8.hasError() ? FromWin1252(content) : text;
}
}  // namespace

std::optional<IniFile> IniFile::Load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return Parse(file.readAll());
}

IniFile IniFile::Parse(const QByteArray& content) {
  IniFile ini;
  QString text = DecodeIniText(content);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  QString section;
  for (const QString& raw : text.split('\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      const qsizetype close = line.indexOf(']');
      // A header without ']' takes the rest of the line as its name, and text after ']' is
      // dropped; "[]" gives the empty section.
      section = close > 0 ? line.mid(1, close - 1) : line.mid(1);
      continue;
    }
    const qsizetype eq = line.indexOf('=');
    // A line with no '=', or one starting with '=', has no key and is skipped.
    if (eq <= 0) continue;
    QString value = line.mid(eq + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
      value = value.mid(1, value.size() - 2);
    const QString slot = Slot(section, line.left(eq));
    // For example, Key=a followed by KEY=b in the same section leaves a.
    if (!ini.values_.contains(slot)) ini.values_.insert(slot, value);
  }
  return ini;
}

bool IniFile::HasKey(const QString& section, const QString& key) const {
  return values_.contains(Slot(section, key));
}

QString IniFile::Value(const QString& section, const QString& key, const QString& fallback) const {
  const auto it = values_.constFind(Slot(section, key));
  return it == values_.constEnd() ? fallback : it.value();
}

}  // namespace norvik
