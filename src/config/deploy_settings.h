#pragma once
// "NorvikMonitor.ini" beside the executable: what deployment decides (hosts,
// API bases, CA bundle) and the passwords and keys kept out of the code.
// Every key is optional; a missing key gives the built-in default.

#include <QString>

namespace norvik {

class DeploySettings {
 public:
  // The file beside the executable, read at the first call.
  static const DeploySettings& Get();
  // Reads the file again (after it changed, or after the folder changed).
  static void Reload();

  QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;

  // Firebird password chosen by a "CHAVE" number; empty for an unknown one.
  QString SenhaChave(int chave) const;

  // Keys of the database path descrambler.
  quint16 ChaveInicio() const;
  quint16 ChaveMultiplicador() const;
  quint16 ChaveSoma() const;

 private:
  explicit DeploySettings(const QString& path);
  QString path_;
};

}  // namespace norvik
