#pragma once
// INI files read the way Windows reads them: section and key names are
// case-insensitive, the first occurrence wins, values are trimmed, a value
// wrapped in a pair of double quotes loses them, and backslashes are plain
// characters (C:\dados\erp.fdb stays as written). A file that is valid
// UTF-8 is read as UTF-8 (a leading byte-order mark is skipped); any other
// file is Windows-1252, the code page of files written on Windows.

#include <QHash>
#include <QString>
#include <optional>

namespace norvik {

class IniFile {
 public:
  // Empty when the file can't be read.
  static std::optional<IniFile> Load(const QString& path);
  static IniFile Parse(const QByteArray& content);

  bool HasKey(const QString& section, const QString& key) const;
  QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;

 private:
  QHash<QString, QString> values_;  // "section\nkey", lower case -> value
};

}  // namespace norvik
