/*
 * Counts down the refusals given by Set, one per Take, under a mutex; Set replaces the count
 * rather than adding to it.
 */
#include "rate_limit.h"

namespace norvik::sim {

void RateLimit::Set(int times, int retry_after_seconds) {
  std::lock_guard guard(lock_);
  remaining_ = times;
  retry_after_ = retry_after_seconds;
}

std::optional<Response> RateLimit::Take(const std::string& body) {
  std::lock_guard guard(lock_);
  if (remaining_ <= 0) return std::nullopt;
  --remaining_;
  Response response = JsonResponse(429, body);
  // A negative delay leaves the header out.
  if (retry_after_ >= 0) response.headers.emplace("Retry-After", std::to_string(retry_after_));
  return response;
}

}  // namespace norvik::sim
