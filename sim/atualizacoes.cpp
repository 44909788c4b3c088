#include "atualizacoes.h"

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
}  // namespace

void UpdateService::SetVersion(const std::string& program, const std::string& version,
                               VersionReply reply) {
  std::lock_guard guard(lock_);
  versions_[program] = {version, reply};
}

void UpdateService::SetFile(const std::string& name, std::string content, FileReply reply) {
  std::lock_guard guard(lock_);
  files_[name] = {std::move(content), reply};
}

std::optional<Response> UpdateService::Handle(const RecordedRequest& request) {
  if (request.method != "GET") return std::nullopt;
  std::lock_guard guard(lock_);
  if (request.path == kVersionPath) {
    const auto found = versions_.find(request.Param("programa"));
    if (found == versions_.end()) return Reply(200, "", kHtml);
    switch (found->second.reply) {
      case VersionReply::Quoted:
        return Reply(200, "\"" + found->second.text + "\"", kHtml);
      case VersionReply::Html:
        return Reply(200, "<html><body><h1>Manutenção</h1></body></html>", kHtml);
      case VersionReply::ServerError:
        return Reply(500, "<html><body>Internal Server Error</body></html>", kHtml);
    }
  }
  if (request.path.starts_with(kDownloadPrefix)) {
    const auto found = files_.find(request.path.substr(kDownloadPrefix.size()));
    if (found == files_.end()) return Reply(404, "<html>Not Found</html>", kHtml);
    Response file = Reply(200, found->second.content, "application/octet-stream");
    if (found->second.reply == FileReply::Truncated) {
      file.announced_length = file.body.size();
      file.body.resize(file.body.size() / 2);
    }
    return file;
  }
  return std::nullopt;
}

}  // namespace norvik::sim
