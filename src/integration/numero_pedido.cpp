/*
 * Reads an order number from a marketplace JSON document and builds the text for a refused order.
 * The raw value's presence and type are checked before conversion; the trimmed text is then
 * checked for emptiness, length and Windows-1252 round-trip, and Erro is raised at the first check
 * that fails.
 */
#include "integration/numero_pedido.h"

#include "common/error.h"
#include "common/text.h"

namespace norvik {

QString LerNumeroPedido(const ordered_json& doc, const QString& path) {
  const ordered_json* valor = JsonFind(doc, path);
  if (!valor || valor->is_null()) throw Erro("Pedido sem número (\"" + path + "\").");
  if (!valor->is_string() && !valor->is_number_integer())
    throw Erro("Número de pedido inválido (\"" + path +
               "\"): " + QString::fromStdString(valor->dump()));
  // A string made only of spaces passes the type check and is refused once trimmed, as empty.
  const QString numero = JsonStr(doc, path).trimmed();
  if (numero.isEmpty()) throw Erro("Pedido sem número (\"" + path + "\").");
  if (numero.size() > kTamanhoNumeroPedido)
    throw Erro("Número de pedido com mais de " + QString::number(kTamanhoNumeroPedido) +
               " caracteres: " + numero);
  if (ReduzirWin1252(numero) != numero)
    throw Erro("Número de pedido com caracteres que o ERP não guarda: " + numero);
  return numero;
}

QString PedidoRecusado(const QString& motivo, const ordered_json& doc) {
  return motivo + " Pedido recusado: " + QString::fromStdString(doc.dump());
}

}  // namespace norvik
