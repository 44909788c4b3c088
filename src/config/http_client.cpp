#include "config/http_client.h"

#include <curl/curl.h>

#include <QFile>
#include <algorithm>
#include <QUrl>
#include <mutex>

#include "config/deploy_settings.h"

namespace norvik {
namespace {
std::once_flag gGlobalInit;
std::mutex gCaMutex;
QByteArray gCaBlob;
quint64 gCaSerial = 0;  // serial of the settings gCaBlob was made from; 0: none

// The system's authorities followed by the configured extra bundle; empty
// when there is no extra bundle (libcurl then uses the system's alone).
// Raises HttpFailure when the configured bundle can't be used.
QByteArray TrustedAuthorities() {
  const DeploySettings settings = DeploySettings::Get();
  std::lock_guard lock(gCaMutex);
  if (gCaSerial == settings.Serial()) return gCaBlob;
  const QString extra = settings.Value("TLS", "CA_BUNDLE").trimmed();
  QByteArray blob;
  if (!extra.isEmpty()) {
    QFile file(extra);
    const QByteArray bundle = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!bundle.contains("-----BEGIN CERTIFICATE-----"))
      throw HttpFailure("Arquivo de autoridades certificadoras ilegível ou sem certificados: " +
                        extra + " ([TLS] CA_BUNDLE em NorvikMonitor.ini).");
    CURL* probe = curl_easy_init();
    char* systemPath = nullptr;
    if (probe && curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath) {
      QFile system(QString::fromLocal8Bit(systemPath));
      if (system.open(QIODevice::ReadOnly)) blob = system.readAll() + '\n';
    }
    if (probe) curl_easy_cleanup(probe);
    blob += bundle;
  }
  gCaBlob = blob;
  gCaSerial = settings.Serial();
  return gCaBlob;
}

struct Receiver {
  const HttpRequest& request;
  QByteArray& body;
};
size_t Collect(char* data, size_t size, size_t count, void* target) {
  const auto* receiver = static_cast<const Receiver*>(target);
  const auto bytes = static_cast<qsizetype>(size * count);
  if (!receiver->request.receive) {
    receiver->body.append(data, bytes);
  } else if (!receiver->request.receive(data, bytes)) {
    return 0;  // ends the transfer
  }
  return size * count;
}
int Progress(void* target, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  const auto* request = static_cast<const HttpRequest*>(target);
  if (request->stop && request->stop()) return 1;  // ends the transfer
  if (request->progress) request->progress(received, total);
  return 0;
}
}  // namespace

struct HttpClient::Impl {
  CURL* curl = nullptr;
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  std::call_once(gGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->curl = curl_easy_init();
}

HttpClient::~HttpClient() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

HttpResult HttpClient::Send(const HttpRequest& request) {
  CURL* curl = impl_->curl;
  if (!curl) throw HttpFailure(QStringLiteral("Falha ao iniciar o cliente HTTP."));
  curl_easy_reset(curl);

  const QByteArray url = request.url.toUtf8();
  const QByteArray method = request.method.toUpper().toLatin1();
  HttpResult result;
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  Receiver receiver{request, result.body};
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (request.noProxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (request.maxRedirects > 0) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (request.tls12Minimum) curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
  // Plain HTTP peers (the ERP server's locator) need no authorities.
  const QByteArray ca =
      request.url.startsWith("https:", Qt::CaseInsensitive) ? TrustedAuthorities() : QByteArray();
  curl_blob caBlob{const_cast<char*>(ca.constData()), static_cast<size_t>(ca.size()),
                   CURL_BLOB_NOCOPY};
  if (!ca.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &caBlob);
  if (!request.userAgent.isEmpty())
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());
  if (request.connectTimeoutMs > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
  if (request.readTimeoutMs > 0) {
    // Slower than the minimum rate (by default: no byte) for this long ends
    // the exchange.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                     static_cast<long>(std::max(1, request.minBytesPerSecond)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>((request.readTimeoutMs + 999) / 1000));
  }
  if (request.totalTimeoutMs > 0)
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
  if (request.progress || request.stop) {
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
  }

  if (method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    if (method == "POST" || method == "PUT" || !request.body.isEmpty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
    }
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
  }

  curl_slist* headers = nullptr;
  bool hasContentType = false;
  for (const auto& [name, value] : request.headers) {
    if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) hasContentType = true;
    headers = curl_slist_append(headers, (name + ": " + value).constData());
  }
  // libcurl would otherwise label a body as a form; a body goes without a
  // content type unless the caller gives one.
  if (!hasContentType) headers = curl_slist_append(headers, "Content-Type:");
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (code != CURLE_OK) {
    QString text = QString::fromUtf8(error).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(curl_easy_strerror(code));
    throw HttpFailure(text);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  result.status = static_cast<int>(status);
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    result.contentLength = length;
  curl_header* retryAfter = nullptr;
  if (curl_easy_header(curl, "Retry-After", 0, CURLH_HEADER, -1, &retryAfter) == CURLHE_OK &&
      retryAfter && retryAfter->value)
    result.retryAfter = QByteArray(retryAfter->value).trimmed();
  return result;
}

HttpResult SendOnce(const HttpRequest& request) {
  HttpClient client;
  return client.Send(request);
}

void SetForm(HttpRequest& request, const QList<QPair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  request.body = body;
  request.headers << qMakePair(QByteArray("Content-Type"),
                               QByteArray("application/x-www-form-urlencoded"));
}

}  // namespace norvik
