// The gateway's Shopee order detail ("pedido/detalhe") and payment detail ("pagamento/detalhe"),
// answered from per-order state a test or the demo sets: paid or unpaid, cancelled, fulfilled by
// the marketplace, or a document missing members. Amounts agree between the two replies.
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

struct ShopeeItem {
  long long item_id = 0;
  std::string item_sku;
  std::string model_id;
  std::string model_sku;
  int quantity = 1;
  double original_price = 0;    // line total before discount
  double discounted_price = 0;  // line total paid
};

struct ShopeeOrder {
  std::string order_sn;
  std::string status = "READY_TO_SHIP";  // "UNPAID", "CANCELLED", ...
  bool fulfilled_by_shopee = false;
  std::string cancel_reason;
  long long create_time = 1721916131;  // 2024-07-25 14:02:11 UTC
  std::string buyer_name = "Álvaro Mendes";
  // Masked text ("****") or null (as the marketplace's own published sample
  // has it) makes the buyer "SH" + id.
  std::optional<std::string> buyer_cpf = "529.982.247-25";
  long long buyer_user_id = 12345;
  std::vector<ShopeeItem> items;
  double voucher_from_seller = 0;
  double shipping_fee = 0;
  bool malformed = false;  // the detail lacks "total_amount"
};

class ShopeeOrderService : public Service {
 public:
  static constexpr std::string_view kDetail = "/zivazivu/index.php/pedido/detalhe";
  static constexpr std::string_view kPayment = "/zivazivu/index.php/pagamento/detalhe";
  static constexpr std::string_view kNotFound = "the order is not found";
  // At most this many numbers per detail request, as the marketplace allows.
  static constexpr size_t kMaxPerDetail = 50;

  // tokens must outlive the service's use.
  explicit ShopeeOrderService(const TokenService& tokens);

  // Adds or replaces the order of the same number.
  void Put(const ShopeeOrder& order);
  // Changes the status of a known order ("UNPAID" -> "READY_TO_SHIP", "CANCELLED").
  void SetStatus(const std::string& order_sn, const std::string& status);
  // The detail document of a known order, as the gateway hands it out.
  std::string DetailOf(const std::string& order_sn) const;

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  Response Detail(const std::string& list) const;
  Response Payment(const std::string& order_sn) const;

  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<std::string, ShopeeOrder> orders_;
};

// The demo's Shopee orders (DemoOrderNumbers::Shopee()): paid, with items the demo database knows.
std::vector<ShopeeOrder> DemoShopeeOrders();

}  // namespace norvik::sim
