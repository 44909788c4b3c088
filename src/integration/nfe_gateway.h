#pragma once
// What the Shopee and TikTok Shop invoice uploads share.

#include <QString>

#include "integration/gateway/marketplace_gateway.h"

namespace norvik {

// The marketplace's refusal as logged: the invoice-status refusal of a
// profile that sends no invoices becomes a hint.
QString TextoRecusaNFe(const QString& texto);
// The text log and the local-log error of a refused upload.
void LogRecusaNFe(TIntegracao& e, const QString& pedido, const QString& texto);
// Their upload settings but the upload itself: the passing over of cancelled orders, the no-invoice
// texts, "NFe Enviada".
TMarketplaceGateway::TEnvioNFeGateway EnvioNFeShopeeTiktok();
// The upload reply's JSON object when it came with a 2xx, after its text log
// line; any other reply is logged as the order's error and gives nothing.
std::optional<ordered_json> LerRespostaNFe(TIntegracao& e, const QString& pedido,
                                           const THttpResp& resp);

}  // namespace norvik
