/*
 * Turns a JSON array of reply descriptions into simulator rules, one per element, in array order.
 * AddCannedReplies hands each element to the file-local readers, which throw std::runtime_error
 * when a text member is missing or of the wrong kind. It rewraps any library exception together
 * with the failing element's JSON text. LoadCannedReplies reads and parses a file before handing
 * the array on. The first bad element stops the loop, so the elements before it stay added.
 */
#include "canned_replies.h"

#include <fstream>
#include <stdexcept>

namespace norvik::sim {

namespace {

using nlohmann::json;

// Only a present string member passes. A number, such as "method": 1, throws like an absent member
// does, and the message carries the whole element so the failing entry can be found.
std::string Text(const json& entry, const char* name) {
  auto it = entry.find(name);
  if (it == entry.end() || !it->is_string()) {
    throw std::runtime_error(std::string("canned reply without text \"") + name +
                             "\": " + entry.dump());
  }
  return it->get<std::string>();
}

// Only an absent member takes the fallback. A present member of the wrong kind still throws
// through Text.
std::string OptionalText(const json& entry, const char* name, std::string fallback = "") {
  return entry.contains(name) ? Text(entry, name) : fallback;
}

// Everything is read before the rule is added, so a bad element adds nothing.
void AddCannedReply(Simulator& simulator, const json& entry) {
  if (!entry.is_object()) throw std::runtime_error("canned reply is not an object");
  std::string method = Text(entry, "method");
  std::string path = Text(entry, "path");
  std::string body_contains = OptionalText(entry, "bodyContains");
  std::string query_contains = OptionalText(entry, "queryContains");
  std::string content_type = OptionalText(entry, "contentType", "application/json");
  // at() throws a library exception when status is absent, and AddCannedReplies rewraps it with
  // the element's text.
  int status = entry.at("status").get<int>();
  // -1 stands for no limit, so Times() is skipped. Any value of 0 or more is passed on, including
  // 0.
  int times = entry.value("times", -1);
  int delay_ms = entry.value("delayMs", 0);
  bool drop = entry.value("drop", false);
  auto body = entry.find("body");
  // An absent body sends empty text and a string is sent as it is. An object, array or number goes
  // as its serialized JSON; for example, {"ok": true} is sent as {"ok":true}.
  std::string text = body == entry.end() ? std::string()
                     : body->is_string() ? body->get<std::string>()
                                         : body->dump();

  Rule& rule = simulator.On(method, path).Reply(status, text, content_type).Delay(delay_ms);
  // An empty filter is skipped, so "bodyContains": "" matches like no filter at all.
  if (!body_contains.empty()) rule.WhenBodyContains(body_contains);
  if (!query_contains.empty()) rule.WhenQueryContains(query_contains);
  if (times >= 0) rule.Times(times);
  if (drop) rule.Drop();
}

}  // namespace

void AddCannedReplies(Simulator& simulator, const json& replies) {
  if (!replies.is_array()) throw std::runtime_error("canned replies must be a JSON array");
  for (const json& entry : replies) {
    try {
      AddCannedReply(simulator, entry);
    } catch (const json::exception& e) {
      throw std::runtime_error("canned reply " + entry.dump() + ": " + e.what());
    }
  }
}

void LoadCannedReplies(Simulator& simulator, const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // Parsing with exceptions off makes invalid JSON a discarded value, checked on the next line,
  // instead of a library exception.
  json replies = json::parse(in, nullptr, false);
  if (replies.is_discarded()) throw std::runtime_error(file.string() + " is not valid JSON");
  AddCannedReplies(simulator, replies);
}

}  // namespace norvik::sim
