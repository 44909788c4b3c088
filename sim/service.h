// A built-in service: answers the requests under the path prefixes it is registered for
// when no scripted rule answered them.
#pragma once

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

}  // namespace norvik::sim
