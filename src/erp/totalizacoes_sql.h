#pragma once
// The per-profile totals of pending work: one row per active profile.

#include <QDate>

#include "erp/tsql.h"

namespace norvik {

// hoje: the day the one-month horizon is counted back from.
tSQL MontarSQLTotalizacoes(const QDate& hoje = QDate::currentDate());

}  // namespace norvik
