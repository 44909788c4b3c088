// Requests as the simulator records them and the replies it sends back.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace norvik::sim {

// Ordered name/value pairs; a name may repeat.
using Fields = std::multimap<std::string, std::string>;

// One request exactly as it arrived.
struct RecordedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // raw query string, without the "?"
  Fields params;      // decoded query parameters
  Fields headers;     // names lower-cased, values as sent
  std::string body;   // raw bytes
  int remote_port = 0;  // the client's port: which connection the request came on

  // First value of a header (name in any case); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // First value of a query parameter; empty when absent.
  std::string Param(std::string_view name) const;
  // Fields of the body, decoded, when the content type says it is a form
  // (application/x-www-form-urlencoded); none otherwise, as a real form reader sees it.
  Fields FormFields() const;
  // The token of an "Authorization: Bearer <token>" header; empty when there is none.
  std::string BearerToken() const;
};

// What a rule or a service answers.
struct Response {
  int status = 200;
  std::string body;  // raw bytes
  std::string content_type = "application/json";
  Fields headers;  // extra headers
  // Announced length when more than the body: the body is sent, then the connection ends (a
  // truncated transfer). 0: the body's own length.
  size_t announced_length = 0;
};

std::string ToLower(std::string_view text);
// Decodes %XX escapes; "+" becomes a blank when plus_is_space is set.
std::string UrlDecode(std::string_view text, bool plus_is_space = true);
// Splits "a=1&b=x%20y" into decoded fields.
Fields ParseUrlEncoded(std::string_view text);
// Shortcut for a JSON reply.
Response JsonResponse(int status, std::string body);
// A new 32-hex-digit "request_id", as the gateway's replies carry.
std::string RequestId();

}  // namespace norvik::sim
