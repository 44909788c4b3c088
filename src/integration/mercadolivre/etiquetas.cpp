// Mercado Livre labels: the ZPL archive of a ready shipment.
#include "integration/integracao.h"

namespace norvik {

QByteArray TIntegracao::getEtiqZplML(const QString&, int& StatusReq) {
  StatusReq = 0;
  return {};
}

void TIntegracao::DownloadEtiquetaML(const QString&, const QString&, TDataSet&, int) {}

}  // namespace norvik
