// Shopee listings behind the gateway's product operations: POST
// kPath + "/atualizar_estoque" sets the stock of a listing's models, POST
// kPath + "/detalhe" tells a listing's status. Both need "Authorization: Bearer
// <gateway token>". The last stock received per model is kept.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "service.h"

namespace norvik::sim {

class TokenService;

class ShopeeStockService : public Service {
 public:
  static constexpr std::string_view kPath = "/zivazivu/index.php/produto";

  // tokens must outlive the service's use.
  explicit ShopeeStockService(const TokenService& tokens);

  // A listing with its models; a status other than "NORMAL" refuses stock as
  // Shopee does ("abnormal").
  void SetItem(uint64_t item_id, const std::string& status, const std::vector<uint64_t>& models);
  // The last stock accepted for the model; none when nothing was accepted.
  std::optional<long long> LastStock(uint64_t item_id, uint64_t model_id) const;

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  struct Item {
    std::string status;
    std::map<uint64_t, std::optional<long long>> stock;  // by model id
  };
  Response UpdateStock(const std::string& body);
  Response Detail(const std::string& body) const;

  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<uint64_t, Item> items_;
};

}  // namespace norvik::sim
