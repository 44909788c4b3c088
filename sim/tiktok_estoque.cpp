/*
 * Holds, per product, the SKUs a test declared and the last stock accepted for each, and answers
 * stock updates. Update checks the whole JSON body first, then, under the lock, checks that the
 * product and every listed SKU exist before writing any quantity. Malformed input gets a 400
 * envelope; an unknown product or SKU gets status 200 with a nonzero code and changes nothing.
 */
#include "tiktok_estoque.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvik::sim {
namespace {

using nlohmann::ordered_json;

Response Envelope(int status, long long code, const std::string& message,
                  ordered_json data = nullptr) {
  return JsonResponse(
      status,
      ordered_json{
          {"code", code}, {"message", message}, {"request_id", RequestId()}, {"data", data}}
          .dump());
}

Response BadParam(const std::string& message) {
  return Envelope(400, 36009003, "Invalid params: " + message);
}

// Handed to GatewayStockService; unlike Envelope it carries no request_id.
std::string TooMany() {
  return ordered_json{{"code", 36009004}, {"message", "Too many requests"}, {"data", nullptr}}
      .dump();
}

}  // namespace

TiktokStockService::TiktokStockService(const TokenService& tokens)
    : GatewayStockService(tokens, TooMany()) {}

void TiktokStockService::SetProduct(uint64_t product_id, const std::vector<std::string>& sku_ids) {
  std::lock_guard guard(lock_);
  auto& product = products_[product_id];
  // try_emplace leaves an already known SKU with its last stock; a new SKU starts with none.
  for (const std::string& sku : sku_ids) product.try_emplace(sku);
}

std::optional<long long> TiktokStockService::LastStock(uint64_t product_id,
                                                       const std::string& sku_id) const {
  std::lock_guard guard(lock_);
  const auto product = products_.find(product_id);
  if (product == products_.end()) return std::nullopt;
  const auto sku = product->second.find(sku_id);
  return sku == product->second.end() ? std::nullopt : sku->second;
}

Response TiktokStockService::Update(const std::string& text) {
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object and so
  // gets the BadParam answer.
  const ordered_json body = ordered_json::parse(text, nullptr, false);
  // A product id that went through floating point arrives as a fraction or with its last
  // digits lost: only an exact whole number is an id.
  if (!body.is_object() || !body.contains("produto_id") || !body["produto_id"].is_number_unsigned())
    return BadParam("produto_id must be a whole number");
  const auto skus = body.find("skus");
  if (skus == body.end() || !skus->is_array() || skus->empty())
    return BadParam("skus must be a non-empty list");
  std::vector<std::pair<std::string, long long>> changes;
  for (const ordered_json& entry : *skus) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() ||
        entry["id"].get<std::string>().empty())
      return BadParam("sku id must be a text");
    const auto inventory = entry.find("inventory");
    if (inventory == entry.end() || !inventory->is_array() || inventory->size() != 1 ||
        !(*inventory)[0].is_object() || !(*inventory)[0].contains("quantity") ||
        !(*inventory)[0]["quantity"].is_number_integer() ||
        (*inventory)[0]["quantity"].get<long long>() < 0)
      return BadParam("inventory must hold one quantity, a whole number not below zero");
    changes.emplace_back(entry["id"].get<std::string>(),
                         (*inventory)[0]["quantity"].get<long long>());
  }
  std::lock_guard guard(lock_);
  const auto product = products_.find(body["produto_id"].get<uint64_t>());
  if (product == products_.end()) return Envelope(200, 12052048, "Product does not exist");
  // Example: with skus A (known) and B (unknown), this loop returns at B before the write loop
  // runs, so A keeps its old stock.
  for (const auto& [sku, quantity] : changes)
    if (!product->second.count(sku)) return Envelope(200, 12052230, "SKU does not exist: " + sku);
  // A SKU listed twice ends up with its later quantity.
  for (const auto& [sku, quantity] : changes) product->second[sku] = quantity;
  return Envelope(200, 0, "Success", ordered_json::object());
}

}  // namespace norvik::sim
