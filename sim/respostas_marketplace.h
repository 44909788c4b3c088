// The reply envelopes of the marketplaces' fulfilment operations, as the gateway and Mercado
// Livre wrap them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "request.h"

namespace norvik::sim {

// Shopee through the gateway: {"error", "message", "request_id"[, "response"]}; an empty
// message is success.
Response RespostaShopee(const std::string& message,
                        const nlohmann::ordered_json& response = nullptr);
// TikTok Shop: {"code": 0, "message": "Success", "data": {..., "errors": [...]}}; a non-empty
// erro fills "errors".
Response RespostaTiktok(const std::string& erro, const nlohmann::ordered_json& data);
// TikTok Shop refusing the request itself: "message" is the reason, no "data".
Response RecusaTiktok(const std::string& message);
// Shein: {"code", "msg"[, "info"]} with the HTTP status; "OK" is success.
Response RespostaShein(int status, const std::string& msg,
                       const nlohmann::ordered_json& info = nullptr);
// Mercado Livre's error document.
Response RespostaMlErro(int status, const std::string& message);

}  // namespace norvik::sim
