// Mercado Livre labels.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::DownloadEtiquetaML(const QString&, const QString&, TDataSet&) {}

}  // namespace norvik
