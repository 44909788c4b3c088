// The maker's update services. The version service (GET kVersionPath?programa=<name>, the
// version as a quoted text), mounted on a Simulator; each program can be set to answer as a
// broken service does (an HTML page, a 500). The download host: a server of its own on
// 127.0.0.1 that serves GET <any prefix>/atualizacoes/<file> with its Content-Length, each
// file whole or as a hostile host sends it: cut short, trickling a byte at a time, or
// without end.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "service.h"

namespace httplib {
class Server;
}

namespace norvik::sim {

class UpdateService : public Service {
 public:
  static constexpr std::string_view kVersionPath = "/index.php/versao/listar";

  enum class VersionReply { Quoted, Html, ServerError };
  // What the version service answers for the program; an unknown program gets "" (the
  // service's empty reply).
  void SetVersion(const std::string& program, const std::string& version,
                  VersionReply reply = VersionReply::Quoted);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  struct Version {
    std::string text;
    VersionReply reply;
  };
  mutable std::mutex lock_;
  std::map<std::string, Version> versions_;
};

class DownloadHost {
 public:
  static constexpr std::string_view kDownloadPrefix = "/atualizacoes/";

  // HTTPS with the given PEM certificate (chain) and private key; listens at once.
  DownloadHost(const std::string& cert_path, const std::string& key_path);
  ~DownloadHost();
  DownloadHost(const DownloadHost&) = delete;
  DownloadHost& operator=(const DownloadHost&) = delete;

  std::string BaseUrl() const;  // "https://127.0.0.1:PORT"

  enum class FileReply {
    Whole,
    Truncated,  // half the bytes, then the connection ends
    Trickle,    // a byte every 200 ms
    Endless,    // chunks without end, whatever the file
  };
  // A file of the host; an unknown file gets a 404.
  void SetFile(const std::string& name, std::string content, FileReply reply = FileReply::Whole);
  // The file is no longer served.
  void Remove(const std::string& name);
  // The file names asked so far, in order.
  std::vector<std::string> Requests() const;

 private:
  struct File {
    std::string content;
    FileReply reply;
  };
  mutable std::mutex lock_;
  std::map<std::string, File> files_;
  std::vector<std::string> requests_;
  std::atomic<bool> stopping_{false};
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace norvik::sim
