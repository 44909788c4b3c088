// The engine's marketplace operations, one dispatcher per operation that
// switches on the integrator. Each marketplace's members are added with the
// operation family they belong to; an integrator without one does nothing.
#include "integration/integracao.h"

namespace norvik {

void TIntegracao::GravarPedidosECommerce(TDataSet&) {}
void TIntegracao::DownloadEtiquetaML(const QString&, const QString&, TDataSet&) {}
void TIntegracao::ConsultaDadosNFeML(const QString&, const QString&, TDataSet&) {}
void TIntegracao::EnviarNFeECommerce(TDataSet&) {}
void TIntegracao::GerarRastreioECommerce(TDataSet&) {}
void TIntegracao::AtualizarRastreioECommerce(TDataSet&) {}
void TIntegracao::AgendarEnvioEcommerce(TDataSet&) {}
void TIntegracao::AtualizarDevolucoesECommerce(TDataSet&) {}

}  // namespace norvik
