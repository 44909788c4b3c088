/*
 * Holds Shopee orders by number and answers the gateway's Shopee order detail and payment detail
 * from them. Handle takes POSTs on the two paths, checks the gateway token, pulls out the one text
 * member that path needs and calls Detail or Payment, which read orders_ under lock_. Both replies
 * get their amounts from the same order fields through BuyerTotal and Sum, so escrow_amount equals
 * the detail's total_amount. Put and SetStatus change the map, and DetailOf gives a test the same
 * document the detail reply holds.
 */
#include "shopee_pedidos.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "request.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

// The gateway's Shopee envelope; error_description only for refusals of the gateway itself.
Response Envelope(int status, const std::string& message, const ordered_json& response,
                  bool gateway_refusal = false) {
  // error is "error_param" whenever a message is given and empty on success; refusals by the
  // gateway also copy the message into error_description.
  ordered_json body = {{"error", message.empty() ? "" : "error_param"},
                       {"message", message},
                       {"request_id", RequestId()}};
  if (gateway_refusal) body["error_description"] = message;
  if (!response.is_null()) body["response"] = response;
  return JsonResponse(status, body.dump());
}

// price is a member pointer, so one loop sums either line total, for example
// &ShopeeItem::original_price.
double Sum(const ShopeeOrder& order, double ShopeeItem::*price) {
  double total = 0;
  for (const ShopeeItem& item : order.items) total += item.*price;
  return total;
}

// Discounted line totals minus the seller voucher plus shipping: for demo order a, 119.9 - 5 +
// 12.5 = 127.4.
double BuyerTotal(const ShopeeOrder& order) {
  return Sum(order, &ShopeeItem::discounted_price) - order.voucher_from_seller + order.shipping_fee;
}

// The members an item has in both documents.
ordered_json ItemMembers(const ShopeeItem& item) {
  return {{"item_id", item.item_id},
          {"item_name", "Produto " + item.model_sku},
          {"item_sku", item.item_sku},
          {"model_id", std::stoll(item.model_id.empty() ? "0" : item.model_id)},
          {"model_sku", item.model_sku}};
}

ordered_json DetailDocument(const ShopeeOrder& order) {
  ordered_json items = ordered_json::array();
  for (const ShopeeItem& item : order.items) {
    ordered_json i = ItemMembers(item);
    // Items hold line totals, so unit prices are the totals divided by quantity: 259.8 for two
    // units gives 129.9.
    i["model_original_price"] = item.original_price / item.quantity;
    i["model_discounted_price"] = item.discounted_price / item.quantity;
    i["model_quantity_purchased"] = item.quantity;
    items.push_back(i);
  }
  // update_time is create_time plus 60 seconds, and ship_by_date is create_time plus two days
  // (172800 seconds).
  ordered_json d = {{"order_sn", order.order_sn},
                    {"order_status", order.status},
                    {"fulfillment_flag", order.fulfilled_by_shopee ? "fulfilled_by_shopee"
                                                                   : "fulfilled_by_local_seller"},
                    {"cancel_reason", order.cancel_reason},
                    {"create_time", order.create_time},
                    {"update_time", order.create_time + 60},
                    {"ship_by_date", order.create_time + 2 * 24 * 3600},
                    {"buyer_user_id", order.buyer_user_id},
                    {"buyer_username", "comprador" + std::to_string(order.buyer_user_id)},
                    {"buyer_cpf_id", order.buyer_cpf.value_or("")},
                    {"currency", "BRL"},
                    {"estimated_shipping_fee", order.shipping_fee},
                    {"total_amount", BuyerTotal(order)},
                    {"payment_method", "Pix"},
                    {"recipient_address",
                     {{"name", order.buyer_name},
                      {"phone", "5511987654321"},
                      {"full_address", "Rua das Flores, 120, Apto 31, Centro, Campinas"},
                      {"district", "Centro"},
                      {"city", "Campinas"},
                      {"state", "São Paulo"},
                      {"zipcode", "13010-000"},
                      {"region", "BR"},
                      {"town", ""}}},
                    {"item_list", items}};
  // When there is no CPF, JSON null replaces the empty text that value_or gave.
  if (!order.buyer_cpf) d["buyer_cpf_id"] = nullptr;
  // A malformed order lacks only total_amount; every other member stays.
  if (order.malformed) d.erase("total_amount");
  return d;
}

ordered_json Income(const ShopeeOrder& order) {
  ordered_json items = ordered_json::array();
  for (const ShopeeItem& item : order.items) {
    ordered_json i = ItemMembers(item);
    i["original_price"] = item.original_price;
    i["discounted_price"] = item.discounted_price;
    i["quantity_purchased"] = item.quantity;
    items.push_back(i);
  }
  const double total = BuyerTotal(order);
  // escrow_amount and buyer_total_amount are both BuyerTotal, and every fee and other discount is
  // zero.
  return {{"escrow_amount", total},
          {"buyer_total_amount", total},
          {"original_price", Sum(order, &ShopeeItem::original_price)},
          {"shopee_discount", 0},
          {"voucher_from_seller", order.voucher_from_seller},
          {"voucher_from_shopee", 0},
          {"coins", 0},
          {"payment_promotion", 0},
          {"buyer_transaction_fee", 0},
          {"commission_fee", 0},
          {"service_fee", 0},
          {"seller_transaction_fee", 0},
          {"seller_coin_cash_back", 0},
          {"escrow_tax", 0},
          {"drc_adjustable_refund", 0},
          {"buyer_paid_shipping_fee", order.shipping_fee},
          {"items", items}};
}

