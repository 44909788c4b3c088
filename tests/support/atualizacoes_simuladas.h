#pragma once
// The maker's update services on loopback over HTTPS, trusted through the
// authority the test generated, with builds signed by a test release key.

#include <QString>
#include <memory>

#include "atualizacoes.h"
#include "simulator.h"
#include "support/assinatura_teste.h"
#include "test_certs.h"

namespace norvik::test {

class AtualizacoesSimuladas {
 public:
  ChaveTeste chave;
  sim::TestCertificates certs;
  std::unique_ptr<sim::Simulator> sim;
  std::shared_ptr<sim::UpdateService> servico;

  // Certificates in pasta + "/certs"; the simulator serves at once.
  explicit AtualizacoesSimuladas(const QString& pasta)
      : certs(sim::GenerateTestCertificates((pasta + "/certs").toStdString())),
        sim(std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key)) {
    NovoServico();
    sim->Start();
  }

  QString Base() const { return QString::fromStdString(sim->BaseUrl()); }
  // "[TLS] CA_BUNDLE=" the authority, for NorvikMonitor.ini.
  QByteArray Confianca() const {
    return "[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n";
  }
  // A service with nothing published in place of the one before (a case of a table).
  void NovoServico() {
    servico = std::make_shared<sim::UpdateService>();
    sim->AddService("/", servico);
  }
  // The file and its signature by the test release key.
  void Publicar(const std::string& nome, const QByteArray& conteudo) {
    PublicarAssinado(nome, conteudo, chave.Assinar(conteudo));
  }
  // The file with the signature given (of another content, by another key).
  void PublicarAssinado(const std::string& nome, const QByteArray& conteudo,
                        const QByteArray& assinatura) {
    servico->SetFile(nome, conteudo.toStdString());
    servico->SetFile(nome + ".sig", assinatura.toStdString());
  }
};

}  // namespace norvik::test
