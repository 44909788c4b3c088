/*
 * Builds the success and error envelopes of the marketplaces' fulfilment replies as JSON that
 * keeps keys in insertion order, adding a fresh RequestId where the envelope carries one.
 */
#include "respostas_marketplace.h"

namespace norvik::sim {

using nlohmann::ordered_json;

Response RespostaShopee(const std::string& message, const ordered_json& response) {
  // Every Shopee reply has HTTP 200; only a non-empty message marks an error, as "error_param".
  ordered_json body = {{"error", message.empty() ? "" : "error_param"},
                       {"message", message},
                       {"request_id", RequestId()}};
  if (!response.is_null()) body["response"] = response;
  return JsonResponse(200, body.dump());
}

Response RespostaTiktok(const std::string& erro, const ordered_json& data) {
  ordered_json body = {{"code", 0}, {"message", "Success"}, {"request_id", RequestId()}};
  ordered_json d = data.is_null() ? ordered_json::object() : data;
  // The top-level code stays 0 even when erro fills "errors", so a failure shows only inside data.
  d["errors"] = erro.empty() ? ordered_json::array()
                             : ordered_json::array({{{"code", 21011001}, {"message", erro}}});
  body["data"] = d;
  return JsonResponse(200, body.dump());
}

Response RecusaTiktok(const std::string& message) {
  return JsonResponse(
      200,
      ordered_json{{"code", 21001001}, {"message", message}, {"request_id", RequestId()}}.dump());
}

Response RespostaShein(int status, const std::string& msg, const ordered_json& info) {
  // Only a msg of exactly "OK" gets code "0", and both codes are strings.
  ordered_json body = {{"code", msg == "OK" ? "0" : "400"}, {"msg", msg}};
  if (!info.is_null()) body["info"] = info;
  return JsonResponse(status, body.dump());
}

Response RespostaMlErro(int status, const std::string& message) {
  return JsonResponse(status, ordered_json{{"message", message},
                                           {"error", status == 404 ? "not_found" : "bad_request"},
                                           {"status", status},
                                           {"cause", ordered_json::array()}}
                                  .dump());
}

}  // namespace norvik::sim
