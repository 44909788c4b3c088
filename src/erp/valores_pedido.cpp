/*
 * Checks an order's values before anything is written, stopping at the first bad one. The order of
 * checks is: an empty item list, then discount and freight, then each item in turn.
 */
#include "erp/valores_pedido.h"

#include <cmath>

#include "common/error.h"

namespace norvik {

namespace {

QString Numero(double v) { return QString::number(v, 'g', 17); }

void ValidarValor(const QString& campo, double v) {
  if (!std::isfinite(v) || v < 0 || v > kValorMaximo)
    throw Erro("Valor impossível no pedido: " + campo + " = " + Numero(v) +
               " (deve ser um valor de 0 a 9999999999999.99).");
}

}  // namespace

void ValidarValoresPedido(const TCabecalhoPedidoVenda& pCabecalho,
                          const std::vector<TItemPedidoVenda>& pItens) {
  if (pItens.empty())
    throw Erro(QStringLiteral(
        "Pedido sem itens: nenhum pedido de venda é gravado sem linhas."));
  ValidarValor(QStringLiteral("desconto"), pCabecalho.VrDescto);
  ValidarValor(QStringLiteral("frete"), pCabecalho.VrFrete);
  for (const TItemPedidoVenda& item : pItens) {
    const QString nome = " do item " + (item.Sku.isEmpty() ? item.CodVariacao : item.Sku);
    const double q = item.Qtde;
    // NaN and infinities fail isfinite before the whole-number test is reached; 2.5 fails because
    // it differs from its floor.
    if (!std::isfinite(q) || q != std::floor(q) || q < 1 || q > kQuantidadeMaxima)
      throw Erro("Valor impossível no pedido: quantidade" + nome + " = " + Numero(q) +
                 " (deve ser um número inteiro de 1 a 2147483647).");
    ValidarValor("preço" + nome, item.Preco);
    ValidarValor("preço bruto" + nome, item.PrecoBruto);
    ValidarValor("preço líquido" + nome, item.PrecoLiquido);
    // The line total is checked as well. For example, 1e9 units at 1e5 each pass separately, but
    // their product of 1e14 exceeds kValorMaximo.
    ValidarValor("valor líquido" + nome, item.PrecoLiquido * q);
  }
}

}  // namespace norvik
