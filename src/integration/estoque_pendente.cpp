// Placeholder of the unified-stock pass until stock publishing is merged.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::AtualizarEstoqueGrupo(const QStringList&, const QString&) {}

}  // namespace norvik
