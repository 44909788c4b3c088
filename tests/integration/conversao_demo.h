#pragma once
// Conversion of staged orders on the demo database against the demo
// marketplaces of the simulator over HTTPS: a profile of the demo, its
// import and its conversion pass, and what a test reads back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "common/sql.h"
#include "config/deploy_settings.h"
#include "demo_marketplaces.h"
#include "integration/integracao.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "simulator.h"
#include "support/banco_demo.h"
#include "support/ini_simulador.h"
#include "test_certs.h"

namespace norvik::test {

// A marketplace order number as the simulator's documents or the tests write it.
struct TNumero {
  TNumero(const QString& numero) : Texto(numero) {}
  TNumero(const char* numero) : Texto(QString::fromUtf8(numero)) {}
  TNumero(const std::string& numero) : Texto(QString::fromStdString(numero)) {}
  QString Texto;
};

class ConversaoDemo : public BancoDemo {
 protected:
  DeploySettingsScope settings{QByteArray()};
  LogStore store;
  std::unique_ptr<sim::Simulator> simulator;
  std::shared_ptr<sim::PedidosEstado>
      atendimento;  // the demo's invoiced orders on the marketplaces
  std::unique_ptr<TIntegracao> engine;
  TDataSet pedidos;
  QByteArray ini_;  // the settings that point at the simulator

  // Services a test mounts before the demo's (a later one answers first).
  virtual void Montar(sim::Simulator&) {}

  void SetUp() override {
    BancoDemo::SetUp();
    QDir().mkpath(dir_.file("MonitorLog"));
    store.Open();
    SetMainLogStore(&store);
    const auto certs = sim::GenerateTestCertificates(dir_.file("certs").toStdString());
    simulator = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    atendimento = sim::AddDemoMarketplaces(*simulator);
    Montar(*simulator);
    simulator->Start();
    ini_ = IniSimulador(*simulator, certs.ca_cert);
    settings.Set(ini_);
    engine = std::make_unique<TIntegracao>();
    engine->FConnection = db_;
    engine->FLogFile = dir_.file("MonitorLog/engine.log");
  }
  void TearDown() override {
    engine.reset();
    simulator.reset();
    DrainMainThread();  // this test's entries go to its own store
    SetMainLogStore(nullptr);
  }

  // The simulator's settings with more keys after them.
  void Configurar(const QByteArray& mais) { settings.Set(ini_ + mais); }

  void Perfil(int id) {
    engine->SetPerfilIntegracao(id);
    ASSERT_TRUE(engine->GetPerfilValido());
  }
  void Importar() { engine->ImportarPedidosECommerce(pedidos); }
  void Passar() { engine->GravarPedidosECommerce(pedidos); }

  // NUM_PEDVENDA_PE of the staged order, "aberto" while pending.
  QString Resultado(const TNumero& numero) {
    return Texto(
               "SELECT COALESCE(NUM_PEDVENDA_PE, 'aberto') FROM E_PEDIDOS WHERE NUM_PEDIDO_PE = :N",
               {{":N", numero.Texto}})
        .trimmed();
  }
  int PedidosVenda(const TNumero& numero) {
    return Inteiro("SELECT COUNT(*) FROM PEDVENDA WHERE NUMPEDCLI_PV = :N", {{":N", numero.Texto}});
  }
  // The outcome of the staged order: "EC" stands for any new sales order.
  void EsperarResultado(const TNumero& numero, const QString& esperado) {
    const QString resultado = Resultado(numero);
    if (esperado == "EC")
      EXPECT_TRUE(resultado.startsWith("EC")) << resultado.toStdString();
    else
      EXPECT_EQ(resultado, esperado);
  }
  // Header of the sales order of a marketplace order: customer, user, discount, freight,
  // emission.
  QString Cabecalho(const QString& numero) {
    return Texto(
        "SELECT CODCLI_PV || '|' || USUARIO_INC_PV || '|' || VRDESCTO_PV || '|' || VRFRETE_PV "
        "|| '|' || EMISSAO_PV FROM PEDVENDA WHERE NUMPEDCLI_PV = :N",
        {{":N", numero}});
  }
  // Lines as "item|prod|sit|preco|prliq|prbruto|tam|qtde|entrega".
  QStringList LinhasPedido(const QString& numero) {
    return Linhas(
        "SELECT I.ITEM_IT, I.PROD_IT, I.SIT_IT, " + Dinheiro("I.PRECO_IT") + ", " +
            Dinheiro("I.PRLIQ_IT") + ", " + Dinheiro("I.PRECO_BRUTO_IT") +
            ", "
            "G.TAM_IT, G.QTPED_IT, I.DTENTREGA_IT FROM PEDVENDA P JOIN ITENSPV I ON I.PEDIDO_IT = "
            "P.NUM_PV JOIN ITENSPVGRADE G ON G.PEDIDO_IT = I.PEDIDO_IT AND G.ITEM_IT = I.ITEM_IT "
            "WHERE P.NUMPEDCLI_PV = :N ORDER BY I.ITEM_IT",
        {{":N", numero}});
  }
  // An amount column as text with two decimals.
  static QString Dinheiro(const QString& coluna) {
    return "CAST(CAST(" + coluna + " AS NUMERIC(15, 2)) AS VARCHAR(20))";
  }
  size_t Pedidos(std::string_view caminho) { return simulator->RequestsTo(caminho).size(); }
  // Whether the engine's connection holds a transaction, asked while the
  // engine waits for a reply of the simulator.
  bool TransacaoAberta() {
    if (!db_.transaction()) return true;
    db_.rollback();
    return false;
  }

  // The engine's text-log lines, without their time stamps.
  QStringList LinhasLog() {
    DrainMainThread();
    QFile arquivo(dir_.file("MonitorLog/engine.log"));
    if (!arquivo.open(QIODevice::ReadOnly)) return {};
    QStringList linhas;
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split("\r\n"))
      linhas << linha.mid(20);  // "dd/MM/yyyy HH:mm:ss "
    return linhas;
  }
  // Whether the text log, from its line desde on, holds the lines in this
  // order (others may come between).
  bool LogEmOrdem(const QStringList& esperadas, qsizetype desde = 0) {
    qsizetype proxima = 0;
    for (const QString& linha : LinhasLog().mid(desde))
      if (proxima < esperadas.size() && linha == esperadas[proxima]) ++proxima;
    return proxima == esperadas.size();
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
};

}  // namespace norvik::test
