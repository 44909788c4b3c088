/*
 * Builds the locator service's encoded replies. EncodeLocatorBody masks the text with LocatorMask,
 * deflates it with zlib and puts the header in front. LocatorService keeps the credentials, table,
 * start index and texts per path under one lock, and encodes the matching text on each authorised
 * GET.
 */
#include "locator_service.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace norvik::sim {

namespace {

void PutLittleEndian32(std::string& out, std::uint32_t value) {
  // Least significant byte first: the start index 1957 (0x7A5) is written as A5 07 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeLocatorBody(std::string_view plain, std::uint32_t start,
                              const LocatorTableBytes& table) {
  std::vector<std::uint8_t> masked(plain.begin(), plain.end());
  LocatorMask(masked, start, table);
  // compressBound gives room for the worst case; compress2 then shrinks size to the stream's real
  // length, and only that much is appended.
  uLongf size = compressBound(static_cast<uLong>(masked.size()));
  std::vector<Bytef> packed(size);
  if (compress2(packed.data(), &size, masked.data(), static_cast<uLong>(masked.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  std::string body;
  PutLittleEndian32(body, start);
  // The length written is that of the plain text, not of the compressed stream.
  PutLittleEndian32(body, static_cast<std::uint32_t>(plain.size()));
  body.append(reinterpret_cast<const char*>(packed.data()), size);
  return body;
}

std::string BasicAuthorization(std::string_view user, std::string_view password) {
  const std::string pair = std::string(user) + ":" + std::string(password);
  // Four characters per started group of three bytes, plus one for the terminating NUL that
  // EVP_EncodeBlock writes; the resize to its returned count drops that NUL. A 5-byte pair needs 8
  // + 1.
  std::string encoded(4 * ((pair.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                reinterpret_cast<const unsigned char*>(pair.data()),
                                static_cast<int>(pair.size()));
  encoded.resize(static_cast<size_t>(n));
  return "Basic " + encoded;
}

LocatorService::LocatorService()
    : user_(kDefaultUser), password_(kDefaultPassword), table_(LocatorTable()) {
  texts_.emplace(kListDatabasesPath, "[]");
}

void LocatorService::SetCredentials(std::string user, std::string password) {
  std::lock_guard guard(lock_);
  user_ = std::move(user);
  password_ = std::move(password);
}

void LocatorService::SetTable(const LocatorTableBytes& table) {
  std::lock_guard guard(lock_);
  table_ = table;
}

void LocatorService::SetStartIndex(std::uint32_t start) {
  std::lock_guard guard(lock_);
  // With a 4096-entry table, 5000 becomes 904.
  start_ = start % kLocatorTableSize;
}

void LocatorService::SetListing(std::string plain) {
  SetText(std::string(kListDatabasesPath), std::move(plain));
}

void LocatorService::SetText(std::string path, std::string plain) {
  std::lock_guard guard(lock_);
  texts_.insert_or_assign(std::move(path), std::move(plain));
}

std::optional<Response> LocatorService::Handle(const RecordedRequest& request) {
  std::lock_guard guard(lock_);
  const auto text = texts_.find(request.path);
  if (text == texts_.end()) return std::nullopt;
  if (request.method != "GET") {
    return Response{405, "Method Not Allowed", "text/plain", {}};
  }
  // An exact string compare: the header must match "Basic " and the encoding byte for byte.
  if (request.Header("Authorization") != BasicAuthorization(user_, password_)) {
    return Response{401, "Unauthorized", "text/plain", {{"WWW-Authenticate", "Basic"}}};
  }
  return Response{
      200, EncodeLocatorBody(text->second, start_, table_), "application/octet-stream", {}};
}

}  // namespace norvik::sim
