// The gateway's Shein order detail ("pedido/detalhe" with the array "orderNoList") and buyer
// address ("pedido/endereco"), answered from per-order state a test or the demo sets: the
// status (cancelled included), a buyer address that cannot be read. Documents are shaped like
// the marketplace's: "info" holds the orders, the address has a dashed postal code.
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

struct SheinItem {
  std::string goodsSn;
  std::string goodsId;
  std::string skuCode;
  std::string sellerSku;
  double price = 0;  // one unit (sellerCurrencyPrice)
};

struct SheinOrder {
  std::string orderNo;
  int status = 2;  // 2 to be shipped; 7 cancelled
  std::string cancel_reason;
  std::string orderTime = "2024-07-26T09:41:07-03:00";
  std::vector<SheinItem> items;
  std::string firstName = "Carla";
  std::string lastName = "Nogueira";
  std::string taxNo = "390.533.447-05";
  std::string province = "São Paulo";
  std::string postCode = "13010-000";
  bool address_fails = false;  // "pedido/endereco" refuses the order
};

class SheinOrderService : public Service {
 public:
  static constexpr std::string_view kDetail = "/zivazivu/index.php/pedido/detalhe";
  static constexpr std::string_view kAddress = "/zivazivu/index.php/pedido/endereco";
  static constexpr int kCancelled = 7;
  static constexpr size_t kMaxPerDetail = 30;

  // tokens must outlive the service's use.
  explicit SheinOrderService(const TokenService& tokens);

  // Adds or replaces the order of the same number.
  void Put(const SheinOrder& order);
  // Cancels a known order with its reason.
  void Cancel(const std::string& orderNo, const std::string& reason);
  // Whether the buyer address of a known order can be read.
  void SetAddressFails(const std::string& orderNo, bool fails);

  // Answers detail requests with "orderNoList" and address requests with "orderNo"; others go
  // on to the next service.
  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<std::string, SheinOrder> orders_;
};

// The demo's Shein orders (DemoOrderNumbers::Shein()), with items the demo database knows.
std::vector<SheinOrder> DemoSheinOrders();

}  // namespace norvik::sim
