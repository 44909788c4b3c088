#pragma once
// [BD] LIMITE_BLOQUEIO of NorvikMonitor.ini: the seconds a statement of the
// monitor waits for a row another connection holds (an ERP user editing the
// customer or the reservation an order needs) before it is cancelled and the
// order is left for the next pass.

#include <QString>

namespace norvik {

inline constexpr int kLimiteBloqueioPadrao = 30;

// The limit in force: the setting, or the default when it is missing or
// can't be used.
int LimiteBloqueioSegundos();

// Why the setting can't be used, naming the file, the key and the value;
// empty when it can (or is not given).
QString ProblemaLimiteBloqueio();

}  // namespace norvik
