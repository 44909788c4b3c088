// The HTTP client's bounds against hostile peers (a body past its size,
// announced or not, a silent or trickling host), its kept connections and its
// trusted store.
#include "config/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "config/deploy_settings.h"
#include "simulator.h"
#include "test_certs.h"

namespace norvik {
namespace {

// A peer that misbehaves the way no simulated service should: its handlers
// are written by each test. Plain HTTP, or HTTPS with the given files.
class PeerHostil {
 public:
  PeerHostil() : server_(std::make_unique<httplib::Server>()) {}
  PeerHostil(const std::string& cert, const std::string& key)
      : server_(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), https_(true) {}
  ~PeerHostil() {
    parar_ = true;
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }
  httplib::Server& Servidor() { return *server_; }
  bool Parando() const { return parar_; }
  QString Url(const char* path) {
    if (!thread_.joinable()) {
      port_ = server_->bind_to_any_port("127.0.0.1");
      thread_ = std::thread([this] { server_->listen_after_bind(); });
      while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(https_ ? "https" : "http")
        .arg(port_)
        .arg(QString::fromLatin1(path));
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  bool https_ = false;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> parar_ = false;
};

// The message of the failure that sending raises; "" when none is.
QString FalhaDe(HttpClient& client, const HttpRequest& request, HttpResult* result = nullptr) {
  try {
    const HttpResult r = client.Send(request);
    if (result) *result = r;
  } catch (const Erro& e) {
    return e.message();
  }
  return {};
}

HttpRequest Get(const QString& url, TipoResposta tipo = TipoResposta::Api) {
  HttpRequest request;
  request.url = url;
  request.tipo = tipo;
  return request;
}

class HttpClientTest : public ::testing::Test {
 protected:
  DeploySettingsScope settings{QByteArray("[LIMITES]\nTAMANHO_RESPOSTA_API=1\nTAMANHO_ETIQUETA=2\n")};
  HttpClient client;
};

// A body past its kind's size, however the peer sends it, fails the request
// and nothing of it is returned; a body at the size arrives whole.
TEST_F(HttpClientTest, ARepliesPastItsSizeIsAFailureNeverAPartialBody) {
  sim::Simulator sim;
  sim.On("GET", "/exato").Reply(200, std::string(1024, 'a'));
  sim.On("GET", "/etiqueta").Reply(200, std::string(2048, 'e'));
  sim.On("GET", "/grande").Reply(200, std::string(1025, 'a'));
  sim::Response anunciada;
  anunciada.body = "{}";
  anunciada.announced_length = 10'000'000'000'000;
  sim.On("GET", "/anuncio").ReplyWith([&](const sim::RecordedRequest&) { return anunciada; });
  sim.Start();
  PeerHostil peer;
  std::atomic<qint64> enviados = 0;
  peer.Servidor().Get("/sem-fim", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](size_t, httplib::DataSink& sink) {
      static const std::string bloco(64 * 1024, '[');
      enviados += static_cast<qint64>(bloco.size());
      return !peer.Parando() && sink.write(bloco.data(), bloco.size());
    });
  });
  const QString base = QString::fromStdString(sim.BaseUrl());

  HttpResult result;
  EXPECT_EQ(FalhaDe(client, Get(base + "/exato"), &result), "");
  EXPECT_EQ(result.body.size(), 1024);
  EXPECT_EQ(FalhaDe(client, Get(base + "/etiqueta", TipoResposta::Etiqueta), &result), "");
  EXPECT_EQ(result.body.size(), 2048);

  const struct {
    QString url;
    TipoResposta tipo;
    const char* chave;
  } casos[] = {
      {base + "/grande", TipoResposta::Api, "[LIMITES] TAMANHO_RESPOSTA_API"},
      {base + "/etiqueta", TipoResposta::Api, "[LIMITES] TAMANHO_RESPOSTA_API"},
      {base + "/anuncio?chave=segredo", TipoResposta::Api, "[LIMITES] TAMANHO_RESPOSTA_API"},
      {base + "/anuncio", TipoResposta::Atualizacao, "[LIMITES] TAMANHO_ATUALIZACAO"},
      {peer.Url("/sem-fim"), TipoResposta::Etiqueta, "[LIMITES] TAMANHO_ETIQUETA"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url.toStdString());
    const QString falha = FalhaDe(client, Get(c.url, c.tipo), &result);
    EXPECT_TRUE(falha.startsWith("Resposta de " + c.url.section('?', 0, 0) + " maior que o limite"))
        << falha.toStdString();
    EXPECT_TRUE(falha.contains(c.chave)) << falha.toStdString();
    EXPECT_FALSE(falha.contains("segredo"));
  }
  // The endless body was cut off near its bound, not read on.
  EXPECT_LT(enviados.load(), qint64(64) * 1024 * 1024);

