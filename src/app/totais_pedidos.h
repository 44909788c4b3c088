#pragma once
// The main window's counts of pending work, read so that a failure is an
// error the window shows, never a row of zeros.

#include <QSqlDatabase>

#include "integration/integracao.h"

namespace norvik {

// The totals of one profile, or of every active profile for 0, on the ERP
// connection. Raises Erro when they can't be read: a closed connection, a
// failed statement, or a profile that is no longer active.
TTotaisPedidos LerTotaisPedidos(const QSqlDatabase& erp, int perfil);

}  // namespace norvik
