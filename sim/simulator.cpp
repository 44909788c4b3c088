/*
 * Runs a loopback HTTP or HTTPS server whose every request goes through Handle: it is recorded,
 * shown to the access checks, matched against the scripted rules, offered to the mounted services
 * and finally answered 404. Rules, records, services and the stop flag each sit behind their own
 * mutex, because handlers run on the server's worker threads while a test scripts and inspects
 * from its own. Stop must run before the server object is dropped, and the destructor calls it;
 * after Stop, Start may be called again.
 */
#include "simulator.h"

#include <httplib.h>

#include <stdexcept>

#include "connection_drop.h"

namespace norvik::sim {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// When the response announces more bytes than its body holds, the body goes out through a content
// provider. Its first call writes everything from offset on, and the next call, at offset equal to
// the body size, returns false so the server ends the reply short. Example: announced 100 with a
// 40-byte body sends 40 bytes, then breaks off 60 short.
void Send(const Response& response, httplib::Response& out) {
  out.status = response.status;
  for (const auto& [name, value] : response.headers) out.set_header(name, value);
  if (response.announced_length > response.body.size()) {
    out.set_content_provider(
        response.announced_length, response.content_type,
        [body = response.body](size_t offset, size_t, httplib::DataSink& sink) {
          if (offset < body.size()) sink.write(body.data() + offset, body.size() - offset);
          return offset < body.size();
        });
    return;
  }
  out.set_content(response.body, response.content_type);
}

// Answers with headers announcing a body that never comes, then ends the connection: the
// fallback where the connection cannot be cut before anything is sent.
void SendTruncated(httplib::Response& out) {
  out.status = 200;
  out.set_content_provider(1024, "application/json",
                           [](size_t, size_t, httplib::DataSink&) { return false; });
}

std::string ReadBody(const httplib::Request& in, const httplib::ContentReader& read) {
  std::string body;
  auto append = [&body](const char* data, size_t size) {
    body.append(data, size);
    return true;
  };
  if (in.is_multipart_form_data()) {
    // The reader hands out the parts one by one; they are recorded as a multipart body again,
    // with the request's boundary, so part names and file names can be checked.
    const std::string type = in.get_header_value("Content-Type");
    const size_t at = type.find("boundary=");
    // The boundary is the whole rest of the Content-Type header after "boundary=" (9 characters),
    // or empty without one.
    const std::string boundary = at == std::string::npos ? "" : type.substr(at + 9);
    bool first = true;
    read(
        [&](const httplib::MultipartFormData& part) {
          body += (first ? "--" : "\r\n--") + boundary +
                  "\r\nContent-Disposition: form-data; name=\"" + part.name + "\"";
          if (!part.filename.empty()) body += "; filename=\"" + part.filename + "\"";
          body += "\r\n";
          if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
          body += "\r\n";
          first = false;
          return true;
        },
        append);
    // The closing delimiter is added only when at least one part arrived, so a form with no parts
    // records an empty body.
    if (!first) body += "\r\n--" + boundary + "--\r\n";
  } else {
    read(append);
  }
  return body;
}

}  // namespace

Simulator::Simulator() : Simulator(std::string(), std::string()) {}

Simulator::Simulator(std::string cert_path, std::string key_path)
    : cert_path_(std::move(cert_path)),
      key_path_(std::move(key_path)),
      tokens_(std::make_shared<TokenService>()) {
  // One TokenService is mounted under each of the three paths, so they share its accounts and
  // tokens.
  for (std::string_view path :
       {TokenService::kTokenPath, TokenService::kVariablesPath, TokenService::kAccessTokenPath}) {
    AddService(std::string(path), tokens_);
  }
}

Simulator::~Simulator() {
  Stop();
}

