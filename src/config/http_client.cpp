#include "config/http_client.h"

#include <curl/curl.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QFile>
#include <QIODevice>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include "config/deploy_settings.h"

namespace norvik {
namespace {
std::once_flag gGlobalInit;
Respondedor gRespondedor;  // DefinirRespondedor

// The trusted authorities: the system's plus the configured extra bundle,
// parsed once and shared by every connection of every thread (the store
// locks itself). Rebuilt only when the settings in force change.
class ArmazemConfiavel {
 public:
  // The store for the settings in force, with a reference for the caller,
  // and the serial of those settings. Raises HttpFailure when the configured
  // bundle can't be used.
  X509_STORE* Obter(quint64& serial) {
    const DeploySettings settings = DeploySettings::Get();
    std::lock_guard lock(mutex_);
    if (!store_ || serial_ != settings.Serial()) {
      X509_STORE* novo = Montar(settings.Value("TLS", "CA_BUNDLE").trimmed());
      if (store_) X509_STORE_free(store_);
      store_ = novo;
      serial_ = settings.Serial();
    }
    X509_STORE_up_ref(store_);
    serial = serial_;
    return store_;
  }

 private:
  static X509_STORE* Montar(const QString& extra) {
    X509_STORE* store = X509_STORE_new();
    if (!store) throw HttpFailure(QStringLiteral("Falha ao criar o armazém de certificados."));
    // The system's: the bundle libcurl was built to trust, else OpenSSL's own paths.
    CURL* probe = curl_easy_init();
    char* systemFile = nullptr;
    char* systemPath = nullptr;
    if (probe) {
      curl_easy_getinfo(probe, CURLINFO_CAINFO, &systemFile);
      curl_easy_getinfo(probe, CURLINFO_CAPATH, &systemPath);
    }
    bool sistema = false;
    if (systemFile && *systemFile) sistema |= X509_STORE_load_file(store, systemFile) == 1;
    if (systemPath && *systemPath) sistema |= X509_STORE_load_path(store, systemPath) == 1;
    if (probe) curl_easy_cleanup(probe);
    if (!sistema) X509_STORE_set_default_paths(store);
    ERR_clear_error();
    if (!extra.isEmpty()) {
      QFile file(extra);
      const QByteArray bundle = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      BIO* bio = BIO_new_mem_buf(bundle.constData(), static_cast<int>(bundle.size()));
      int lidos = 0;
      while (bio) {
        X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        if (!cert) break;
        if (X509_STORE_add_cert(store, cert) == 1) ++lidos;
        X509_free(cert);
      }
      if (bio) BIO_free(bio);
      ERR_clear_error();
      if (lidos == 0) {
        X509_STORE_free(store);
        throw HttpFailure("Arquivo de autoridades certificadoras ilegível ou sem certificados: " +
                          extra + " ([TLS] CA_BUNDLE em NorvikMonitor.ini).");
      }
    }
    return store;
  }

  std::mutex mutex_;
  X509_STORE* store_ = nullptr;
  quint64 serial_ = 0;
};

ArmazemConfiavel& Armazem() {
  static ArmazemConfiavel armazem;
  return armazem;
}

// Installs the shared store in the TLS context libcurl makes for a connection.
CURLcode InstalarArmazem(CURL*, void* sslCtx, void* store) {
  X509_STORE_up_ref(static_cast<X509_STORE*>(store));
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslCtx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// The body as it arrives, counted against its bound.
struct Recebimento {
  const HttpRequest* request = nullptr;
  QByteArray* body = nullptr;
  QIODevice* destino = nullptr;
  qint64 limite = 0;
  qint64 recebidos = 0;
  bool excedeu = false;
  bool falhaGravacao = false;
  bool recusado = false;  // the caller's receiver refused the bytes
};

size_t Receber(char* data, size_t size, size_t count, void* target) {
  auto& r = *static_cast<Recebimento*>(target);
  const qint64 n = static_cast<qint64>(size * count);
  if (n > r.limite - r.recebidos) {
    r.excedeu = true;
    return 0;  // ends the transfer
  }
  r.recebidos += n;
  if (r.request->receive) {
    // The caller takes the bytes itself; a refusal ends the transfer.
    if (!r.request->receive(data, n)) {
      r.recusado = true;
      return 0;
    }
  } else if (r.destino) {
    if (r.destino->write(data, n) != n) {
      r.falhaGravacao = true;
      return 0;
    }
  } else {
    r.body->append(data, n);
  }
  return size * count;
}

int Progress(void* target, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
  const auto* request = static_cast<const HttpRequest*>(target);
  if (request->stop && request->stop()) return 1;  // ends the transfer
  if (request->progress) request->progress(received, total);
  return 0;
}

// Where a request went, without the query (it may carry keys) or credentials.
QString Destino(const QString& url) {
  return QUrl(url).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}
}  // namespace

struct HttpClient::Impl {
  CURL* curl = nullptr;
  // The settings whose trusted store checked the kept connections; 0: none yet.
  quint64 serialArmazem = 0;

