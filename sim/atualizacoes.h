// The maker's update services: the version service (GET kVersionPath?programa=<name>, the
// version as a quoted text) and the download host (GET kDownloadPrefix + <file>, the file
// with its Content-Length). Each program or file can be set to answer as a broken service
// does: an HTML page, a 500, a truncated transfer, a 404.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "service.h"

namespace norvik::sim {

class UpdateService : public Service {
 public:
  static constexpr std::string_view kVersionPath = "/index.php/versao/listar";
  static constexpr std::string_view kDownloadPrefix = "/atualizacoes/";

  enum class VersionReply { Quoted, Html, ServerError };
  // What the version service answers for the program; an unknown program gets "" (the
  // service's empty reply).
  void SetVersion(const std::string& program, const std::string& version,
                  VersionReply reply = VersionReply::Quoted);

  enum class FileReply { Whole, Truncated };
  // A file of the download host; an unknown file gets a 404.
  void SetFile(const std::string& name, std::string content, FileReply reply = FileReply::Whole);

  std::optional<Response> Handle(const RecordedRequest& request) override;

 private:
  struct Version {
    std::string text;
    VersionReply reply;
  };
  struct File {
    std::string content;
    FileReply reply;
  };
  mutable std::mutex lock_;
  std::map<std::string, Version> versions_;
  std::map<std::string, File> files_;
};

}  // namespace norvik::sim
