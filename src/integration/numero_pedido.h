#pragma once
// The order number of a marketplace document, as the staging table keys it.

#include <QString>

#include "common/json_path.h"

namespace norvik {

// NUM_PEDIDO_PE holds at most this many characters.
constexpr int kTamanhoNumeroPedido = 50;

// The order number at path of doc, trimmed. Raises Erro naming the reason
// when it is missing, null or empty, neither text nor an integer, longer than
// the column, or not kept unchanged by the ERP's Windows-1252 text (two such
// numbers could reduce to one and the second order be lost).
QString LerNumeroPedido(const ordered_json& doc, const QString& path);

// The error text of an order refused for motivo, with the whole document.
QString PedidoRecusado(const QString& motivo, const ordered_json& doc);

}  // namespace norvik
