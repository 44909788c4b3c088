#pragma once
// "NorvikMonitor.ini" beside the executable: what deployment decides (hosts,
// API bases, CA bundle) and the passwords and keys kept out of the code.
// Every key is optional; a missing key gives the built-in default.

#include <QByteArray>
#include <QString>
#include <memory>

namespace norvik {

class DeploySettings {
 public:
  // The settings in force: those of the innermost live DeploySettingsScope,
  // otherwise the file beside the executable, read at the first call.
  static DeploySettings Get();

  // [GATEWAY] HOST is given as host[:port]; a value written as a URL
  // ("https://host:port/") reads as its host and port, and a value that
  // can't be a host (another scheme, a path, blanks) reads as empty: see
  // ProblemaHostGateway.
  QString Value(const QString& section, const QString& key, const QString& fallback = {}) const;

  // Why [GATEWAY] HOST can't be used, naming the file, the key and the value;
  // empty when it can (or is not given).
  QString ProblemaHostGateway() const;

  // Differs between any two settings that were in force one after the other:
  // what is derived from the settings (the trusted authorities) is kept by it.
  quint64 Serial() const;

  // Firebird password chosen by a "CHAVE" number; empty for an unknown one.
  QString SenhaChave(int chave) const;

  // Keys of the database path descrambler.
  quint16 ChaveInicio() const;
  quint16 ChaveMultiplicador() const;
  quint16 ChaveSoma() const;

  struct Data;

 private:
  explicit DeploySettings(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
  std::shared_ptr<const Data> data_;
};

// Settings in force while the scope lives, in place of those in force before
// (each test brings its own). Scopes nest; when one ends, what was in force
// before it comes back.
class DeploySettingsScope {
 public:
  // Reads "NorvikMonitor.ini" beside the executable now.
  DeploySettingsScope();
  // Takes the settings from the text of an INI file.
  explicit DeploySettingsScope(const QByteArray& ini);
  ~DeploySettingsScope();
  DeploySettingsScope(const DeploySettingsScope&) = delete;
  DeploySettingsScope& operator=(const DeploySettingsScope&) = delete;

  // Puts the settings of this text in force in place of the scope's own.
  void Set(const QByteArray& ini);

 private:
  std::shared_ptr<const DeploySettings::Data> previous_;
};

}  // namespace norvik
