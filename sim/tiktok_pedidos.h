// The gateway's TikTok Shop order detail ("pedido/detalhe" with the member "ids"), answered from
// per-order state a test or the demo sets: paid, unpaid or cancelled, a masked buyer document.
// Documents are shaped like the marketplace's: amounts as text, the address in address_line1..4
// (district, street, number, complement) and district_info (country, state, city).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service.h"

namespace norvik::sim {

class TokenService;

struct TiktokItem {
  std::string id;  // the line item
  std::string product_id;
  std::string sku_id;
  std::string seller_sku;
  std::string original_price;  // one unit, as text
  std::string sale_price;
};

struct TiktokOrder {
  std::string id;
  std::string status = "AWAITING_SHIPMENT";  // "UNPAID", "CANCELLED", ...
  std::string cancel_reason;
  long long create_time = 1721995200;                  // 2024-07-26 12:00:00 UTC
  std::optional<long long> tts_sla_time = 1722168000;  // 2024-07-28 12:00:00 UTC
  std::string cpf = "168.995.350-09";  // a text with "*" makes the buyer "TK" + user_id
  std::string cpf_name = "Álvaro Mendes";
  std::string user_id = "7021436810468230477";
  std::string recipient_name = "Álvaro Mendes";
  std::string state = "São Paulo";  // district_info[1]: the state's full name
  std::vector<TiktokItem> items;
  std::string seller_discount = "0";
  std::string shipping_fee = "0";
};

class TiktokOrderService : public Service {
 public:
  static constexpr std::string_view kDetail = "/zivazivu/index.php/pedido/detalhe";
  static constexpr size_t kMaxPerDetail = 50;

  // tokens must outlive the service's use.
  explicit TiktokOrderService(const TokenService& tokens);

  // Adds or replaces the order of the same id.
  void Put(const TiktokOrder& order);
  // Changes the status of a known order ("CANCELLED" with its reason).
  void SetStatus(const std::string& id, const std::string& status,
                 const std::string& cancel_reason = "");

  // Answers the detail requests whose body has "ids"; others go on to the next service.
  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<std::string, TiktokOrder> orders_;
};

// The demo's TikTok Shop orders (DemoOrderNumbers::Tiktok()), with items the demo database knows.
std::vector<TiktokOrder> DemoTiktokOrders();

}  // namespace norvik::sim
