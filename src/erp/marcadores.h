#pragma once
// The outcomes a staged order records in NUM_PEDVENDA_PE instead of a sales
// order number, and the audit text of a cancellation.

#include <QString>

namespace norvik {

// An item resolves to no stock item.
inline const QString kSkuInvalido = QStringLiteral("SKUINV");
// Cancelled on the marketplace: NUM_PEDVENDA_PE holds eight characters, so
// "CANCELADO" (the audit's text) is stored cut.
inline const QString kCancelado = QStringLiteral("CANCELADO");
inline const QString kCanceladoGravado = QStringLiteral("CANCELAD");

}  // namespace norvik
