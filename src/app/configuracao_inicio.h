#pragma once
// The deployment settings checked once at start ("NorvikMonitor.ini"), so
// that a wrong value is reported at start, naming its section, key and
// file, instead of failing every call of every pass.

#include <QString>
#include <QStringList>

namespace norvik {

// One text per wrong setting: the gateway host, the HTTP limits, the extra
// authorities file, the log retention. Empty when every setting can be used.
QStringList ProblemasConfiguracao();

// [LOG] RETENCAO_DIAS: days the log store keeps its entries; the store's
// default when missing or wrong (a wrong value is one of the problems above).
int RetencaoLogDias();

}  // namespace norvik
