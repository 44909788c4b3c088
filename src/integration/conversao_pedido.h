#pragma once
// One staged marketplace order becomes a sales order, exactly once: the
// conversion transaction (customer, duplicate check, sales order, stock and
// the outcome on the staged row) and what each way it can end leaves on the
// staged row. Every marketplace's conversion goes through here.

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "erp/pedido_venda.h"
#include "log/operacoes.h"

namespace norvik {

class TIntegracao;

enum class TResultadoConversao {
  Convertido,   // the sales order is written and the staged row points at it
  JaImportado,  // an earlier sales order holds the order; the row now points at it
  SkuInvalido,  // an item resolves to no stock item; the row is marked "SKUINV",
                // its staged line "SKU INVALIDO"
  Pendente,     // any other failure: rolled back, logged, left for the next run
};

struct TConversao {
  TResultadoConversao Resultado = TResultadoConversao::Pendente;
  TPedidoVendaGravado Gravado;  // Convertido only
};

// Converts the order of pCabecalho for the customer pCliente returns, after
// checking that no earlier sales order of the profile holds the same
// marketplace order. Logs each outcome under pOperacao; raises nothing but
// a failure to record "SKUINV" or the link of an already imported order.
TConversao ConverterPedidoMarketplace(TIntegracao& pEngine, TOperacaoLog pOperacao,
                                      const TCabecalhoPedidoVenda& pCabecalho,
                                      const std::vector<TItemPedidoVenda>& pItens,
                                      const TClientePedido& pCliente);

// Records a marker ("SKUINV", "CANCELAD" ...) or a sales order number on a
// still open staged row, in a transaction of its own; pCliente <= 0 keeps
// the row's customer.
void MarcarResultadoPedido(const QSqlDatabase& pConexao, int pIdEPedido, const QString& pResultado,
                           int pCliente = 0);

}  // namespace norvik
