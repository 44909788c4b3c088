/*
 * Simulates the Mercado Livre stock update for listings registered with SetItem. Handle claims
 * only PUT requests whose path is kPrefix followed by a slash-free item id. It then spends a
 * pending rate-limit refusal, checks the content type and passes the body to Update, which
 * validates every entry before touching items_. items_ maps item id to variation id to the last
 * accepted stock and is guarded by lock_; LastStock reads it back, and a variation's value stays
 * empty until an update sets it.
 */
#include "ml_estoque.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvik::sim {
namespace {

using nlohmann::ordered_json;

// Mercado Livre's error shape; ordered_json keeps the keys in this order, with an empty "cause"
// list.
Response Error(int status, std::string_view error, const std::string& message) {
  return JsonResponse(status, ordered_json{{"message", message},
                                           {"error", error},
                                           {"status", status},
                                           {"cause", ordered_json::array()}}
                                  .dump());
}

// A variation id as Mercado Livre reads it: a whole number, sent as a number or as its digits.
std::optional<std::string> VariationId(const ordered_json& id) {
  // Only non-negative JSON integers count as unsigned, so negative numbers and fractions fall
  // through to the string check and are refused.
  if (id.is_number_unsigned()) return std::to_string(id.get<unsigned long long>());
  if (!id.is_string()) return std::nullopt;
  const std::string text = id.get<std::string>();
  // Digits only, so "017" passes and is later matched as written, not as "17".
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return text;
}

}  // namespace

void MercadoLivreStockService::SetItem(const std::string& item_id,
                                       const std::vector<std::string>& variations) {
  std::lock_guard guard(lock_);
  auto& item = items_[item_id];
  // try_emplace leaves the stock of an already known variation untouched and adds new ones empty;
  // no variation is ever removed.
  for (const std::string& variation : variations) item.try_emplace(variation);
}

std::optional<long long> MercadoLivreStockService::LastStock(
    const std::string& item_id, const std::string& variation_id) const {
  std::lock_guard guard(lock_);
  const auto item = items_.find(item_id);
  if (item == items_.end()) return std::nullopt;
  const auto variation = item->second.find(variation_id);
  // Empty both for an unknown item or variation and for a variation with no accepted update.
  return variation == item->second.end() ? std::nullopt : variation->second;
}

std::optional<Response> MercadoLivreStockService::Handle(const RecordedRequest& request) {
  const std::string_view path = request.path;
  // Returning nothing leaves the request to other services.
  if (request.method != "PUT" || path.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  const std::string item_id(path.substr(kPrefix.size()));
  if (item_id.empty() || item_id.find('/') != std::string::npos) return std::nullopt;
  // A refusal is taken before any validation, so it answers 429 even for a malformed body, while
  // other paths never use one up.
  if (auto refusal = limit_.Take(ordered_json{
          {"message", "Too many requests"},
          {"error", "too_many_requests"},
          {"status", 429},
          {"cause",
           ordered_json::array()}}.dump()))
    return refusal;
  // This is a substring test, so "application/json; charset=utf-8" is accepted.
  if (request.Header("Content-Type").find("application/json") == std::string::npos)
    return Error(415, "unsupported_media_type", "Content-Type must be application/json");
  return Update(item_id, request.body);
}

// All variations must be the listing's, each quantity a whole number not below zero.
Response MercadoLivreStockService::Update(const std::string& item_id, const std::string& text) {
  // Parsing without exceptions yields a discarded value on malformed text, which then fails the
  // object check.
  const ordered_json body = ordered_json::parse(text, nullptr, false);
  if (!body.is_object()) return Error(400, "bad_request", "body must be a JSON object");
  const auto variations = body.find("variations");
  if (variations == body.end() || !variations->is_array() || variations->empty())
    return Error(400, "validation_error", "variations must be a non-empty list");
  // Every entry is validated into changes before the lock is taken, so one bad entry anywhere
  // leaves all stock as it was.
  std::vector<std::pair<std::string, long long>> changes;
  for (const ordered_json& entry : *variations) {
    const auto id =
        entry.is_object() && entry.contains("id") ? VariationId(entry["id"]) : std::nullopt;
    if (!id) return Error(400, "validation_error", "variation id must be a whole number");
    if (!entry.contains("available_quantity") || !entry["available_quantity"].is_number_integer() ||
        entry["available_quantity"].get<long long>() < 0)
      return Error(400, "validation_error",
                   "available_quantity must be a whole number not below zero");
    changes.emplace_back(*id, entry["available_quantity"].get<long long>());
  }
  std::lock_guard guard(lock_);
  const auto item = items_.find(item_id);
  if (item == items_.end())
    return Error(404, "not_found", "Item with id " + item_id + " not found");
  // All ids are checked before any write, which keeps the update all or none.
  for (const auto& [id, quantity] : changes)
    if (!item->second.count(id))
      return Error(400, "validation_error", "Variation " + id + " not found in item " + item_id);
  ordered_json reply_variations = ordered_json::array();
  for (const auto& [id, quantity] : changes) {
    // A repeated id is written in order, so its last quantity stays and both entries appear in the
    // reply. Example: item "MLB1" with variation "17" and entry {"id": 17, "available_quantity":
    // 3} stores 3 and replies {"id": "MLB1", "variations": [{"id": 17, "available_quantity": 3}]}.
    item->second[id] = quantity;
    reply_variations.push_back({{"id", std::stoull(id)}, {"available_quantity", quantity}});
  }
  return JsonResponse(200, ordered_json{{"id", item_id}, {"variations", reply_variations}}.dump());
}

}  // namespace norvik::sim