void Simulator::Start(int port) {
  if (server_) throw std::runtime_error("simulator already started");
  std::unique_ptr<httplib::Server> server;
  if (IsHttps()) {
    auto tls = std::make_unique<httplib::SSLServer>(cert_path_.c_str(), key_path_.c_str());
    if (!tls->is_valid()) {
      throw std::runtime_error("simulator: unusable certificate or key: " + cert_path_);
    }
    server = std::move(tls);
  } else {
    server = std::make_unique<httplib::Server>();
  }
  // Bodies are read through a content reader: the server's own body reading refuses
  // form-urlencoded bodies over 8 KiB.
  auto handler = [this](const httplib::Request& in, httplib::Response& out) {
    Handle(in, in.body, out);
  };
  auto reading_handler = [this](const httplib::Request& in, httplib::Response& out,
                                const httplib::ContentReader& read) {
    Handle(in, ReadBody(in, read), out);
  };
  server->Get(".*", handler);
  server->Options(".*", handler);
  // Requests without a body skip the content readers.
  server->Post(".*", handler).Post(".*", reading_handler);
  server->Put(".*", handler).Put(".*", reading_handler);
  server->Patch(".*", handler).Patch(".*", reading_handler);
  server->Delete(".*", handler).Delete(".*", reading_handler);
  server->set_keep_alive_timeout(keep_alive_seconds_);
  // Replies go out at once instead of waiting for the client's acknowledgement.
  server->set_tcp_nodelay(true);

  // Port 0 lets the system choose; bind_to_any_port returns that port or -1. A fixed port maps to
  // itself or -1, so bound is the port in use or a failure.
  int bound = port == 0 ? server->bind_to_any_port(kLoopback)
                        : (server->bind_to_port(kLoopback, port) ? port : -1);
  if (bound <= 0) {
    throw std::runtime_error("simulator: cannot listen on " + std::string(kLoopback) + ":" +
                             std::to_string(port));
  }
  {
    std::lock_guard guard(stop_lock_);
    // Cleared so that after a restart, delays are not cut short by the previous Stop.
    stopping_ = false;
  }
  port_ = bound;
  server_ = std::move(server);
  // The thread holds a raw pointer; server_ is reset only in Stop, after this thread has been
  // joined.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  // stop() is ignored by a server that is not running yet, so let it get there first.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Simulator::Stop() {
  if (!server_) return;
  {
    std::lock_guard guard(stop_lock_);
    // The flag is raised and waiters are woken before the server stops, so handlers sleeping in
    // Wait return instead of holding up the join for a whole scripted delay.
    stopping_ = true;
  }
  stop_requested_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

bool Simulator::CloseConnection(int remote_port) {
  return ShutDownConnection(port_, remote_port);
}

bool Simulator::IsRunning() const {
  return server_ && server_->is_running();
}

std::string Simulator::HostPort() const {
  return std::string(kLoopback) + ":" + std::to_string(port_);
}

std::string Simulator::BaseUrl() const {
  return (IsHttps() ? "https://" : "http://") + HostPort();
}

Rule& Simulator::On(std::string method, std::string path) {
  std::lock_guard guard(rules_lock_);
  // Inserted at the front, so TakeRule, which walks from the front, tries the newest rule first.
  return rules_.emplace_front(std::move(method), std::move(path), rules_lock_);
}

void Simulator::Reset() {
  {
    std::lock_guard guard(rules_lock_);
    rules_.clear();
  }
  ClearRequests();
}

std::vector<RecordedRequest> Simulator::Requests() const {
  std::lock_guard guard(records_lock_);
  // A copy taken under the lock, which the caller may keep while handlers go on recording.
  return records_;
}

std::vector<RecordedRequest> Simulator::RequestsTo(std::string_view path) const {
  std::lock_guard guard(records_lock_);
  std::vector<RecordedRequest> matching;
  for (const RecordedRequest& request : records_) {
    if (request.path == path) matching.push_back(request);
  }
  return matching;
}

void Simulator::ClearRequests() {
  std::lock_guard guard(records_lock_);
  records_.clear();
}

void Simulator::SetRecording(bool on) {
  std::lock_guard guard(records_lock_);
  recording_ = on;
}

bool Simulator::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock guard(records_lock_);
  // The predicate is checked before waiting, so a count already reached returns true at once;
  // while recording is off the count cannot grow and the wait runs to its time-out.
  return records_changed_.wait_for(guard, timeout, [&] { return records_.size() >= count; });
}

void Simulator::AddService(std::string path_prefix, std::shared_ptr<Service> service) {
  std::lock_guard guard(services_lock_);
  // The newest mount is asked first, so the constructor's token mounts end up behind any later
  // service.
  services_.insert(services_.begin(), Mount{std::move(path_prefix), std::move(service)});
}

void Simulator::AddAccount(const std::string& client_id, const std::string& client_secret,
                           const std::string& seller_id) {
  tokens_->AddAccount(client_id, client_secret, seller_id);
}

bool Simulator::IsValidGatewayToken(std::string_view token) const {
  return tokens_->IsValidGatewayToken(token);
}

void Simulator::ExpireTokens() {
  tokens_->ExpireTokens();
}