  void Fechar() {
    if (curl) curl_easy_cleanup(curl);
    curl = nullptr;
  }
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  std::call_once(gGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpClient::~HttpClient() {
  impl_->Fechar();
}

HttpResult HttpClient::Send(const HttpRequest& request) {
  if (gRespondedor) return gRespondedor(request);
  const LimitesResposta limites = Limites(request.tipo);
  // Plain HTTP peers (the ERP server's locator) need no authorities.
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(nullptr, X509_STORE_free);
  if (request.url.startsWith("https:", Qt::CaseInsensitive)) {
    quint64 serial = 0;
    store.reset(Armazem().Obter(serial));
    // A connection checked against the authorities of other settings is
    // not kept for these.
    if (impl_->serialArmazem != 0 && impl_->serialArmazem != serial) impl_->Fechar();
    impl_->serialArmazem = serial;
  }
  // Made on the thread of the first request (the engine's worker).
  if (!impl_->curl) impl_->curl = curl_easy_init();
  CURL* curl = impl_->curl;
  if (!curl) throw HttpFailure(QStringLiteral("Falha ao iniciar o cliente HTTP."));
  // Keeps the connections, the name cache and the TLS sessions. A
  // connection a failed exchange left unfinished is closed by libcurl; one
  // the peer closed while kept is found dead on reuse and replaced, and a
  // request that got nothing back on a reused connection is sent once more
  // on a fresh one.
  curl_easy_reset(curl);
  const QByteArray url = request.url.toUtf8();
  const QByteArray method = request.method.toUpper().toLatin1();
  HttpResult result;
  Recebimento recebimento{&request, &result.body, request.destino, limites.bytes};
  char error[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(curl, CURLOPT_URL, url.constData());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Receber);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &recebimento);
  // An announced length past the bound ends the exchange before the body.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limites.bytes));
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
  if (store) {
    // The shared store stands in for the files libcurl would parse again.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    // libcurl's own cache would keep the first store a handle saw, whatever
    // the settings say later.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &InstalarArmazem);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, store.get());
  }
  if (!request.userAgent.isEmpty())
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());
  if (request.connectTimeoutMs > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
  // The least rate a transfer keeps up: a download's minimum rate, or for a
  // caller's wait for data, one byte in that wait. Measured over janelaS.
  int minimo = 0;
  int janelaS = 0;
  if (limites.velocidadeMinima > 0) {
    // A shorter wait for data the caller asks for shortens the window.
    minimo = std::max(limites.velocidadeMinima, request.minBytesPerSecond);
    janelaS = limites.tempoVelocidadeMinimaS;
    if (request.readTimeoutMs > 0) janelaS = std::min(janelaS, (request.readTimeoutMs + 999) / 1000);
  } else if (request.readTimeoutMs > 0) {
    minimo = std::max(1, request.minBytesPerSecond);
    janelaS = (request.readTimeoutMs + 999) / 1000;
  }
  if (minimo > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(minimo));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(janelaS));
  }
  const bool limiteDoTipo = request.totalTimeoutMs <= 0 || request.totalTimeoutMs >= limites.totalMs;
  const int totalMs = limiteDoTipo ? limites.totalMs : request.totalTimeoutMs;
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(totalMs));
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
    result.body.clear();
    const QString destino = Destino(request.url);
    if (code == CURLE_FILESIZE_EXCEEDED || recebimento.excedeu)
      throw HttpFailure(QStringLiteral("Resposta de %1 maior que o limite de %2 bytes (%3 em "
                                       "NorvikMonitor.ini): recusada.")
                            .arg(destino)
                            .arg(limites.bytes)
                            .arg(limites.chaveTamanho));
    if (recebimento.recusado)
      throw HttpFailure("Resposta de " + destino + " recusada por quem a recebia.");
    if (recebimento.falhaGravacao)
      throw HttpFailure("Falha ao gravar a resposta de " + destino + ": " +
                        request.destino->errorString());
    QString text = QString::fromUtf8(error).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_OPERATION_TIMEDOUT) {
      // Which bound ended it: the whole exchange's, the connection's or the
      // least rate (libcurl reports all three alike).
      curl_off_t decorridoUs = 0;
      curl_off_t conexaoUs = 0;
      curl_easy_getinfo(curl, CURLINFO_TOTAL_TIME_T, &decorridoUs);
      curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &conexaoUs);
      QString limite;
      if (decorridoUs / 1000 + 250 >= totalMs)
        limite = QStringLiteral("limite de %1 s%2")
                     .arg(totalMs / 1000.0)
                     .arg(limiteDoTipo ? ", " + limites.chaveTempo : QString());
      else if (conexaoUs == 0 && request.connectTimeoutMs > 0)
        limite = QStringLiteral("conexão em até %1 s").arg(request.connectTimeoutMs / 1000.0);
      else if (limites.velocidadeMinima > 0)
        limite = QStringLiteral("velocidade mínima de %1 bytes/s por %2 s, [HTTP] VELOCIDADE_MINIMA")
                     .arg(minimo)
                     .arg(janelaS);
      else
        limite = QStringLiteral("nenhum dado por %1 s").arg(janelaS);
      text = QStringLiteral("Tempo esgotado em %1 (%2): %3").arg(destino, limite, text);
    }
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

void DefinirRespondedor(Respondedor respondedor) {
  gRespondedor = std::move(respondedor);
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