// ok tells the caller whether the body was an object holding a text member of that name; otherwise
// the result is empty.
std::string Member(const std::string& body, const char* name, bool& ok) {
  const ordered_json json = ordered_json::parse(body, nullptr, false);
  ok = json.is_object() && json.contains(name) && json[name].is_string();
  return ok ? json[name].get<std::string>() : std::string();
}

}  // namespace

ShopeeOrderService::ShopeeOrderService(const TokenService& tokens) : tokens_(tokens) {}

void ShopeeOrderService::Put(const ShopeeOrder& order) {
  std::lock_guard guard(lock_);
  orders_[order.order_sn] = order;
}

void ShopeeOrderService::SetStatus(const std::string& order_sn, const std::string& status) {
  std::lock_guard guard(lock_);
  orders_.at(order_sn).status = status;
}

std::string ShopeeOrderService::DetailOf(const std::string& order_sn) const {
  std::lock_guard guard(lock_);
  // at() throws std::out_of_range for an unknown number.
  return DetailDocument(orders_.at(order_sn)).dump();
}

std::optional<Response> ShopeeOrderService::Handle(const RecordedRequest& request) {
  if (request.method != "POST" || (request.path != kDetail && request.path != kPayment))
    return std::nullopt;
  // The token is checked before the body, so a request with a bad token gets 401 whatever its body
  // holds.
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return Envelope(401, "Token de acesso invalido ou expirado", nullptr, true);
  bool ok = false;
  if (request.path == kDetail) {
    const std::string list = Member(request.body, "orderList", ok);
    if (!ok) return Envelope(400, "Corpo da requisicao invalido", nullptr, true);
    return Detail(list);
  }
  const std::string order_sn = Member(request.body, "pedido", ok);
  if (!ok) return Envelope(400, "Corpo da requisicao invalido", nullptr, true);
  return Payment(order_sn);
}

Response ShopeeOrderService::Detail(const std::string& list) const {
  std::vector<std::string> numbers;
  std::stringstream in(list);
  // getline splits the comma-separated list without trimming: "A,B" gives two numbers, "A, B"
  // gives "A" and " B", "" gives none and is refused, and a trailing comma adds no empty entry.
  for (std::string n; std::getline(in, n, ',');) numbers.push_back(n);
  // Size refusals come with status 200 and a message, as the marketplace's errors do, not with
  // 400.
  if (numbers.empty() || numbers.size() > kMaxPerDetail)
    return Envelope(200, "Wrong parameters, detail: order_sn_list size must be 1-50.", nullptr);
  std::lock_guard guard(lock_);
  ordered_json list_out = ordered_json::array();
  for (const std::string& n : numbers) {
    auto it = orders_.find(n);
    // One unknown number refuses the whole request, as the marketplace does.
    if (it == orders_.end())
      return Envelope(200, "Wrong parameters, detail: " + std::string(kNotFound) + ".", nullptr);
    list_out.push_back(DetailDocument(it->second));
  }
  return Envelope(200, "", {{"order_list", list_out}});
}

Response ShopeeOrderService::Payment(const std::string& order_sn) const {
  std::lock_guard guard(lock_);
  auto it = orders_.find(order_sn);
  if (it == orders_.end())
    return Envelope(200, "Wrong parameters, detail: " + std::string(kNotFound) + ".", nullptr);
  // Only "UNPAID" is refused; a cancelled order still shows its income.
  if (it->second.status == "UNPAID")
    return Envelope(200, "The escrow of an unpaid order is not available.", nullptr);
  return Envelope(200, "",
                  {{"order_sn", order_sn},
                   {"buyer_user_name", "comprador" + std::to_string(it->second.buyer_user_id)},
                   {"order_income", Income(it->second)}});
}

// Demo order a keeps the default create time and buyer and totals 127.4; b has a masked CPF and no
// voucher or shipping, so its total is 189.0.
std::vector<ShopeeOrder> DemoShopeeOrders() {
  ShopeeOrder a;
  a.order_sn = "240725KQ3M8T1F";
  a.items = {{8101, "SAND-PRETO", "180000000036", "SAND-PRETO-36", 1, 129.9, 119.9}};
  a.voucher_from_seller = 5;
  a.shipping_fee = 12.5;
  ShopeeOrder b;
  b.order_sn = "240726LX9B2C4D";
  b.create_time = 1722003795;
  b.buyer_name = "Beatriz Conceição";
  b.buyer_cpf = "****";
  b.buyer_user_id = 88231;
  b.items = {{8102, "BOLSA", "190000000001", "BOLSA-PRETA", 1, 199.0, 189.0}};
  return {a, b};
}

}  // namespace norvik::sim
