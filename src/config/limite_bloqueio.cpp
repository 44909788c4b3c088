/*
 * Turns [BD] LIMITE_BLOQUEIO into a limit in seconds, reading the settings again on each call and
 * falling back to kLimiteBloqueioPadrao.
 */
#include "config/limite_bloqueio.h"

#include <utility>

#include "config/deploy_settings.h"

namespace norvik {

namespace {

QString Escrito() {
  return DeploySettings::Get()
      .Value(QStringLiteral("BD"), QStringLiteral("LIMITE_BLOQUEIO"))
      .trimmed();
}

std::pair<int, bool> Lido() {
  const QString valor = Escrito();
  // Blank counts as valid and gives the default.
  if (valor.isEmpty()) return {kLimiteBloqueioPadrao, true};
  bool ok = false;
  const int segundos = valor.toInt(&ok);
  // "0", "3601" or "abc" give the default and mark the text invalid.
  if (!ok || segundos < 1 || segundos > 3600) return {kLimiteBloqueioPadrao, false};
  return {segundos, true};
}

}  // namespace

int LimiteBloqueioSegundos() { return Lido().first; }

QString ProblemaLimiteBloqueio() {
  // Empty when the text is valid or blank.
  if (Lido().second) return {};
  return QStringLiteral("Valor inválido em [BD] LIMITE_BLOQUEIO de NorvikMonitor.ini: '%1' "
                        "(segundos, número inteiro de 1 a 3600); vale o padrão de %2 segundos.")
      .arg(Escrito())
      .arg(kLimiteBloqueioPadrao);
}

}  // namespace norvik
