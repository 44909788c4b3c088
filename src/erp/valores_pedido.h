#pragma once
// What no order can have, checked before anything of it is written: whole,
// positive quantities that the stock code's integers hold; finite, non
// negative amounts that fit the ERP's NUMERIC(15,2) columns; at least one
// item. A marketplace that sends anything else (1e308 units, a price of
// "NaN") gets its order refused with the field named, and the order stays
// pending.

#include <vector>

#include "erp/pedido_venda.h"

namespace norvik {

inline constexpr double kQuantidadeMaxima = 2147483647.0;
inline constexpr double kValorMaximo = 9999999999999.99;  // NUMERIC(15,2)

// Raises Erro naming the field, the item and the value of the first value no
// order can have.
void ValidarValoresPedido(const TCabecalhoPedidoVenda& pCabecalho,
                          const std::vector<TItemPedidoVenda>& pItens);

}  // namespace norvik
