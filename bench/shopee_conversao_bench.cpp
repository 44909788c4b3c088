// A 30-order Shopee batch end to end: GravarPedidosECommerce on an embedded
// demo database against the simulator's order and payment details over
// HTTPS on loopback, with no delay. Items per second give the time per order
// (compare with the ERP-only conversion of conversao_bench.cpp); the
// counters give the detail and payment requests per order and the token
// requests per pass.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "cenario_shopee.h"
#include "token_service.h"

using namespace norvik;

namespace {

constexpr int kLote = 30;

// Built on first use, under the application object of bench_main.cpp.
bench::CenarioShopee& Shopee() {
  static bench::CenarioShopee cenario("bench-shopee");
  return cenario;
}

void BM_LoteShopee30(benchmark::State& state) {
  bench::CenarioShopee& c = Shopee();
  TDataSet pedidos;
  double detalhes = 0, pagamentos = 0, tokens = 0, passagens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Estagiar(kLote);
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
