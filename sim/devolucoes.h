// Marketplace returns behind the gateway's POST kPath ("devolucao/detalhe"),
// one return per request, each marketplace with its own body and envelope:
// Shopee {"devolucao": "<id>"}, TikTok Shop {"page_size": "1", "next_page":
// "", "return_ids": ["<id>"]}, Shein {"returnOrderNoList": ["<id>"]}. Needs
// "Authorization: Bearer <gateway token>"; an unknown id is refused the
// marketplace's way.
#pragma once

#include <map>
#include <optional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

#include "service.h"

namespace norvik::sim {

class TokenService;

enum class ReturnMarketplace { Shopee, Tiktok, Shein };

class ReturnsService : public Service {
 public:
  static constexpr std::string_view kPath = "/zivazivu/index.php/devolucao/detalhe";

  // tokens must outlive the service's use.
  explicit ReturnsService(const TokenService& tokens);

  // The marketplace's record of a return, as the gateway hands it over: the
  // "response" of Shopee, an element of TikTok Shop's "return_orders" or of
  // Shein's "info".
  void SetReturn(ReturnMarketplace marketplace, const std::string& id,
                 nlohmann::ordered_json record);

  // A record the reply for id lists after the one asked for (TikTok Shop and
  // Shein), as a gateway that answers with more returns than it was asked.
  void ListAlso(ReturnMarketplace marketplace, const std::string& id,
                nlohmann::ordered_json record);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  const nlohmann::ordered_json* Find(ReturnMarketplace marketplace, const std::string& id) const;
  // The record asked for, then the records listed with it.
  nlohmann::ordered_json Listed(ReturnMarketplace marketplace, const std::string& id,
                                const nlohmann::ordered_json& found) const;

  const TokenService& tokens_;
  mutable std::mutex lock_;
  std::map<std::pair<ReturnMarketplace, std::string>, nlohmann::ordered_json> returns_;
  std::map<std::pair<ReturnMarketplace, std::string>, nlohmann::ordered_json> also_;
};

}  // namespace norvik::sim
