/*
 * Answers the gateway's return-detail POST for Shopee, TikTok Shop and Shein. Which member the
 * JSON body carries decides the marketplace, and the reply is wrapped in that marketplace's
 * envelope and sent as Latin-1 bytes. SetReturn and ListAlso store records per (marketplace, id)
 * under lock_. Handle takes the same lock before calling Find and Listed, which read the maps
 * without locking and so rely on that lock being held.
 */
#include "devolucoes.h"

#include "request.h"
#include "token_service.h"

namespace norvik::sim {
namespace {

using nlohmann::ordered_json;

// The gateway writes its POST replies in Windows-1252: the accented letters
// of Portuguese keep their one byte; a character outside Latin-1 becomes "?".
std::string Win1252(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and the next line keeps its payload bits. For
    // example "é" is C3 A9: length 2, code = 0xC3 & 0x1F = 0x03, then (0x03 << 6) | 0x29 = 0xE9,
    // written as the single byte E9. "€" (U+20AC) decodes above 0xFF and becomes "?", and so do
    // codes 0x80 to 0x9F.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out += code < 0x80 || (code >= 0xA0 && code <= 0xFF) ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

Response Json1252(int status, const ordered_json& body) {
  return JsonResponse(status, Win1252(body.dump()));
}

Response Shopee(int status, std::string_view error, std::string_view message,
                ordered_json response = nullptr) {
  // Error and message come first, then response only when one is given, then request_id last.
  ordered_json body{{"error", error}, {"message", message}};
  if (!response.is_null()) body["response"] = std::move(response);
  body["request_id"] = RequestId();
  return Json1252(status, body);
}

// TikTok Shop always answers HTTP 200 and carries the outcome in the numeric code, 0 on success;
// Shein's envelope below does the same with a text code.
Response Tiktok(int code, std::string_view message, ordered_json data = nullptr) {
  ordered_json body{{"code", code}, {"message", message}};
  if (!data.is_null()) body["data"] = std::move(data);
  body["request_id"] = RequestId();
  return Json1252(200, body);
}

Response Shein(std::string_view code, std::string_view msg, ordered_json info = nullptr) {
  ordered_json body{{"code", code}, {"msg", msg}};
  if (!info.is_null()) body["info"] = std::move(info);
  return Json1252(200, body);
}

// The one id of an array of one text; empty when the array is not that.
std::string OnlyId(const ordered_json& body, const char* member) {
  const auto list = body.find(member);
  if (list == body.end() || !list->is_array() || list->size() != 1 || !(*list)[0].is_string())
    return {};
  return (*list)[0].get<std::string>();
}

}  // namespace

ReturnsService::ReturnsService(const TokenService& tokens) : tokens_(tokens) {}

void ReturnsService::SetReturn(ReturnMarketplace marketplace, const std::string& id,
                               ordered_json record) {
  std::lock_guard guard(lock_);
  returns_[{marketplace, id}] = std::move(record);
}

const ordered_json* ReturnsService::Find(ReturnMarketplace marketplace,
                                         const std::string& id) const {
  const auto found = returns_.find({marketplace, id});
  return found == returns_.end() ? nullptr : &found->second;
}

void ReturnsService::ListAlso(ReturnMarketplace marketplace, const std::string& id,
                              ordered_json record) {
  std::lock_guard guard(lock_);
  // On the first call operator[] creates a null entry, which becomes an array before the push, so
  // records pile up in call order.
  ordered_json& also = also_[{marketplace, id}];
  if (!also.is_array()) also = ordered_json::array();
  also.push_back(std::move(record));
}

ordered_json ReturnsService::Listed(ReturnMarketplace marketplace, const std::string& id,
                                    const ordered_json& found) const {
  // The record asked for comes first, then the records ListAlso added, in the order they were
  // added.
  ordered_json list = ordered_json::array({found});
  const auto also = also_.find({marketplace, id});
  if (also != also_.end())
    for (const ordered_json& record : also->second) list.push_back(record);
  return list;
}

std::optional<Response> ReturnsService::Handle(const RecordedRequest& request) {
  if (request.method != "POST" || request.path != kPath) return std::nullopt;
  // The token is checked before the body is read, so an unauthorised request gets Shopee's 401
  // envelope whatever marketplace it aims at.
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return Shopee(401, "error_auth", "Token de acesso invalido ou expirado");
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object and
  // so gets 400.
  const ordered_json body = ordered_json::parse(request.body, nullptr, false);
  if (!body.is_object()) return Shopee(400, "error_param", "body must be a JSON object");
  std::lock_guard guard(lock_);
  // The members are tested in this order: a body carrying both devolucao and return_ids is read as
  // Shopee's.
  if (body.contains("devolucao")) {
    if (!body["devolucao"].is_string())
      return Shopee(400, "error_param", "devolucao must be a text");
    const ordered_json* found = Find(ReturnMarketplace::Shopee, body["devolucao"]);
    if (!found) return Shopee(200, "error_not_found", "return_sn not found");
    return Shopee(200, "", "", *found);
  }
  if (body.contains("return_ids")) {
    const std::string id = OnlyId(body, "return_ids");
    // page_size must be the text "1": a number 1 does not compare equal to it and is refused with
    // 36009004.
    if (id.empty() || !body.contains("page_size") || body["page_size"] != "1")
      return Tiktok(36009004, "Invalid request parameters");
    const ordered_json* found = Find(ReturnMarketplace::Tiktok, id);
    if (!found) return Tiktok(36009003, "return order not found");
    return Tiktok(0, "Success",
                  {{"next_page_token", ""}, {"return_orders", Listed(ReturnMarketplace::Tiktok, id, *found)}});
  }
  if (body.contains("returnOrderNoList")) {
    const std::string id = OnlyId(body, "returnOrderNoList");
    // OnlyId gives empty for a missing member, a list of other than one element, a non-text
    // element, or a lone empty text.
    if (id.empty()) return Shein("400", "returnOrderNoList must hold one return number");
    const ordered_json* found = Find(ReturnMarketplace::Shein, id);
    if (!found) return Shein("20302", "returnOrderNo not exist");
    return Shein("0", "OK", Listed(ReturnMarketplace::Shein, id, *found));
  }
  return Shopee(400, "error_param", "unknown return request");
}

}  // namespace norvik::sim
