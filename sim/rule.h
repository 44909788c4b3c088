// A scripted answer: which requests it matches and what it does with them.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "request.h"

namespace norvik::sim {

using ResponseMaker = std::function<Response(const RecordedRequest&)>;

// What the simulator does with a request a rule took.
struct RuleAction {
  std::chrono::milliseconds delay{0};
  bool drop = false;
  std::optional<Response> response;  // fixed reply
  ResponseMaker make;                // or a reply built from the request
  Fields extra_headers;              // added to either
  // Neither a reply nor a drop: the request goes on to the built-in services (after the delay).
  bool PassesThrough() const { return !drop && !response && !make; }
};

// Obtained from Simulator::On(); stays valid until Simulator::Reset(). Every setter returns
// the rule so calls can be chained. Conditions added with When...() must all hold.
class Rule {
 public:
  Rule(std::string method, std::string path, std::mutex& lock);
  Rule(const Rule&) = delete;
  Rule& operator=(const Rule&) = delete;

  Rule& WhenBodyContains(std::string text);
  Rule& WhenQueryContains(std::string text);

  Rule& Reply(int status, std::string body, std::string content_type = "application/json");
  Rule& ReplyWith(ResponseMaker make);
  Rule& WithHeader(std::string name, std::string value);
  // An HTML page instead of JSON.
  Rule& NotJson(int status = 200);

  // Answers at most n requests, then no longer matches.
  Rule& Times(int n);
  // Waits before answering (or before dropping, or before passing on).
  Rule& Delay(std::chrono::milliseconds delay);
  Rule& Delay(int milliseconds) { return Delay(std::chrono::milliseconds(milliseconds)); }
  // Closes the connection without sending anything.
  Rule& Drop();

  // Requests this rule has taken so far.
  int Hits() const;

  // Used by the simulator with the lock held: takes the request when the rule matches it and
  // has answers left.
  std::optional<RuleAction> TakeLocked(const RecordedRequest& request);

 private:
  bool MatchesLocked(const RecordedRequest& request) const;

  const std::string method_;
  const std::string path_;
  std::mutex& lock_;
  std::vector<std::string> body_needles_;
  std::vector<std::string> query_needles_;
  RuleAction action_;
  int remaining_ = -1;  // -1: unlimited
  int hits_ = 0;
};

}  // namespace norvik::sim
