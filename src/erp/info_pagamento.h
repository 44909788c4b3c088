#pragma once
// The payments of a staged order (E_PEDIDOS_INFO_PAGAMENTO), written anew
// each time a detail is read; inside the caller's transaction.

#include <QString>
#include <vector>

#include "erp/comandos_erp.h"

namespace norvik {

struct TInfoPagamento {
  QString Metodo;
  QString Documento;  // the payment processor's registry number
  QString Bandeira;
  QString Transacao;
};

// Replaces the order's payments with the given ones (none leaves it without).
void GravarInfoPagamento(TComandosErp& c, int idPedido,
                         const std::vector<TInfoPagamento>& pagamentos);

}  // namespace norvik
