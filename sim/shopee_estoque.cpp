/*
 * Holds Shopee listings, each with a status and a stock slot per model id, and answers the
 * gateway's Shopee stock update and listing detail. Handle picks the operation by exact path,
 * checks the gateway token and hands the body to UpdateStock or Detail. Those two, SetItem and
 * LastStock share items_ under lock_. UpdateStock checks the whole body before locking, then
 * writes only the models the listing has and reports the others as failures.
 */
#include "shopee_estoque.h"

#include <nlohmann/json.hpp>

#include "request.h"
#include "token_service.h"

namespace norvik::sim {
namespace {

using nlohmann::ordered_json;

// Shopee's reply shape: error and message, the response member only when one is given, and a
// request id from RequestId().
Response Envelope(int status, std::string_view error, std::string_view message,
                  ordered_json response = nullptr) {
  ordered_json body{{"error", error}, {"message", message}};
  if (!response.is_null()) body["response"] = std::move(response);
  body["request_id"] = RequestId();
  return JsonResponse(status, body.dump());
}

Response BadParam(std::string_view message) {
  return Envelope(400, "error_param", message);
}

}  // namespace

ShopeeStockService::ShopeeStockService(const TokenService& tokens) : tokens_(tokens) {}

void ShopeeStockService::SetItem(uint64_t item_id, const std::string& status,
                                 const std::vector<uint64_t>& models) {
  std::lock_guard guard(lock_);
  // operator[] creates the listing when it is new; setting a listing again replaces its status and
  // adds any new models, while try_emplace keeps existing models and their stock.
  Item& item = items_[item_id];
  item.status = status;
  for (uint64_t model : models) item.stock.try_emplace(model);
}

std::optional<long long> ShopeeStockService::LastStock(uint64_t item_id, uint64_t model_id) const {
  std::lock_guard guard(lock_);
  const auto item = items_.find(item_id);
  if (item == items_.end()) return std::nullopt;
  const auto model = item->second.stock.find(model_id);
  // An unknown listing, an unknown model and a model that was never updated all give nothing.
  return model == item->second.stock.end() ? std::nullopt : model->second;
}

std::optional<Response> ShopeeStockService::Handle(const RecordedRequest& request) {
  if (request.method != "POST") return std::nullopt;
  const std::string_view path = request.path;
  // The path must equal kPath plus the suffix exactly; any other path or method is left to the
  // next service.
  const bool stock = path == std::string(kPath) + "/atualizar_estoque";
  const bool detail = path == std::string(kPath) + "/detalhe";
  if (!stock && !detail) return std::nullopt;
  // A request on these paths with an invalid token gets 401 here rather than going on.
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return Envelope(401, "error_auth", "Token de acesso invalido ou expirado");
  return stock ? UpdateStock(request.body) : Detail(request.body);
}

// {"item_id": N, "stock_list": [{"model_id": N, "seller_stock": [{"stock": N}]}]}, ids and
// stock whole numbers, the stock not below zero.
Response ShopeeStockService::UpdateStock(const std::string& text) {
  const ordered_json body = ordered_json::parse(text, nullptr, false);
  // is_number_unsigned refuses negative and fractional ids; text that failed to parse is refused
  // here too.
  if (!body.is_object() || !body.contains("item_id") || !body["item_id"].is_number_unsigned())
    return BadParam("item_id must be an integer");
  const auto list = body.find("stock_list");
  if (list == body.end() || !list->is_array() || list->empty())
    return BadParam("stock_list must be a non-empty list");
  std::vector<std::pair<uint64_t, long long>> changes;
  for (const ordered_json& entry : *list) {
    if (!entry.is_object() || !entry.contains("model_id") ||
        !entry["model_id"].is_number_unsigned())
      return BadParam("model_id must be an integer");
    const auto seller = entry.find("seller_stock");
    // seller_stock must hold exactly one entry, so a list of two stocks refuses the whole request.
    if (seller == entry.end() || !seller->is_array() || seller->size() != 1 ||
        !(*seller)[0].is_object() || !(*seller)[0].contains("stock") ||
        !(*seller)[0]["stock"].is_number_integer() || (*seller)[0]["stock"].get<long long>() < 0)
      return BadParam("seller_stock must hold one stock, a whole number not below zero");
    changes.emplace_back(entry["model_id"].get<uint64_t>(), (*seller)[0]["stock"].get<long long>());
  }
  const uint64_t item_id = body["item_id"].get<uint64_t>();
  // An unknown listing and a status other than "NORMAL" are refused with status 200 and an error
  // code, before any model is written.
  std::lock_guard guard(lock_);
  const auto item = items_.find(item_id);
  if (item == items_.end()) return Envelope(200, "error_item_not_found", "item_id not found");
  if (item->second.status != "NORMAL")
    return Envelope(200, "error_item_status", "The item status is abnormal, can not update stock");
  ordered_json success = ordered_json::array();
  ordered_json failure = ordered_json::array();
  // Unlike the listing checks, an unknown model does not stop the rest: with model 1 known and
  // model 2 unknown, 1 is written and listed in success_list and 2 goes to failure_list. A
  // repeated model ends at its last quantity.
  for (const auto& [model, quantity] : changes) {
    const auto found = item->second.stock.find(model);
    if (found == item->second.stock.end()) {
      failure.push_back({{"model_id", model}, {"failed_reason", "model_id not found"}});
      continue;
    }
    found->second = quantity;
    success.push_back({{"model_id", model}, {"location_id", ""}, {"stock", quantity}});
  }
  // An empty error and message mark success.
  return Envelope(200, "", "", {{"failure_list", failure}, {"success_list", success}});
}

// {"prodList": "<item id>"}: the listing's status; an unknown id gives an empty list.
Response ShopeeStockService::Detail(const std::string& text) const {
  const ordered_json body = ordered_json::parse(text, nullptr, false);
  if (!body.is_object() || !body.contains("prodList") || !body["prodList"].is_string())
    return BadParam("prodList must be a text");
  ordered_json list = ordered_json::array();
  const std::string id = body["prodList"].get<std::string>();
  std::lock_guard guard(lock_);
  // Ids are matched by their decimal text, so "081" or " 81" matches nothing and gives an empty
  // item_list.
  for (const auto& [item_id, item] : items_)
    if (std::to_string(item_id) == id)
      list.push_back({{"item_id", item_id}, {"item_status", item.status}});
  return Envelope(200, "", "", {{"item_list", list}});
}

}  // namespace norvik::sim
