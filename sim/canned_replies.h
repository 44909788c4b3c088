// Rules read from JSON, for running the simulator as a program.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "simulator.h"

namespace norvik::sim {

// Adds one rule per element of an array of objects:
//   {"method", "path", "status", "body",                     required
//    "bodyContains", "queryContains", "contentType",         optional
//    "times", "delayMs", "drop"}                               optional
// A body that is not a string is sent as its JSON text. Later elements take precedence,
// as with Simulator::On(). Throws std::runtime_error on a malformed element.
void AddCannedReplies(Simulator& simulator, const nlohmann::json& replies);
void LoadCannedReplies(Simulator& simulator, const std::filesystem::path& file);

}  // namespace norvik::sim
