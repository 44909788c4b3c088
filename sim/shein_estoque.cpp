/*
 * Keeps a map from the Shein SKU codes the shop knows to the last stock accepted for each, and
 * builds the gateway's Shein replies for stock updates. SetSkus registers codes, Update checks a
 * whole request before touching the map and then applies all of it or none, and LastStock reads
 * back what was stored; all three take lock_. The Shein-shaped 429 envelope from TooMany is handed
 * to the base constructor.
 */
#include "shein_estoque.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvik::sim {
namespace {

using nlohmann::ordered_json;

// Shein's reply shape: code and msg as text, and info null unless a payload is given.
Response Envelope(int status, std::string_view code, const std::string& msg,
                  ordered_json info = nullptr) {
  return JsonResponse(status, ordered_json{{"code", code}, {"msg", msg}, {"info", info}}.dump());
}

std::string TooMany() {
  return ordered_json{{"code", "429"}, {"msg", "Too Many Requests"}, {"info", nullptr}}.dump();
}

}  // namespace

SheinStockService::SheinStockService(const TokenService& tokens)
    : GatewayStockService(tokens, TooMany()) {}

void SheinStockService::SetSkus(const std::vector<std::string>& sku_codes) {
  std::lock_guard guard(lock_);
  // try_emplace leaves a SKU that is already known untouched, so registering it again keeps its
  // last accepted stock; a new SKU starts with no stock.
  for (const std::string& code : sku_codes) skus_.try_emplace(code);
}

std::optional<long long> SheinStockService::LastStock(const std::string& sku_code) const {
  std::lock_guard guard(lock_);
  const auto sku = skus_.find(sku_code);
  return sku == skus_.end() ? std::nullopt : sku->second;
}

// Every SKU code a text the shop knows, every quantity a whole number not below zero.
Response SheinStockService::Update(const std::string& text) {
  const ordered_json body = ordered_json::parse(text, nullptr, false);
  // find is called only on an object, and end() is used otherwise, so the next check refuses the
  // body; that includes text that failed to parse, which gives a discarded value.
  const auto list = body.is_object() ? body.find("updateSkuInventoryQuantityRequests") : body.end();
  if (!body.is_object() || list == body.end() || !list->is_array() || list->empty())
    return Envelope(400, "10001", "updateSkuInventoryQuantityRequests must be a non-empty list");
  std::vector<std::pair<std::string, long long>> changes;
  for (const ordered_json& entry : *list) {
    if (!entry.is_object() || !entry.contains("skuCode") || !entry["skuCode"].is_string() ||
        entry["skuCode"].get<std::string>().empty())
      return Envelope(400, "10001", "skuCode must be a text");
    if (!entry.contains("changeInventoryQuantity") ||
        !entry["changeInventoryQuantity"].is_number_integer() ||
        entry["changeInventoryQuantity"].get<long long>() < 0)
      return Envelope(400, "10001",
                      "changeInventoryQuantity must be a whole number not below zero");
    changes.emplace_back(entry["skuCode"].get<std::string>(),
                         entry["changeInventoryQuantity"].get<long long>());
  }
  // The lock is taken only after every entry has passed its checks; one unknown SKU refuses the
  // whole request with code 20302 before any stock is written, so a list of one known and one
  // unknown SKU changes nothing.
  std::lock_guard guard(lock_);
  for (const auto& [code, quantity] : changes)
    if (!skus_.count(code)) return Envelope(200, "20302", "skuCode not exist: " + code);
  ordered_json success = ordered_json::array();
  for (const auto& [code, quantity] : changes) {
    // A SKU listed twice ends at its last quantity, and both entries appear in successList.
    skus_[code] = quantity;
    success.push_back({{"skuCode", code}, {"inventoryQuantity", quantity}});
  }
  return Envelope(200, "0", "OK", {{"successList", success}});
}

}  // namespace norvik::sim