  // A body written as it arrives stops at the same bound.
  QBuffer destino;
  destino.open(QIODevice::WriteOnly);
  HttpRequest request = Get(peer.Url("/sem-fim"), TipoResposta::Etiqueta);
  request.destino = &destino;
  EXPECT_TRUE(FalhaDe(client, request).contains("maior que o limite"));
  EXPECT_LE(destino.size(), 2048);
  destino.close();
  destino.setData(QByteArray());
  destino.open(QIODevice::WriteOnly);
  request.url = base + "/etiqueta";
  EXPECT_EQ(FalhaDe(client, request, &result), "");
  EXPECT_EQ(destino.buffer(), QByteArray(2048, 'e'));
  EXPECT_TRUE(result.body.isEmpty());
}

// A peer that takes the request and then stays silent, or sends a trickle,
// releases the caller within the kind's limit, whatever longer wait the
// caller asked for; the failure names the setting.
TEST_F(HttpClientTest, ASilentOrTricklingPeerIsReleasedWithinTheLimit) {
  settings.Set(
      "[HTTP]\nLIMITE_TOTAL=1\nLIMITE_DOWNLOAD=600\nVELOCIDADE_MINIMA=100\n"
      "TEMPO_VELOCIDADE_MINIMA=1\n");
  PeerHostil peer;
  peer.Servidor().Get("/mudo", [&](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 600 && !peer.Parando(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    res.set_content("{}", "application/json");
  });
  peer.Servidor().Get("/gotejando", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/pdf", [&](size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return !peer.Parando() && sink.write("%P", 1);
    });
  });
  const struct {
    QString url;
    TipoResposta tipo;
    const char* chave;
  } casos[] = {
      {peer.Url("/mudo"), TipoResposta::Api, "[HTTP] LIMITE_TOTAL"},
      {peer.Url("/gotejando"), TipoResposta::Api, "[HTTP] LIMITE_TOTAL"},
      {peer.Url("/gotejando"), TipoResposta::Etiqueta, "[HTTP] VELOCIDADE_MINIMA"},
      {peer.Url("/gotejando"), TipoResposta::Atualizacao, "[HTTP] VELOCIDADE_MINIMA"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.url.toStdString());
    HttpRequest request = Get(c.url, c.tipo);
    request.totalTimeoutMs = 300'000;  // what a caller may still ask for
    const QString falha = FalhaDe(client, request);
    EXPECT_TRUE(falha.startsWith("Tempo esgotado em " + c.url)) << falha.toStdString();
    EXPECT_TRUE(falha.contains(c.chave)) << falha.toStdString();
  }

  // The caller's wait for data ends a silent peer before the whole limit.
  settings.Set("[HTTP]\nLIMITE_TOTAL=60\n");
  HttpRequest espera = Get(peer.Url("/mudo"));
  espera.readTimeoutMs = 1000;
  const QString falha = FalhaDe(client, espera);
  EXPECT_TRUE(falha.startsWith("Tempo esgotado em " + espera.url + " (nenhum dado por 1 s)"))
      << falha.toStdString();

  settings.Set("[HTTP]\nVELOCIDADE_MINIMA=-1\n");
  EXPECT_TRUE(FalhaDe(client, Get(peer.Url("/mudo"), TipoResposta::Etiqueta))
                  .contains("Valor inválido em [HTTP] VELOCIDADE_MINIMA"));
}

// Requests of one client go over one kept connection, over HTTPS too, and
// each is checked against the trusted store of the settings in force.
TEST_F(HttpClientTest, OneClientKeepsItsConnectionAndChecksTheTrustedStore) {
  QTemporaryDir pasta;
  const sim::TestCertificates certs =
      sim::GenerateTestCertificates(pasta.filePath("certs").toStdString());
  PeerHostil peer(certs.server_cert, certs.server_key);
  std::vector<int> portas;
  std::mutex lock;
  peer.Servidor().Get("/eco", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(lock);
    portas.push_back(req.remote_port);
    res.set_content("{}", "application/json");
  });
  const QString url = peer.Url("/eco");
  settings.Set("[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FalhaDe(client, Get(url)), "");
  ASSERT_EQ(portas.size(), 3u);
  EXPECT_EQ(portas[0], portas[1]);
  EXPECT_EQ(portas[1], portas[2]);

  // The system's store alone doesn't know the test authority: the connection
  // kept under the former settings is not used for these.
  settings.Set("");
  EXPECT_TRUE(FalhaDe(client, Get(url)).contains("certificate", Qt::CaseInsensitive));
  HttpClient outro;
  EXPECT_TRUE(FalhaDe(outro, Get(url)).contains("certificate", Qt::CaseInsensitive));
  settings.Set("[TLS]\nCA_BUNDLE=" + pasta.filePath("nada.pem").toUtf8() + "\n");
  EXPECT_TRUE(FalhaDe(outro, Get(url)).startsWith(
      "Arquivo de autoridades certificadoras ilegível ou sem certificados: "));
  settings.Set("[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
  EXPECT_EQ(FalhaDe(outro, Get(url)).toStdString(), "");
  HttpClient terceiro;
  EXPECT_EQ(FalhaDe(terceiro, Get(url)).toStdString(), "");
  EXPECT_EQ(portas.size(), 5u);
}

}  // namespace
}  // namespace norvik
