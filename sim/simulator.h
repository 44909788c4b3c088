// A scripted HTTP(S) server on 127.0.0.1 standing in for the marketplace gateway, its token
// service and the marketplace APIs. Every request is recorded; access checks refuse first,
// then scripted rules answer (newest first), then the built-in services, then a 404
// {"error":"not scripted"}.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "request.h"
#include "rule.h"
#include "service.h"
#include "token_service.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace norvik::sim {

class Simulator {
 public:
  // Plain HTTP.
  Simulator();
  // HTTPS with the given PEM certificate (chain) and private key.
  Simulator(std::string cert_path, std::string key_path);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // How long a kept connection may stay idle before the simulator closes it; 1 s unless set
  // before Start().
  void SetKeepAliveTimeout(int seconds) { keep_alive_seconds_ = seconds; }
  // Listens on 127.0.0.1 (port 0: any free port) and serves on a thread of its own.
  // Throws std::runtime_error when the port cannot be bound or the certificate is unusable.
  void Start(int port = 0);
  // Stops serving; requests waiting in a Delay() are cut short. Safe to call twice.
  void Stop();
  bool IsRunning() const;
  // Closes the connection a client keeps from its port remote_port (a request's remote_port),
  // as a server does with an idle connection. False when there is none.
  bool CloseConnection(int remote_port);

  int Port() const { return port_; }
  bool IsHttps() const { return !cert_path_.empty(); }
  std::string HostPort() const;  // "127.0.0.1:PORT"
  std::string BaseUrl() const;   // "https://127.0.0.1:PORT" or "http://..."

  // Scripting. The rule stays valid until Reset().
  Rule& On(std::string method, std::string path);
  // Forgets every rule and every recorded request (services and accounts stay).
  void Reset();

  // Recorded requests, in arrival order.
  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(std::string_view path) const;
  void ClearRequests();
  // Whether requests are recorded (from now on); a long run that asserts
  // nothing on them (a benchmark) turns it off, so its memory stays flat.
  void SetRecording(bool on);
  // Waits until at least count requests have been recorded; false on time-out.
  bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

  // Built-in services answer requests whose path starts with path_prefix and that no rule
  // took; the most recently added service is asked first.
  void AddService(std::string path_prefix, std::shared_ptr<Service> service);

  // Requests whose path starts with path_prefix are shown to check first, before any rule or
  // service: its refusal is the reply. A later check under the same prefix adds to the earlier.
  void RequireAccess(std::string path_prefix, AccessCheck check);

  TokenService& Tokens() { return *tokens_; }
  void AddAccount(const std::string& client_id, const std::string& client_secret,
                  const std::string& seller_id = "");
  bool IsValidGatewayToken(std::string_view token) const;
  void ExpireTokens();

 private:
  struct Mount {
    std::string prefix;
    std::shared_ptr<Service> service;
  };

  void Handle(const httplib::Request& in, const std::string& body, httplib::Response& out);
  RecordedRequest Record(const httplib::Request& in, const std::string& body);
  std::optional<RuleAction> TakeRule(const RecordedRequest& request);
  std::optional<Response> AskServices(const RecordedRequest& request);
  std::optional<Response> CheckAccess(const RecordedRequest& request);
  // False when the simulator stopped during the wait.
  bool Wait(std::chrono::milliseconds delay);

  const std::string cert_path_;
  const std::string key_path_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  int keep_alive_seconds_ = 1;

  mutable std::mutex rules_lock_;
  std::list<Rule> rules_;  // newest first; a list keeps handed-out references valid

  mutable std::mutex records_lock_;
  mutable std::condition_variable records_changed_;
  std::vector<RecordedRequest> records_;
  bool recording_ = true;

  mutable std::mutex services_lock_;
  std::vector<Mount> services_;
  std::vector<std::pair<std::string, AccessCheck>> access_checks_;
  std::shared_ptr<TokenService> tokens_;

  std::mutex stop_lock_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
};

}  // namespace norvik::sim
