/*
 * Keeps marketplace orders in a map keyed by order id and serves them on the order detail path.
 * Handle checks the method, path, body shape and gateway token, splits the comma-separated ids and
 * returns a detail document for each known one. DetailDocument derives the payment totals from the
 * items' sale prices and fills the address, buyer and shipping fields with fixed values. Put and
 * SetStatus change the map under the same lock that Handle holds while it builds documents.
 */
#include "tiktok_pedidos.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "demo_marketplaces.h"
#include "request.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

Response Envelope(int status, int code, const std::string& message, const ordered_json& data) {
  return JsonResponse(
      status,
      ordered_json{
          {"code", code}, {"message", message}, {"data", data}, {"request_id", RequestId()}}
          .dump());
}

// Default stream formatting keeps up to six significant digits: 368 gives "368", 380.5 gives
// "380.5" and 1234567 gives "1.23457e+06".
std::string Amount(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

ordered_json DetailDocument(const TiktokOrder& order) {
  ordered_json items = ordered_json::array();
  double products = 0;
  for (const TiktokItem& item : order.items) {
    // Each line item counts once, at its sale price. Prices are texts parsed with std::stod, which
    // throws on text that is not a number.
    products += std::stod(item.sale_price);
    items.push_back({{"currency", "BRL"},
                     {"display_status", "TO_SHIP"},
                     {"id", item.id},
                     {"is_gift", false},
                     {"original_price", item.original_price},
                     {"package_id", "115313216" + order.id},
                     {"platform_discount", "0"},
                     {"product_id", item.product_id},
                     {"product_name", "Produto " + item.seller_sku},
                     {"sale_price", item.sale_price},
                     {"seller_discount", "0"},
                     {"seller_sku", item.seller_sku},
                     {"sku_id", item.sku_id},
                     {"sku_name", item.seller_sku}});
  }
  // Example: sale prices "189.00" and "189.00", seller_discount "10" and shipping_fee "12.5" give
  // products 378, sub_total "368" and total_amount "380.5".
  const double total = products - std::stod(order.seller_discount) + std::stod(order.shipping_fee);
  // Package ids are a fixed prefix plus the order id, the same text in line_items and packages so
  // the two agree. Paid and update times are set 2 and 60 seconds after create_time.
  ordered_json d = {
      {"buyer_email", "v2b2V5@chat.seller.tiktok.com"},
      {"buyer_message", ""},
      {"cancel_reason", order.cancel_reason},
      {"cpf", order.cpf},
      {"cpf_name", order.cpf_name},
      {"create_time", order.create_time},
      {"fulfillment_type", "FULFILLMENT_BY_SELLER"},
      {"id", order.id},
      {"is_cod", false},
      {"line_items", items},
      {"packages", ordered_json::array({{{"id", "115313216" + order.id}}})},
      {"paid_time", order.create_time + 2},
      {"payment",
       {{"currency", "BRL"},
        {"original_shipping_fee", order.shipping_fee},
        {"original_total_product_price", Amount(products)},
        {"platform_discount", "0"},
        {"seller_discount", order.seller_discount},
        {"shipping_fee", order.shipping_fee},
        {"sub_total", Amount(products - std::stod(order.seller_discount))},
        {"tax", "0"},
        {"total_amount", Amount(total)}}},
      {"payment_method_name", "PIX"},
      {"recipient_address",
       {{"address_detail", "Apto 31"},
        {"address_line1", "Centro"},
        {"address_line2", "Rua das Flores"},
        {"address_line3", "120"},
        {"address_line4", "Apto 31"},
        {"district_info",
         ordered_json::array({{{"address_level_name", "country"}, {"address_name", "Brasil"}},
                              {{"address_level_name", "State"}, {"address_name", order.state}},
                              {{"address_level_name", "City"}, {"address_name", "Campinas"}},
                              {{"address_level_name", "District"}, {"address_name", "Centro"}}})},
        {"full_address", "Rua das Flores, 120, Apto 31, Centro, Campinas, São Paulo"},
        {"name", order.recipient_name},
        {"phone_number", "(+55)19987654321"},
        {"postal_code", "13010-000"},
        {"region_code", "BR"}}},
      {"shipping_provider", "TikTok Shop Envios"},
      {"shipping_type", "TIKTOK"},
      {"status", order.status},
      {"update_time", order.create_time + 60},
      {"user_id", order.user_id}};
  // The SLA time appears only for orders that have one.
  if (order.tts_sla_time) d["tts_sla_time"] = *order.tts_sla_time;
  return d;
}

}  // namespace

