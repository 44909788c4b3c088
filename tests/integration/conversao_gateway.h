#pragma once
// A profile of a gateway marketplace converting its staged orders:
// GravarPedidosECommerce on the demo database against the simulator's
// order services over HTTPS, with readers of what a pass left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>

#include "common/sql.h"
#include "config/deploy_settings.h"
#include "demo_marketplaces.h"
#include "erp/banco_demo.h"
#include "integration/integracao.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "simulator.h"
#include "support/temp_app_dir.h"
#include "test_certs.h"

namespace norvik::test {

class ConversaoGateway : public BancoDemo {
 protected:
  explicit ConversaoGateway(int perfil) : perfil_(perfil) {}

  DeploySettingsScope settings{QByteArray()};
  LogStore store;
  std::unique_ptr<sim::Simulator> simulator;
  std::unique_ptr<TIntegracao> engine;
  TDataSet pedidos;

  // The marketplace's order service, mounted before the demo's.
  virtual void Montar(sim::Simulator& s) = 0;

  void SetUp() override {
    BancoDemo::SetUp();
    QDir().mkpath(dir_.file("MonitorLog"));
    store.Open();
    SetMainLogStore(&store);
    const auto certs = sim::GenerateTestCertificates(dir_.file("certs").toStdString());
    simulator = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim::AddDemoMarketplaces(*simulator);
    Montar(*simulator);
    simulator->Start();
    settings.Set("[GATEWAY]\nHOST=" + QByteArray::fromStdString(simulator->HostPort()) +
                 "\n[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
    engine = std::make_unique<TIntegracao>();
    engine->FConnection = db_;
    engine->FLogFile = dir_.file("MonitorLog/engine.log");
    engine->SetPerfilIntegracao(perfil_);
    ASSERT_TRUE(engine->GetPerfilValido());
  }
  void TearDown() override {
    engine.reset();
    simulator.reset();
    DrainMainThread();  // this test's entries go to its own store
    SetMainLogStore(nullptr);
  }

  // The order staged as the listing leaves it.
  void Estagiar(const std::string& numero) {
    ExecSql(
        db_,
        "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
        "NUM_PEDIDO_PE, DATA_SINC_PE) VALUES (:ID, :PERFIL, :PERFIL, :NUM, "
        "CURRENT_TIMESTAMP)",
        {{":ID", ++proximoId_}, {":PERFIL", perfil_}, {":NUM", QString::fromStdString(numero)}});
  }

  void Passar() { engine->GravarPedidosECommerce(pedidos); }

  // NUM_PEDVENDA_PE of the staged order, "aberto" while pending.
  QString Resultado(const std::string& numero) {
    return Texto(
        "SELECT COALESCE(NUM_PEDVENDA_PE, 'aberto') FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
        {{":N", QString::fromStdString(numero)}});
  }
  int PedidosVenda(const std::string& numero) {
    return Inteiro("SELECT COUNT(*) FROM PEDVENDA WHERE NUMPEDCLI_PV = :N",
                   {{":N", QString::fromStdString(numero)}});
  }
  size_t Pedidos(std::string_view caminho) { return simulator->RequestsTo(caminho).size(); }
  // A column of the staged order.
  QString Staged(const std::string& numero, const QString& coluna) {
    return Texto("SELECT " + coluna + " FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
                 {{":N", QString::fromStdString(numero)}});
  }

  // Activity entries "identificador|tipo|mensagem".
  QStringList Entradas() {
    DrainMainThread();
    QSqlQuery q =
        ExecSql(store.Connection(), "SELECT identificador, tipo, mensagem FROM log ORDER BY id");
    QStringList out;
    while (q.next())
      out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    return out;
  }

 private:
  int perfil_;
  int proximoId_ = 1000;
};

}  // namespace norvik::test
