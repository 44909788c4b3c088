/*
 * Helpers for reading recorded requests: header lookups lower-case the name to match the stored
 * keys, form and query text are split and percent-decoded, and replies are built with a JSON
 * default content type.
 */
#include "request.h"

#include <atomic>
#include <cctype>
#include <cstdio>

namespace norvik::sim {

namespace {

// -1 marks a non-hex digit, which makes UrlDecode keep the escape as written.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FirstValue(const Fields& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  return FirstValue(headers, ToLower(name));
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  return headers.contains(ToLower(name));
}

std::string RecordedRequest::Param(std::string_view name) const {
  return FirstValue(params, std::string(name));
}

Fields RecordedRequest::FormFields() const {
  std::string type = ToLower(Header("content-type"));
  // Parameters and trailing blanks are dropped, so "Application/x-www-form-urlencoded;
  // charset=UTF-8" still counts as a form.
  type = type.substr(0, type.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (type != "application/x-www-form-urlencoded") return {};
  return ParseUrlEncoded(body);
}

std::string RecordedRequest::BearerToken() const {
  const std::string value = Header("authorization");
  constexpr std::string_view kBearer = "bearer ";
  // The scheme matches in any case and needs at least one character after it, so "Bearer " alone
  // gives an empty token.
  if (value.size() <= kBearer.size() || ToLower(value.substr(0, kBearer.size())) != kBearer) {
    return {};
  }
  return value.substr(kBearer.size());
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string UrlDecode(std::string_view text, bool plus_is_space) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Example: "a+b%20c" decodes to "a b c", while "%zz" and a '%' too near the end stay as
    // written.
    if (c == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(plus_is_space && c == '+' ? ' ' : c);
  }
  return decoded;
}

Fields ParseUrlEncoded(std::string_view text) {
  Fields fields;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    // Empty pairs such as the one in "a=1&&b=2" are skipped, and a pair with no '=' gets an empty
    // value.
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    fields.emplace(UrlDecode(name), UrlDecode(value));
  }
  return fields;
}

std::string RequestId() {
  // fetch_add gives each call its own value, even across threads; it is printed zero-padded to 32
  // hex digits, and the buffer holds those plus the terminator.
  static std::atomic<unsigned long long> next{0x5d3a9e10c4f2ULL};
  char text[33];
  std::snprintf(text, sizeof(text), "%032llx", next.fetch_add(1));
  return text;
}

Response JsonResponse(int status, std::string body) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

}  // namespace norvik::sim
