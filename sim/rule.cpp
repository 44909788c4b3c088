/*
 * Defines one scripted reply: a method and an exact path, substrings the body and query must
 * contain, a fixed reply or a reply maker, and a count of uses. The builder methods lock the
 * shared mutex and return the rule for chaining. TakeLocked and MatchesLocked take no lock, so
 * their caller must hold it.
 */
#include "rule.h"

#include <algorithm>
#include <cctype>

namespace norvik::sim {

namespace {

constexpr const char* kHtmlPage =
    "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
    "<body><h1>Bad Gateway</h1></body></html>";

std::string ToUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

Rule::Rule(std::string method, std::string path, std::mutex& lock)
    : method_(ToUpper(std::move(method))), path_(std::move(path)), lock_(lock) {}

Rule& Rule::WhenBodyContains(std::string text) {
  std::lock_guard guard(lock_);
  body_needles_.push_back(std::move(text));
  return *this;
}

Rule& Rule::WhenQueryContains(std::string text) {
  std::lock_guard guard(lock_);
  query_needles_.push_back(std::move(text));
  return *this;
}

Rule& Rule::Reply(int status, std::string body, std::string content_type) {
  std::lock_guard guard(lock_);
  action_.response = Response{status, std::move(body), std::move(content_type), {}};
  // Reply and ReplyWith clear each other, so the last one called decides the answer; extra
  // headers, delay and drop are kept.
  action_.make = nullptr;
  return *this;
}

Rule& Rule::ReplyWith(ResponseMaker make) {
  std::lock_guard guard(lock_);
  action_.make = std::move(make);
  action_.response.reset();
  return *this;
}

Rule& Rule::WithHeader(std::string name, std::string value) {
  std::lock_guard guard(lock_);
  action_.extra_headers.emplace(std::move(name), std::move(value));
  return *this;
}

Rule& Rule::NotJson(int status) {
  // The page is the same whatever status is given.
  return Reply(status, kHtmlPage, "text/html");
}

Rule& Rule::Times(int n) {
  std::lock_guard guard(lock_);
  // A count of zero or less disables the rule, since TakeLocked refuses once remaining_ is 0.
  remaining_ = std::max(n, 0);
  return *this;
}

Rule& Rule::Delay(std::chrono::milliseconds delay) {
  std::lock_guard guard(lock_);
  action_.delay = delay;
  return *this;
}

Rule& Rule::Drop() {
  std::lock_guard guard(lock_);
  action_.drop = true;
  return *this;
}

int Rule::Hits() const {
  std::lock_guard guard(lock_);
  return hits_;
}

std::optional<RuleAction> Rule::TakeLocked(const RecordedRequest& request) {
  if (remaining_ == 0 || !MatchesLocked(request)) return std::nullopt;
  // Only a positive count goes down; a negative one, which Times never sets, lets the rule match
  // without limit.
  if (remaining_ > 0) --remaining_;
  ++hits_;
  return action_;
}

bool Rule::MatchesLocked(const RecordedRequest& request) const {
  if (request.method != method_ || request.path != path_) return false;
  auto contained_in = [](const std::string& haystack) {
    return [&haystack](const std::string& needle) {
      return haystack.find(needle) != std::string::npos;
    };
  };
  // Empty needle lists match any body or query.
  return std::all_of(body_needles_.begin(), body_needles_.end(), contained_in(request.body)) &&
         std::all_of(query_needles_.begin(), query_needles_.end(), contained_in(request.query));
}

}  // namespace norvik::sim
