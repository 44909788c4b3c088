#pragma once
// The maker's update services on loopback over HTTPS, trusted through the
// authority the test generated: the simulator's version service and its
// download host. Releases are signed as whoever publishes one signs them,
// with scripts/assinar-release.sh and a release key made for the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

#include "atualizacoes.h"
#include "simulator.h"
#include "test_certs.h"
#include "update/manifesto.h"

namespace norvik::test {

// Runs the signing tool; its standard output.
inline QByteArray AssinarRelease(const QStringList& argumentos) {
  QProcess p;
  p.start("bash", QStringList{QStringLiteral(NORVIK_SOURCE_DIR "/scripts/assinar-release.sh")} +
                      argumentos);
  EXPECT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput();
}

class AtualizacoesSimuladas {
 public:
  using Reply = sim::DownloadHost::FileReply;

  QString pasta;  // where the certificates, the keys and the release folders are made
  sim::TestCertificates certs;
  std::unique_ptr<sim::Simulator> sim;
  std::shared_ptr<sim::UpdateService> servico;
  std::unique_ptr<sim::DownloadHost> host;

  // The simulator and the download host serve at once.
  explicit AtualizacoesSimuladas(const QString& pasta_)
      : pasta(pasta_ + "/release"),
        certs(sim::GenerateTestCertificates((pasta_ + "/certs").toStdString())),
        sim(std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key)),
        servico(std::make_shared<sim::UpdateService>()),
        host(std::make_unique<sim::DownloadHost>(certs.server_cert, certs.server_key)) {
    QDir().mkpath(pasta);
    sim->AddService("/", servico);
    sim->Start();
    AssinarRelease({"nova-chave", Chave()});
  }

  QString VersionBase() const { return QString::fromStdString(sim->BaseUrl()); }
  QString Base() const { return QString::fromStdString(host->BaseUrl()); }
  // The release private key of the test (a second one with outra).
  QString Chave(bool outra = false) const {
    const QString arquivo = pasta + (outra ? "/outra.pem" : "/release.pem");
    if (outra && !QFile::exists(arquivo)) AssinarRelease({"nova-chave", arquivo});
    return arquivo;
  }
  QByteArray ChavePublica() const {
    return QByteArray::fromBase64(AssinarRelease({"chave-publica", Chave()}).trimmed());
  }
  // "[TLS] CA_BUNDLE=" the authority, for NorvikMonitor.ini.
  QByteArray Confianca() const {
    return "[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n";
  }
  // The [ATUALIZACAO] keys (both services, the test's release key, and the
  // lines of extra) and the authority.
  QByteArray Configuracao(const QString& base = {}, const QByteArray& extra = {}) const {
    return "[ATUALIZACAO]\nURL_VERSAO=" + VersionBase().toUtf8() +
           "\nURL_DOWNLOAD=" + (base.isEmpty() ? Base() : base).toUtf8() +
           "\nCHAVE_PUBLICA=" + ChavePublica().toBase64() + "\n" + extra + Confianca();
  }

  // A release signed through the signing tool: the files, under the names
  // the host serves them by, with their manifest of version and platform.
  void Publicar(const QString& versao, std::initializer_list<std::pair<QString, QByteArray>> arquivos,
                const QString& plataforma = PlataformaAtual(), bool outraChave = false) {
    QDir(pasta + "/r").removeRecursively();
    QDir().mkpath(pasta + "/r");
    QStringList caminhos;
    for (const auto& [nome, conteudo] : arquivos) {
      QFile f(pasta + "/r/" + nome);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(conteudo);
      caminhos << f.fileName();
      host->SetFile(nome.toStdString(), conteudo.toStdString());
    }
    AssinarRelease(QStringList{"manifesto", Chave(outraChave), versao, plataforma} + caminhos);
    for (const char* nome : {"manifesto.json", "manifesto.json.sig"}) {
      QFile f(pasta + "/r/" + nome);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      host->SetFile(nome, f.readAll().toStdString());
    }
  }
};

}  // namespace norvik::test
