// Shopee labels: the batch after the tracking walk and the download.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::GerarEtiquetasShopee(TDataSet&, const TListaInfoRastreio&) {}
void TIntegracao::DownloadEtiquetaShopee(const QString&, int, const QString&, TDataSet&) {}

}  // namespace norvik
