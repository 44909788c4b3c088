/*
 * Two simulated hosts for the updater. UpdateService answers the version query from a per-program
 * table of version text and reply shape. DownloadHost is a TLS server on a loopback port that
 * serves named files whole, cut short, byte by byte or without end. A mutex guards each table and
 * the request log, because the download server answers on its own thread while SetFile and Remove
 * run on the caller's. The destructor raises stopping_ first, so slow and endless replies give up
 * before the server stops and its thread is joined.
 */
#include "atualizacoes.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "request.h"

namespace norvik::sim {
namespace {
Response Reply(int status, std::string body, std::string content_type) {
  Response response;
  response.status = status;
  response.body = std::move(body);
  response.content_type = std::move(content_type);
  return response;
}
constexpr const char* kHtml = "text/html; charset=UTF-8";
constexpr const char* kBinary = "application/octet-stream";
}  // namespace

void UpdateService::SetVersion(const std::string& program, const std::string& version,
                               VersionReply reply) {
  std::lock_guard guard(lock_);
  versions_[program] = {version, reply};
}

std::optional<Response> UpdateService::Handle(const RecordedRequest& request) {
  if (request.method != "GET" || request.path != kVersionPath) return std::nullopt;
  std::lock_guard guard(lock_);
  const auto found = versions_.find(request.Param("programa"));
  // An unknown program gets an empty 200 body, not an error status.
  if (found == versions_.end()) return Reply(200, "", kHtml);
  switch (found->second.reply) {
    case VersionReply::Quoted:
      return Reply(200, "\"" + found->second.text + "\"", kHtml);
    case VersionReply::Html:
      return Reply(200, "<html><body><h1>Manutenção</h1></body></html>", kHtml);
    case VersionReply::ServerError:
      return Reply(500, "<html><body>Internal Server Error</body></html>", kHtml);
  }
  // Reached only if reply holds a value outside the enumerators.
  return std::nullopt;
}

DownloadHost::DownloadHost(const std::string& cert_path, const std::string& key_path) {
  auto server = std::make_unique<httplib::SSLServer>(cert_path.c_str(), key_path.c_str());
  if (!server->is_valid())
    throw std::runtime_error("download host: unusable certificate or key: " + cert_path);
  // Every GET path is accepted. The file name is whatever follows the first kDownloadPrefix, or
  // empty when the path has none. Each name is logged before the lookup, so Requests shows misses
  // too.
  server->Get(".*", [this](const httplib::Request& in, httplib::Response& out) {
    const size_t at = in.path.find(kDownloadPrefix);
    const std::string name = at == std::string::npos ? "" : in.path.substr(at + kDownloadPrefix.size());
    File file;
    {
      std::lock_guard guard(lock_);
      requests_.push_back(name);
      const auto found = files_.find(name);
      if (found == files_.end()) {
        out.status = 404;
        out.set_content("<html>Not Found</html>", kHtml);
        return;
      }
      // The file is copied under the lock and served outside it, from a shared string the content
      // providers keep alive after the handler returns.
      file = found->second;
    }
    const auto content = std::make_shared<std::string>(std::move(file.content));
    switch (file.reply) {
      case FileReply::Whole:
        out.set_content(*content, kBinary);
        return;
      case FileReply::Truncated:
        // Announces the full length but delivers only the first half, then returns false to end
        // the reply, so the client gets a short body. For example, 10 bytes sends bytes 0 to 4.
        out.set_content_provider(content->size(), kBinary,
                                 [content](size_t offset, size_t, httplib::DataSink& sink) {
                                   const size_t half = content->size() / 2;
                                   if (offset < half) sink.write(content->data() + offset, half - offset);
                                   return offset < half;
                                 });
        return;
      case FileReply::Trickle:
        // Sends one byte per call after about 200 ms of 10 ms sleeps, checking stopping_ between
        // sleeps so the destructor is not held up.
        out.set_content_provider(
            content->size(), kBinary,
            [this, content](size_t offset, size_t, httplib::DataSink& sink) {
              for (int i = 0; i < 20 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (stopping_ || offset >= content->size()) return false;
              return sink.write(content->data() + offset, 1);
            });
        return;
      case FileReply::Endless:
        // Chunked with no length, writing 64 KiB chunks of 'x' until a write fails or stopping_ is
        // set.
        out.set_chunked_content_provider(kBinary, [this](size_t, httplib::DataSink& sink) {
          static const std::string chunk(64 * 1024, 'x');
          return !stopping_ && sink.write(chunk.data(), chunk.size());
        });
        return;
    }
  });
  server->set_keep_alive_timeout(1);
  // Binding first gives a free port known at once. The constructor then waits until the listening
  // thread reports running, so BaseUrl is usable on return.
  port_ = server->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("download host: cannot listen on 127.0.0.1");
  server_ = std::move(server);
  // The thread holds a raw pointer to the server owned by server_. This is sound because the
  // destructor joins the thread before server_ is destroyed.
  thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

DownloadHost::~DownloadHost() {
  // Set before stop(), so providers that are sleeping or streaming return false and the join does
  // not wait on them.
  stopping_ = true;
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string DownloadHost::BaseUrl() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

void DownloadHost::SetFile(const std::string& name, std::string content, FileReply reply) {
  std::lock_guard guard(lock_);
  files_[name] = {std::move(content), reply};
}

void DownloadHost::Remove(const std::string& name) {
  std::lock_guard guard(lock_);
  files_.erase(name);
}

std::vector<std::string> DownloadHost::Requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

}  // namespace norvik::sim