TiktokOrderService::TiktokOrderService(const TokenService& tokens) : tokens_(tokens) {}

void TiktokOrderService::Put(const TiktokOrder& order) {
  std::lock_guard guard(lock_);
  // A later order with the same id replaces the earlier one whole.
  orders_[order.id] = order;
}

void TiktokOrderService::SetStatus(const std::string& id, const std::string& status,
                                   const std::string& cancel_reason) {
  std::lock_guard guard(lock_);
  // at throws std::out_of_range for an id that was never Put.
  TiktokOrder& order = orders_.at(id);
  order.status = status;
  order.cancel_reason = cancel_reason;
}

std::optional<Response> TiktokOrderService::Handle(const RecordedRequest& request) {
  // Returning nullopt for other paths, or for bodies without ids, lets the next mounted service
  // try the request. The token is checked only once the body is recognised.
  if (request.method != "POST" || request.path != kDetail) return std::nullopt;
  const ordered_json body = ordered_json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("ids")) return std::nullopt;
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return Envelope(401, 105001, "Token de acesso invalido ou expirado", ordered_json::object());
  if (!body["ids"].is_string())
    return Envelope(400, 36009003, "Invalid order ids", ordered_json::object());
  std::vector<std::string> ids;
  std::stringstream in(body["ids"].get<std::string>());
  // Splitting on commas: "a,b" gives two ids, "a," gives one, ",a" gives an empty id and "a", and
  // an empty text gives none, which the count check refuses.
  for (std::string id; std::getline(in, id, ',');) ids.push_back(id);
  if (ids.empty() || ids.size() > kMaxPerDetail)
    return Envelope(200, 36009003, "The number of order ids must be 1-50.", ordered_json::object());
  // The marketplace answers the orders it knows and leaves the others out; when it knows none
  // the request is refused.
  std::lock_guard guard(lock_);
  // Ids keep their requested order, and a repeated id yields its document twice.
  ordered_json orders = ordered_json::array();
  for (const std::string& id : ids) {
    auto it = orders_.find(id);
    if (it != orders_.end()) orders.push_back(DetailDocument(it->second));
  }
  // The reply turns into an error only when no id is known, and it still has status 200.
  if (orders.empty()) return Envelope(200, 21011001, "order not exist", ordered_json::object());
  return Envelope(200, 0, "Success", {{"orders", orders}});
}

std::vector<TiktokOrder> DemoTiktokOrders() {
  // at throws when the demo list holds fewer than two order numbers.
  const std::vector<std::string>& ids = DemoOrderNumbers::Tiktok();
  // The first order keeps TiktokOrder's defaults except its id, time, single item and shipping
  // fee. The second sets masked buyer fields, recipient, user and state, and has two lines that
  // differ only in their first field.
  TiktokOrder a;
  a.id = ids.at(0);
  a.create_time = 1721999311;
  a.items = {{"577086512123755123", "1729582718312380123", "2729382476852921560", "SAND-PRETO-36",
              "129.90", "119.90"}};
  a.shipping_fee = "12.5";
  TiktokOrder b;
  b.id = ids.at(1);
  b.create_time = 1722003795;
  b.cpf = "***.***.***-**";
  b.cpf_name = "B****z C****";
  b.recipient_name = "Beatriz Conceição";
  b.user_id = "7021436810468230911";
  b.state = "Rio de Janeiro";
  b.items = {{"577086512123756101", "1729582718312380456", "2729382476852921777", "BOLSA-PRETA",
              "199.00", "189.00"},
             {"577086512123756102", "1729582718312380456", "2729382476852921777", "BOLSA-PRETA",
              "199.00", "189.00"}};
  return {a, b};
}

}  // namespace norvik::sim
