// The local ERP server's locator service: lists the installation's companies and their
// databases, behind Basic authorisation, with every reply encoded (masked with the locator
// table, deflated, prefixed with the start index and the plain length).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "config/locator_table.h"
#include "service.h"

namespace norvik::sim {

class LocatorService : public Service {
 public:
  static constexpr std::string_view kPrefix = "/services/rest/TAccessMethods";
  static constexpr std::string_view kListDatabasesPath =
      "/services/rest/TAccessMethods/ListDatabases";
  static constexpr std::string_view kDefaultUser = "zpx";
  static constexpr std::string_view kDefaultPassword = "e7b40c2f9a61d58e3f0b7a24c96d1e85";

  LocatorService();

  // The accepted Basic credentials. Default: kDefaultUser and kDefaultPassword.
  void SetCredentials(std::string user, std::string password);
  // The masking table. Default: LocatorTable().
  void SetTable(const LocatorTableBytes& table);
  // Start index written into the replies from now on (taken modulo 4096). Default: 1957.
  void SetStartIndex(std::uint32_t start);

  // The plain text (raw bytes, typically a JSON array) behind ListDatabases. Default: "[]".
  void SetListing(std::string plain);
  // The plain text answered for GET path (under kPrefix); replaces any earlier one.
  void SetText(std::string path, std::string plain);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  mutable std::mutex lock_;
  std::string user_;
  std::string password_;
  LocatorTableBytes table_;
  std::uint32_t start_ = 1957;
  std::map<std::string, std::string, std::less<>> texts_;
};

// An encoded reply body: start index and plain length (little-endian 32-bit), then the zlib
// stream of the plain bytes masked from the start index.
std::string EncodeLocatorBody(std::string_view plain, std::uint32_t start,
                              const LocatorTableBytes& table);

// "Basic " + Base64(user ":" password).
std::string BasicAuthorization(std::string_view user, std::string_view password);

}  // namespace norvik::sim