// Requests are recorded before anything can refuse or drop them, so refused, dropped and
// unscripted requests all show up in Requests(). A rule action that passes through falls on to the
// services after any delay it asked for.
void Simulator::Handle(const httplib::Request& in, const std::string& body,
                       httplib::Response& out) {
  RecordedRequest request = Record(in, body);
  if (std::optional<Response> refusal = CheckAccess(request)) return Send(*refusal, out);
  std::optional<RuleAction> action = TakeRule(request);
  if (action) {
    // A delay cut short by Stop is handled like a drop: no reply is sent.
    bool stopped = action->delay.count() > 0 && !Wait(action->delay);
    if (stopped || action->drop) {
      // When the connection cannot be shut down from here, SendTruncated gives the client a reply
      // that breaks off instead.
      if (!ShutDownConnection(in.local_port, in.remote_port)) SendTruncated(out);
      return;
    }
    if (!action->PassesThrough()) {
      Response response = action->response ? *action->response : action->make(request);
      response.headers.insert(action->extra_headers.begin(), action->extra_headers.end());
      return Send(response, out);
    }
  }
  if (std::optional<Response> answer = AskServices(request)) return Send(*answer, out);
  Send(JsonResponse(404, R"({"error":"not scripted"})"), out);
}

RecordedRequest Simulator::Record(const httplib::Request& in, const std::string& body) {
  RecordedRequest request;
  request.method = in.method;
  request.path = in.path;
  size_t question = in.target.find('?');
  // The query is the raw text after the first '?' of the target, e.g. "/a?x=1&y=2" gives
  // "x=1&y=2", and it is also parsed into params.
  if (question != std::string::npos) request.query = in.target.substr(question + 1);
  request.params = ParseUrlEncoded(request.query);
  for (const auto& [name, value] : in.headers) {
    // The server adds these bookkeeping entries itself; they were never sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    // Names are stored lower-cased, so lookups do not depend on the client's spelling.
    request.headers.emplace(ToLower(name), value);
  }
  request.body = body;
  request.remote_port = in.remote_port;
  {
    std::lock_guard guard(records_lock_);
    // The request is still returned for handling when recording is off, and waiters are woken
    // either way.
    if (recording_) records_.push_back(request);
  }
  records_changed_.notify_all();
  return request;
}

std::optional<RuleAction> Simulator::TakeRule(const RecordedRequest& request) {
  std::lock_guard guard(rules_lock_);
  for (Rule& rule : rules_) {
    // rules_lock_ is held for the whole walk, so On and Reset on other threads wait until this
    // request has found its rule.
    if (std::optional<RuleAction> action = rule.TakeLocked(request)) return action;
  }
  return std::nullopt;
}

std::optional<Response> Simulator::AskServices(const RecordedRequest& request) {
  std::vector<Mount> services;
  {
    std::lock_guard guard(services_lock_);
    // The mounts are copied under the lock and asked without it, so each service's Handle runs
    // with services_lock_ free. The shared_ptr copies keep every service alive for the call.
    services = services_;
  }
  for (const Mount& mount : services) {
    if (!request.path.starts_with(mount.prefix)) continue;
    // A service that returns nullopt lets the next mount with a matching prefix try, e.g. two
    // stock services on one path.
    if (std::optional<Response> answer = mount.service->Handle(request)) return answer;
  }
  return std::nullopt;
}

void Simulator::RequireAccess(std::string path_prefix, AccessCheck check) {
  std::lock_guard guard(services_lock_);
  // Checks run in the order they were added, and the first refusal is the reply.
  access_checks_.emplace_back(std::move(path_prefix), std::move(check));
}

std::optional<Response> Simulator::CheckAccess(const RecordedRequest& request) {
  std::vector<std::pair<std::string, AccessCheck>> checks;
  {
    std::lock_guard guard(services_lock_);
    checks = access_checks_;
  }
  for (const auto& [prefix, check] : checks) {
    if (!request.path.starts_with(prefix)) continue;
    if (std::optional<Response> refusal = check(request)) return refusal;
  }
  return std::nullopt;
}

bool Simulator::Wait(std::chrono::milliseconds delay) {
  std::unique_lock guard(stop_lock_);
  // True when the whole delay passed. False when stopping_ was set before or during it, because
  // the predicate is checked before sleeping.
  return !stop_requested_.wait_for(guard, delay, [this] { return stopping_; });
}

}  // namespace norvik::sim
