/*
 * Rewrites a staged order's payment rows through the caller's TComandosErp: it deletes every row
 * of the order, then inserts one row per payment.
 */
#include "erp/info_pagamento.h"

namespace norvik {

void GravarInfoPagamento(TComandosErp& c, int idPedido,
                         const std::vector<TInfoPagamento>& pagamentos) {
  c.Exec("DELETE FROM E_PEDIDOS_INFO_PAGAMENTO WHERE ID_E_PEDIDOS_IP = :ID", {{":ID", idPedido}});
  // Each row's ID_IP is drawn from the generator inside the INSERT itself.
  for (const TInfoPagamento& pg : pagamentos)
    c.Exec(
        "INSERT INTO E_PEDIDOS_INFO_PAGAMENTO (ID_IP, ID_E_PEDIDOS_IP, METODO_PAGAMENTO_IP, "
        "DOCUMENTO_PROCESSADOR_IP, BANDEIRA_CARTAO_IP, ID_TRANSACAO_IP) VALUES "
        "(gen_id(GEN_E_PEDIDOS_INFO_PAGAMENTO_ID, 1), :ID, :METODO, :DOC, :BANDEIRA, :TRANSACAO)",
        {{":ID", idPedido},
         {":METODO", pg.Metodo},
         {":DOC", pg.Documento},
         {":BANDEIRA", pg.Bandeira},
         {":TRANSACAO", pg.Transacao}});
}

}  // namespace norvik
