/*
 * Keeps the deployment settings as an immutable shared snapshot. Get reads the file once into a
 * global pointer under a mutex, and each DeploySettings copy keeps its own snapshot alive, so a
 * later swap never changes what an earlier holder reads. DeploySettingsScope swaps another
 * snapshot in and puts the previous one back when it ends. Every snapshot gets a new serial, so
 * state derived from one can tell two snapshots apart even when their text is equal.
 */
#include "config/deploy_settings.h"

#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <optional>

#include "platform/app_dir.h"
#include "platform/ini_file.h"

namespace norvik {

struct DeploySettings::Data {
  std::optional<IniFile> ini;  // empty when the file can't be read
  // Taken from gNextSerial when the snapshot is built; it is never 0, since the counter starts at
  // 1.
  quint64 serial = 0;
};

namespace {
QMutex gMutex;
std::shared_ptr<const DeploySettings::Data> gCurrent;  // empty until the first Get()
std::atomic<quint64> gNextSerial{1};

// Firebird passwords by "CHAVE" number: the installed ERP databases use them.
const char* const kSenhasPadrao[] = {"pelicanux", "tobrax51", "TobRax51", "toBraX51",
                                     "toB51Rax",  "Tob51raX", "tob51rax", "tob77rax"};

std::shared_ptr<const DeploySettings::Data> Make(std::optional<IniFile> ini) {
  auto data = std::make_shared<DeploySettings::Data>();
  data->ini = std::move(ini);
  data->serial = gNextSerial++;
  return data;
}

std::shared_ptr<const DeploySettings::Data> FromFile() {
  return Make(IniFile::Load(AppPath(QStringLiteral("NorvikMonitor.ini"))));
}

// Puts data in force; returns what was in force.
std::shared_ptr<const DeploySettings::Data> Install(
    std::shared_ptr<const DeploySettings::Data> data) {
  QMutexLocker lock(&gMutex);
  // The swap hands the old pointer back through data, and that snapshot stays alive as long as any
  // DeploySettings or scope still holds it.
  std::swap(gCurrent, data);
  return data;
}

bool IsGatewayHost(const QString& section, const QString& key) {
  return section.compare(QLatin1String("GATEWAY"), Qt::CaseInsensitive) == 0 &&
         key.compare(QLatin1String("HOST"), Qt::CaseInsensitive) == 0;
}

struct HostGateway {
  QString host;      // host[:port]; empty when unusable
  QString problema;  // why it is unusable
};

// The gateway is called over https only: "https://" and a trailing "/" are
// dropped; anything else that is not host[:port] is refused.
HostGateway LerHostGateway(const QString& valor) {
  QString host = valor.trimmed();
  const QString https = QStringLiteral("https://");
  if (host.startsWith(https, Qt::CaseInsensitive)) host = host.mid(https.size());
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  static const QRegularExpression kHostPorta(
      QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$)"));
  if (host.isEmpty() || kHostPorta.match(host).hasMatch()) return {host, {}};
  QString motivo = QStringLiteral("informe só o nome ou endereço do servidor e, se preciso, a porta "
                                  "(ex.: gateway.exemplo.com.br ou 10.0.0.5:8443)");
  if (host.contains(QStringLiteral("://")))
    motivo = QStringLiteral("o gateway é chamado só por https; ") + motivo;
  return {{},
          QStringLiteral("Valor inválido em [GATEWAY] HOST de NorvikMonitor.ini: '%1': %2.")
              .arg(valor, motivo)};
}
}  // namespace

namespace {
quint16 Key(const DeploySettings& s, const char* name, quint16 fallback) {
  bool ok = false;
  const uint v = s.Value("DESCRAMBLER", name).toUInt(&ok);
  // A value that is not a number, or is above 65535, gives the built-in default instead of being
  // cut to 16 bits.
  return ok && v <= 0xFFFF ? static_cast<quint16>(v) : fallback;
}
}  // namespace

DeploySettings DeploySettings::Get() {
  QMutexLocker lock(&gMutex);
  // Only the first call with nothing installed reads the file; later calls share whatever pointer
  // is in force.
  if (!gCurrent) gCurrent = FromFile();
  return DeploySettings(gCurrent);
}

QString DeploySettings::Value(const QString& section, const QString& key,
                              const QString& fallback) const {
  if (!data_->ini || !data_->ini->HasKey(section, key)) return fallback;
  const QString valor = data_->ini->Value(section, key, fallback);
  return IsGatewayHost(section, key) ? LerHostGateway(valor).host : valor;
}

QString DeploySettings::ProblemaHostGateway() const {
  if (!data_->ini) return {};
  return LerHostGateway(data_->ini->Value(QStringLiteral("GATEWAY"), QStringLiteral("HOST")))
      .problema;
}

quint64 DeploySettings::Serial() const {
  return data_->serial;
}

QString DeploySettings::SenhaChave(int chave) const {
  // A number outside 1 to 8 gives empty, which callers treat as an invalid key; for a number in
  // range, [SENHAS] CHAVEn in the file wins over the built-in value.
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

DeploySettingsScope::DeploySettingsScope() : previous_(Install(FromFile())) {}

DeploySettingsScope::DeploySettingsScope(const QByteArray& ini)
    : previous_(Install(Make(IniFile::Parse(ini)))) {}

DeploySettingsScope::~DeploySettingsScope() {
  // Scopes have to end in the reverse order of their creation: if an outer scope ends first, a
  // later end of the inner one reinstates the outer one's settings.
  Install(previous_);
}

// previous_ is left untouched, so the destructor still restores what was in force before the scope
// began.
void DeploySettingsScope::Set(const QByteArray& ini) {
  Install(Make(IniFile::Parse(ini)));
}

}  // namespace norvik
