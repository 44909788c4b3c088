/*
 * Holds Shein orders by number and answers the gateway's Shein order detail and buyer address
 * requests from them. Handle first decides whether a request is Shein's at all, by its path and by
 * the member its body holds, and leaves anything else to the next service. Only then does it check
 * the gateway token and read the order map under lock_. Put, Cancel and SetAddressFails change
 * that map under the same lock, and the two document builders turn one order into the
 * marketplace-shaped JSON.
 */
#include "shein_pedidos.h"

#include <nlohmann/json.hpp>

#include "demo_marketplaces.h"
#include "request.h"
#include "token_service.h"

namespace norvik::sim {

namespace {

using nlohmann::ordered_json;

Response Envelope(int status, const std::string& code, const std::string& msg,
                  const ordered_json& info) {
  return JsonResponse(status, ordered_json{{"code", code}, {"msg", msg}, {"info", info}}.dump());
}

// The product total is the sum of the price of each item entry, so two entries at 189.0 give
// 378.0; cancelReason is added only when the status is kCancelled.
ordered_json DetailDocument(const SheinOrder& order) {
  ordered_json goods = ordered_json::array();
  double total = 0;
  for (const SheinItem& item : order.items) {
    total += item.price;
    goods.push_back({{"goodsId", item.goodsId},
                     {"goodsSn", item.goodsSn},
                     {"skuCode", item.skuCode},
                     {"sellerSku", item.sellerSku},
                     {"goodsTitle", "Produto " + item.sellerSku},
                     {"sellerCurrencyPrice", item.price},
                     {"goodsStatus", order.status}});
  }
  // channelPayNo ends with the first four characters of the order number; substr takes the whole
  // number when it is shorter than four.
  ordered_json d = {{"orderNo", order.orderNo},
                    {"orderStatus", order.status},
                    {"orderTime", order.orderTime},
                    {"productTotalPrice", total},
                    {"currency", "BRL"},
                    {"orderGoodsInfoList", goods},
                    {"paymentInfo",
                     {{"payMethod", "PIX"},
                      {"cnpj", "18.236.120/0001-58"},
                      {"cardType", ""},
                      {"channelPayNo", "E1823612020240726124107" + order.orderNo.substr(0, 4)}}}};
  if (order.status == SheinOrderService::kCancelled) d["cancelReason"] = order.cancel_reason;
  return d;
}

// Only the name, tax number, province and postal code come from the order; every other member is
// the same for every order.
ordered_json Receiver(const SheinOrder& order) {
  return {{"firstName", order.firstName},
          {"lastName", order.lastName},
          {"taxNo", order.taxNo},
          {"phone", "5511912345678"},
          {"email", ""},
          {"country", "Brasil"},
          {"province", order.province},
          {"city", " Campinas "},
          {"district", " Centro "},
          {"address", "Avenida Brasil"},
          {"addressExt", "Casa 2"},
          {"postCode", order.postCode}};
}

}  // namespace

SheinOrderService::SheinOrderService(const TokenService& tokens) : tokens_(tokens) {}

void SheinOrderService::Put(const SheinOrder& order) {
  std::lock_guard guard(lock_);
  orders_[order.orderNo] = order;
}

void SheinOrderService::Cancel(const std::string& orderNo, const std::string& reason) {
  std::lock_guard guard(lock_);
  // at() throws std::out_of_range for an unknown number, so Cancel and SetAddressFails need the
  // order to have been put first.
  SheinOrder& order = orders_.at(orderNo);
  order.status = kCancelled;
  order.cancel_reason = reason;
}

void SheinOrderService::SetAddressFails(const std::string& orderNo, bool fails) {
  std::lock_guard guard(lock_);
  orders_.at(orderNo).address_fails = fails;
}

std::optional<Response> SheinOrderService::Handle(const RecordedRequest& request) {
  if (request.method != "POST" || (request.path != kDetail && request.path != kAddress))
    return std::nullopt;
  const ordered_json body = ordered_json::parse(request.body, nullptr, false);
  // A detail body must hold orderNoList and an address body orderNo; a body without its member is
  // not taken, so a Shopee request on the same detail path, which carries orderList, reaches the
  // next service.
  const char* member = request.path == kDetail ? "orderNoList" : "orderNo";
  if (!body.is_object() || !body.contains(member)) return std::nullopt;
  // The token is checked only after the request is known to be Shein's, so another marketplace's
  // request is never refused here.
  if (!tokens_.IsValidGatewayToken(request.BearerToken()))
    return Envelope(401, "401", "Token de acesso invalido ou expirado", nullptr);
  std::lock_guard guard(lock_);
  if (request.path == kAddress) {
    // value() gives 0 when handleType is missing, and only 1 is accepted; a missing order gets
    // code 20302 and an order set to fail gets 50001, both with status 200.
    if (!body[member].is_string() || body.value("handleType", 0) != 1)
      return Envelope(400, "40001", "invalid parameter", nullptr);
    auto it = orders_.find(body[member].get<std::string>());
    if (it == orders_.end()) return Envelope(200, "20302", "order not exist", nullptr);
    if (it->second.address_fails)
      return Envelope(200, "50001", "system busy, please try again later", nullptr);
    return Envelope(
        200, "0", "OK",
        {{"orderNo", it->first}, {"receiveMsgList", ordered_json::array({Receiver(it->second)})}});
  }
  const ordered_json& list = body[member];
  // The list must hold 1 to kMaxPerDetail (30) numbers; a list outside that range is refused with
  // status 200 and code 40001, while a number that is not text gets 400.
  if (!list.is_array() || list.empty() || list.size() > kMaxPerDetail)
    return Envelope(200, "40001", "orderNoList size must be 1-30", nullptr);
  // The orders it knows; an unknown number is left out.
  ordered_json info = ordered_json::array();
  for (const ordered_json& n : list) {
    if (!n.is_string()) return Envelope(400, "40001", "invalid parameter", nullptr);
    auto it = orders_.find(n.get<std::string>());
    if (it != orders_.end()) info.push_back(DetailDocument(it->second));
  }
  return Envelope(200, "0", "OK", info);
}

std::vector<SheinOrder> DemoSheinOrders() {
  const std::vector<std::string>& numbers = DemoOrderNumbers::Shein();
  SheinOrder a;
  a.orderNo = numbers.at(0);
  a.items = {{"sz2407261001", "10018821", "I5f0k2m9p1", "SAND-PRETO-37", 119.9}};
  SheinOrder b;
  b.orderNo = numbers.at(1);
  b.orderTime = "2024-07-26T11:02:55-03:00";
  b.firstName = "Diego";
  b.lastName = "D'Ávila";
  b.taxNo = "45.723.174/0001-10";
  b.province = "Minas Gerais";
  b.postCode = "30110-012";
  b.items = {{"sz2407261002", "10018822", "I5f0k2m9q4", "BOLSA-CARAMELO", 189.0},
             {"sz2407261002", "10018822", "I5f0k2m9q4", "BOLSA-CARAMELO", 189.0}};
  return {a, b};
}

}  // namespace norvik::sim
