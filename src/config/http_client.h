#pragma once
// One HTTP(S) exchange over libcurl, synchronous, on the calling thread.
// TLS peers are always verified, against the system's authorities plus the
// bundle named in "NorvikMonitor.ini" ([TLS] CA_BUNDLE); a bundle named
// there that can't be read fails every HTTPS exchange with a clear error.
// The trusted store is built once per process (again only when the settings
// change) and shared by every connection.
//
// Every reply is bounded by its kind (config/limites_resposta.h): a body
// announced or grown past the kind's size, an exchange longer than the
// kind's time, or a download slower than the minimum rate raises HttpFailure
// and nothing of the body is returned.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

#include "common/error.h"
#include "config/limites_resposta.h"

class QIODevice;

namespace norvik {

struct HttpRequest {
  QString method = QStringLiteral("GET");
  QString url;
  QList<QPair<QByteArray, QByteArray>> headers;  // sent in this order
  QByteArray body;
  QByteArray userAgent;
  int connectTimeoutMs = 0;  // 0: libcurl's default
  int readTimeoutMs = 0;     // longest wait for data; 0: none
  // Longest whole exchange; 0: the kind's limit. Never longer than the kind's limit.
  int totalTimeoutMs = 0;
  // Which bounds apply: size, whole time, and for downloads a minimum rate.
  TipoResposta tipo = TipoResposta::Api;
  // Where the body goes as it arrives (a build written to its temporary
  // file); null keeps it in HttpResult::body. Counted against the same size.
  QIODevice* destino = nullptr;
  bool tls12Minimum = false;
  bool noProxy = false;  // ignore any proxy the environment names
  // Redirects followed (HTTP and HTTPS only); 0: a redirect is the reply.
  int maxRedirects = 0;
  // Told the bytes received so far and the announced size (0 while unknown)
  // as the reply arrives; a download's progress bar.
  std::function<void(qint64 received, qint64 total)> progress;
  // When set, the reply body is handed over block by block as it arrives
  // instead of being gathered in HttpResult::body; false ends the exchange
  // (HttpFailure). A download that streams to its file.
  std::function<bool(const char* data, qint64 size)> receive;
  // With readTimeoutMs: slower than this many bytes a second over
  // readTimeoutMs ends the exchange.
  int minBytesPerSecond = 1;
  // Asked while the exchange runs, at least once a second; true ends it
  // (HttpFailure). A stop request of the program.
  std::function<bool()> stop;
};

struct HttpResult {
  int status = 0;
  QByteArray body;  // empty when the request had a destino
  qint64 contentLength = -1;  // the announced size; -1 when none was announced
  QByteArray retryAfter;      // the reply's Retry-After header as sent; empty when absent
};

// A transport failure: name resolution, connection, TLS, time-out, a
// connection closed without a reply, a reply past its kind's bounds.
class HttpFailure : public Erro {
 public:
  using Erro::Erro;
};

// A client that keeps its connections between calls: an engine holds one for
// all its requests. One thread at a time (each worker's engine has its own);
// a change of the trusted authorities closes the connections it kept.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Raises HttpFailure when no reply arrives; a reply of any status returns.
  HttpResult Send(const HttpRequest& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Sends with a client made for this call only.
HttpResult SendOnce(const HttpRequest& request);

// While set, answers every request of the process in place of the network:
// the fuzz harnesses feed the engine's own readers their input through it
// (fuzz/). It gets the request whole and answers it whole (the body in
// HttpResult::body), or raises HttpFailure as a transport failure would. The
// program never sets it. Set it before any request and from one thread; an
// empty function goes back to the network.
using Respondedor = std::function<HttpResult(const HttpRequest&)>;
void DefinirRespondedor(Respondedor respondedor);

// Makes the request a form post: the body holds the fields URL-encoded as
// "name=value" joined with "&", and the content type says so.
void SetForm(HttpRequest& request, const QList<QPair<QString, QString>>& fields);

}  // namespace norvik
