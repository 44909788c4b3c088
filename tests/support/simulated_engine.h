#pragma once
// An engine whose gateway, token service, Mercado Livre and SkyHub are the
// simulator on loopback over HTTPS, trusted through the configured bundle.

#include "access_checks.h"
#include "simulator.h"
#include "support/engine_fixture.h"
#include "support/ini_simulador.h"
#include "support/relogio_manual.h"
#include "test_certs.h"

namespace norvik::test {

class SimulatedEngine : public EngineFixture {
 protected:
  std::unique_ptr<sim::Simulator> sim;
  sim::TestCertificates certs;
  RelogioManual relogio;
  QDateTime& now = relogio.Hora;

  void SetUp() override {
    EngineFixture::SetUp();
    certs = sim::GenerateTestCertificates(dir.file("certs").toStdString());
    sim = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim->RequireAccess("/ml/", sim::MercadoLivreAccess(sim->Tokens()));
    sim->RequireAccess("/skyhub/", sim::SkyHubAccess({kEmail}));
    sim->Start();
    WriteSettings(true);
    engine->UsarRelogio(relogio);
  }

  void TearDown() override {
    engine.reset();  // its kept connections end before the simulator waits on them
    sim.reset();
    EngineFixture::TearDown();
  }

  // Points every counterpart at the simulator; trustCa false leaves its
  // authority out of the trusted ones. Keys in first take the place of
  // these (the first occurrence of a key wins).
  void WriteSettings(bool trustCa, const QByteArray& first = {}) {
    settings.Set(first + "\n" +
                 IniSimulador(*sim, trustCa ? certs.ca_cert : std::string(), kEmail));
  }

  // A valid profile of the integrator whose gateway account the simulator knows.
  void SelectProfile(int id, int integrador) {
    InsertProfile(id, integrador);
    sim->AddAccount(("cliente-" + QString::number(id)).toStdString(),
                    ("segredo-" + QString::number(id)).toStdString(), "998877");
    engine->SetPerfilIntegracao(id);
    ASSERT_TRUE(engine->GetPerfilValido());
  }

  size_t Count(const std::string& path) { return sim->RequestsTo(path).size(); }

  static constexpr const char* kEmail = "loja@exemplo.com.br";
  static constexpr const char* kAuth = "/v2/index.php/auth/token";
  static constexpr const char* kVariaveis = "/v1/index.php/mercadolivre/variaveis";
  static constexpr const char* kAccessToken = "/zivazivu/index.php/sistema/accesstoken";
};

}  // namespace norvik::test
