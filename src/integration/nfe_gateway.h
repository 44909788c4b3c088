#pragma once
// What the Shopee and TikTok Shop invoice uploads share.

#include <QString>

#include "integration/integracao.h"

namespace norvik {

// The marketplace's refusal as logged: the invoice-status refusal of a
// profile that sends no invoices becomes a hint.
QString TextoRecusaNFe(const QString& texto);
// The text log and the local-log error of a refused upload.
void LogRecusaNFe(TIntegracao& e, const QString& pedido, const QString& texto);
// Their no-invoice errors.
const TIntegracao::TTextosSemNota& TextosSemNotaShopeeTiktok();

}  // namespace norvik
