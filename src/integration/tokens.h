#pragma once
// What the token requests share: the request to the token service and the
// texts of a failed token request.

#include <QString>

#include "config/http_client.h"

namespace norvik {

extern const QString kFalhaConectar;  // "Falha ao conectar com o servidor."
extern const QString kFalhaToken;     // "Falha ao gerar token de acesso."

// A request to the token service. It has always been sent the unhyphenated
// "ContentType"; the form post adds the standard "Content-Type" (SetForm),
// the only one the service reads.
HttpRequest TokenRequest(const QString& method, const QString& url);

}  // namespace norvik
