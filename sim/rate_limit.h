// A marketplace's rate limit as a service plays it: the next requests are refused with 429
// and a Retry-After, a given number of times, before the service answers again.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "request.h"

namespace norvik::sim {

class RateLimit {
 public:
  // The next `times` requests get 429 with "Retry-After: <retry_after_seconds>"; -1 with no
  // Retry-After header.
  void Set(int times, int retry_after_seconds);
  // The refusal to send instead of an answer, with this body, while refusals are left.
  std::optional<Response> Take(const std::string& body);

 private:
  std::mutex lock_;
  int remaining_ = 0;
  int retry_after_ = 1;
};

}  // namespace norvik::sim
