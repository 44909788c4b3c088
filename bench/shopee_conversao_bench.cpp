// A 30-order Shopee batch end to end: GravarPedidosECommerce on an embedded
// demo database against the simulator's order and payment details over
// HTTPS on loopback, with no delay. Items per second give the time per order
// (compare with the ERP-only conversion of conversao_bench.cpp); the
// counters give the detail and payment requests per order and the token
// requests per pass.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "banco_demo.h"
#include "common/sql.h"
#include "config/deploy_settings.h"
#include "demo_marketplaces.h"
#include "integration/integracao.h"
#include "shopee_pedidos.h"
#include "simulator.h"
#include "test_certs.h"
#include "token_service.h"

using namespace norvik;

namespace {

constexpr int kLote = 30;

struct Cenario {
  QTemporaryDir dir;
  std::unique_ptr<sim::Simulator> simulador;
  std::shared_ptr<sim::ShopeeOrderService> shopee;
  std::unique_ptr<DeploySettingsScope> configuracao;
  QSqlDatabase db;
  std::unique_ptr<TIntegracao> engine;
  int proximo = 700000;

  Cenario() {
    db = bench::CriarBancoDemo(dir.path(), "bench-shopee");
    const auto certs = sim::GenerateTestCertificates(dir.filePath("certs").toStdString());
    simulador = std::make_unique<sim::Simulator>(certs.server_cert, certs.server_key);
    sim::AddDemoMarketplaces(*simulador);
    shopee = std::make_shared<sim::ShopeeOrderService>(simulador->Tokens());
    simulador->AddService("/zivazivu/index.php/", shopee);
    simulador->Start();
    configuracao = std::make_unique<DeploySettingsScope>(
        "[GATEWAY]\nHOST=" + QByteArray::fromStdString(simulador->HostPort()) +
        "\n[TLS]\nCA_BUNDLE=" + QByteArray::fromStdString(certs.ca_cert) + "\n");
    engine = std::make_unique<TIntegracao>();
    engine->FConnection = db;
    engine->FLogFile = dir.filePath("bench.log");
    engine->SetPerfilIntegracao(3);
  }

  // Thirty new paid orders of two lines, staged and known to the simulator.
  void Estagiar() {
    for (int i = 0; i < kLote; ++i) {
      sim::ShopeeOrder o;
      o.order_sn = "BS" + std::to_string(++proximo);
      o.items = {{8101, "SAND-PRETO", "180000000036", "SAND-PRETO-36", 1, 100, 90},
                 {8102, "BOLSA", "190000000001", "BOLSA-PRETA", 1, 50, 50}};
      o.voucher_from_seller = 5;
      shopee->Put(o);
      ExecSql(db,
              "INSERT INTO E_PEDIDOS (ID_PE, ID_INTEGRACAO_PE, ID_PERFIL_INTEGRACAO_PE, "
              "NUM_PEDIDO_PE) VALUES (:ID, 3, 3, :NUM)",
              {{":ID", proximo}, {":NUM", QString::fromStdString(o.order_sn)}});
    }
  }
};

// Built on first use, under the application object of bench_main.cpp.
Cenario& Shopee() {
  static Cenario cenario;
  return cenario;
}

void BM_LoteShopee30(benchmark::State& state) {
  Cenario& c = Shopee();
  TDataSet pedidos;
  double detalhes = 0, pagamentos = 0, tokens = 0, passagens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Estagiar();
    c.simulador->ClearRequests();
    state.ResumeTiming();
    c.engine->GravarPedidosECommerce(pedidos);
    state.PauseTiming();
    detalhes += c.simulador->RequestsTo(sim::ShopeeOrderService::kDetail).size();
    pagamentos += c.simulador->RequestsTo(sim::ShopeeOrderService::kPayment).size();
    tokens += c.simulador->RequestsTo("/v2/index.php/auth/token").size() +
              c.simulador->RequestsTo(sim::TokenService::kAccessTokenPath).size();
    ++passagens;
    QCoreApplication::processEvents();  // the log lines handed to the main thread
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kLote);
  const double pedidosTotais = passagens * kLote;
  state.counters["detalhes_por_pedido"] = detalhes / pedidosTotais;
  state.counters["pagamentos_por_pedido"] = pagamentos / pedidosTotais;
  state.counters["tokens_por_passagem"] = tokens / passagens;
}
BENCHMARK(BM_LoteShopee30)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
