#include "config/deploy_settings.h"

#include <QMutex>
#include <memory>
#include <optional>

#include "platform/app_dir.h"
#include "platform/ini_file.h"

namespace norvik {
namespace {
QMutex gMutex;
std::unique_ptr<DeploySettings> gSettings;
std::optional<IniFile> gIni;

// Firebird passwords by "CHAVE" number: the installed ERP databases use them.
const char* const kSenhasPadrao[] = {"pelicanux", "tobrax51", "TobRax51", "toBraX51",
                                     "toB51Rax",  "Tob51raX", "tob51rax", "tob77rax"};

quint16 Key(const DeploySettings& s, const char* name, quint16 fallback) {
  bool ok = false;
  const uint v = s.Value("DESCRAMBLER", name).toUInt(&ok);
  return ok && v <= 0xFFFF ? static_cast<quint16>(v) : fallback;
}
}  // namespace

DeploySettings::DeploySettings(const QString& path) : path_(path) {}

const DeploySettings& DeploySettings::Get() {
  QMutexLocker lock(&gMutex);
  if (!gSettings) {
    const QString path = AppPath(QStringLiteral("NorvikMonitor.ini"));
    gSettings.reset(new DeploySettings(path));
    gIni = IniFile::Load(path);
  }
  return *gSettings;
}

void DeploySettings::Reload() {
  QMutexLocker lock(&gMutex);
  gSettings.reset();
  gIni.reset();
}

QString DeploySettings::Value(const QString& section, const QString& key,
                              const QString& fallback) const {
  QMutexLocker lock(&gMutex);
  return gIni ? gIni->Value(section, key, fallback) : fallback;
}

QString DeploySettings::SenhaChave(int chave) const {
  if (chave < 1 || chave > 8) return {};
  return Value("SENHAS", QStringLiteral("CHAVE%1").arg(chave), kSenhasPadrao[chave - 1]);
}

quint16 DeploySettings::ChaveInicio() const {
  return Key(*this, "INICIO", 1741);
}
quint16 DeploySettings::ChaveMultiplicador() const {
  return Key(*this, "MULTIPLICADOR", 22367);
}
quint16 DeploySettings::ChaveSoma() const {
  return Key(*this, "SOMA", 40129);
}

}  // namespace norvik
