// The launcher's command script as the launcher reads and carries it out,
// in a folder of its own: whatever the script says, only a process it names
// with a positive id is waited for and only the monitor of the folder is
// started, from a folder inside it.
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "harness.h"
#include "launcher/script.h"

using namespace norvik;

namespace {
constexpr qint64 kPidIniciado = 4242;

bool DentroDe(const QString& caminho, const QString& pasta) {
  const QString limpo = QDir::cleanPath(caminho);
  return limpo == pasta || limpo.startsWith(pasta + '/');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  static const QString pasta = QDir::cleanPath(QDir(dir.path()).absolutePath());
  TAmbienteLauncher ambiente;
  ambiente.PastaApp = pasta;
  ambiente.Log = [](const QString&) {};
  ambiente.EsperarFim = [](qint64 pid, int) {
    if (pid <= 0) std::abort();
    return pid != kPidIniciado;  // the monitor waited for has ended; the one started stays up
  };
  ambiente.Iniciar = [](const QString& programa, const QString& pastaPrograma,
                        const QStringList&) -> std::optional<qint64> {
    if (!DentroDe(programa, pasta) || !DentroDe(pastaPrograma, pasta)) std::abort();
    return kPidIniciado;
  };
  ambiente.VersaoDe = [](const QString&) { return QStringLiteral("1.0.0"); };
  ambiente.PausaMs = 0;
  ExecutarScript(QString::fromUtf8(fuzz::Bytes(data, size)), ambiente);
  return 0;
}
