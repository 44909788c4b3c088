// A built-in service: answers the requests under the path prefixes it is registered for
// when no scripted rule answered them.
#pragma once

#include <functional>
#include <optional>

#include "request.h"

namespace norvik::sim {

class Service {
 public:
  virtual ~Service() = default;
  // Called from the server's worker threads, possibly concurrently. Returns the reply, or
  // nothing to let the next service (or the final 404) have the request.
  virtual std::optional<Response> Handle(const RecordedRequest& request) = 0;
};

// A check a real service makes before anything else: nothing when the request may go on,
// otherwise the refusal to send instead.
using AccessCheck = std::function<std::optional<Response>(const RecordedRequest&)>;

}  // namespace norvik::sim
