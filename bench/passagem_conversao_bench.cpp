// A whole conversion pass of N staged Shopee orders: GravarPedidosECommerce
// on an embedded demo database against the simulator's order and payment
// details over HTTPS on loopback, run on a thread of its own with its own
// connection while the main thread writes what it hands over, as the order
// worker does. Counters: the pass's time per order beside its own SQL bare
// (every statement of a pass of 100 orders, recorded and replayed on a copy
// of the database as that pass found it) and beside the bare SQL of one
// order's conversion alone (the same two lines, its statements recorded once
// and replayed), the transactions per order of each, the process's peak
// resident memory (VmHWM), and the pass's own peak above the memory resident
// when it started, which stays flat from 100 to 10,000 orders since the pass
// holds one batch at a time (the process's peak also holds the setup of the
// staged orders and the simulator's orders).
// Run each size in a process of its own for a clean peak, e.g.
// --benchmark_filter='BM_PassagemShopee/10000'.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QThread>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "cenario_shopee.h"
#include "config/erp_connections.h"
#include "config/firebird.h"
#include "erp/clientes.h"
#include "erp/pedido_venda.h"
#include "log/log_handover.h"
#include "memoria_processo.h"
#include "reexecucao_sql.h"

using namespace norvik;

namespace {

// The database's next transaction number: what a run started and ended.
qint64 ProximaTransacao(const QSqlDatabase& db) {
  QSqlQuery q = ExecSql(db, "SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
  const qint64 proxima = q.next() ? q.value(0).toLongLong() : 0;
  q.finish();
  return proxima;
}

// The C heap in use, in MB: what the program's own objects hold, without
// the database engine's page cache (which it maps by itself and which fills
// up to its bound as a pass touches more pages).
double HeapMB() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The heap's peak while it runs, sampled every few milliseconds.
class TPicoHeap {
 public:
  TPicoHeap() : inicio_(HeapMB()), amostrador_([this] {
    while (!fim_.load()) {
      pico_ = std::max(pico_.load(), HeapMB());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }) {}
  ~TPicoHeap() { Parar(); }
  // The peak above the heap in use when sampling began.
  double Parar() {
    fim_ = true;
    if (amostrador_.joinable()) amostrador_.join();
    return std::max(0.0, pico_.load() - inicio_);
  }

 private:
  const double inicio_;
  std::atomic<double> pico_{0};
  std::atomic<bool> fim_{false};
  std::thread amostrador_;
};

double PicoMemoriaMB() {
  return bench::MemoriaProcessoMiB("VmHWM");
}

// The pass on a thread with its own connection and engine; the main thread
// serves what the pass hands over until the pass ends and all is written.
double PassarEmThread(const QString& banco, const QString& log, QString& erro,
                      std::vector<TPassoSql>* registro = nullptr) {
  double segundos = 0;
  QThread* worker = QThread::create([&] {
    try {
      QSqlDatabase db = OpenFirebird(
          "bench-passagem-worker",
          {QString(), banco, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
      TIntegracao engine;
      engine.FConnection = db;
      engine.FLogFile = log;
      engine.SetPerfilIntegracao(3);
      if (!engine.GetPerfilValido()) erro = QStringLiteral("perfil 3 inválido");
      TDataSet pedidos;
      QElapsedTimer relogio;
      relogio.start();
      {
        std::optional<TRegistroSql> registrando;
        if (registro) registrando.emplace(*registro);
        engine.GravarPedidosECommerce(pedidos);
      }
      segundos = relogio.nsecsElapsed() / 1e9;
      db.close();
    } catch (const std::exception& e) {
      erro = QString::fromUtf8(e.what());
    }
    QSqlDatabase::removeDatabase("bench-passagem-worker");
  });
  QEventLoop loop;
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec();
  worker->wait();
  delete worker;
  while (PendingLogEntries() > 0) QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return segundos;
}

// The ERP statements of one order of the same two lines, recorded once on
// the scenario's database and replayed bare for fresh staged orders: seconds
// per order over vezes replays.
double SqlPorPedido(bench::CenarioShopee& c, int vezes, double& transacoes) {
  const auto novo = [&c] {
    c.Estagiar(1);
    return c.proximo;
  };
  const auto cabecalho = [](int id) {
    TCabecalhoPedidoVenda cab;
    cab.IdEPedido = id;
    cab.NumPedidoMarketplace = "BS" + QString::number(id);
    cab.Emissao = QDateTime::currentDateTime();
    cab.VrDescto = 5;
    cab.Digitado = QStringLiteral("SHOPEE");
    cab.RotuloAuditoria = QStringLiteral("INSERIDO - SHOPEE");
    return cab;
  };
  std::vector<TItemPedidoVenda> itens(2);
  itens[0].Sku = "SAND-PRETO-36";
  itens[0].CodVariacao = "180000000036";
  itens[0].PrecoBruto = 100;
  itens[0].Preco = itens[0].PrecoLiquido = 90;
  itens[1].Sku = "BOLSA-PRETA";
  itens[1].CodVariacao = "190000000001";
  itens[1].PrecoBruto = itens[1].Preco = itens[1].PrecoLiquido = 50;
  for (TItemPedidoVenda& item : itens) item.Qtde = 1;

  bench::TConversaoGravada gravada;
  gravada.IdEPedido = novo();
  {
    TRegistroSql registro(gravada.Comandos);
    TComandosErp gravador(c.db);
    gravada.NumPedido = ConverterPedido(gravador, c.engine->PerfilPedido(),
                                        cabecalho(gravada.IdEPedido), itens,
                                        [](TComandosErp& cmd) {
                                          return VerificaCliente(cmd, "529.982.247-25");
                                        })
                            .NumPedido;
  }
  qint64 ns = 0;
  const qint64 antes = ProximaTransacao(c.db);
  for (int i = 0; i < vezes; ++i) {
    const int id = novo();
    QElapsedTimer relogio;
    relogio.start();
    bench::Reexecutar(c.db, gravada, id, QStringLiteral("EB%1").arg(i + 1, 6, 10, QChar('0')));
    ns += relogio.nsecsElapsed();
  }
  transacoes = static_cast<double>(ProximaTransacao(c.db) - antes) / vezes;
  // The replays leave their staged orders converted: the pass never sees them.
  ExecSql(c.db, "UPDATE E_PEDIDOS SET NUM_PEDVENDA_PE = 'BENCH' WHERE NUM_PEDVENDA_PE IS NULL");
  return ns / 1e9 / vezes;
}

// Every statement of a pass of vezes staged orders (staging their details
// and payments, converting them, with their transactions), recorded and
// replayed bare on a copy of the database as the pass found it: seconds per
// order of that replay.
double SqlDaPassagemPorPedido(bench::CenarioShopee& c, int vezes, double& transacoes) {
  c.Estagiar(vezes);
  const QString banco = c.dir.filePath("bench-passagem.fdb");
  const QString copia = c.dir.filePath("bench-reproducao.fdb");
  // The copy is taken with nothing attached.
  QSqlDatabase zpx = QSqlDatabase::database(ErpConnections::kConZPX, false);
  c.db.close();
  zpx.close();
  const bool copiou = QFile::copy(banco, copia);
  if (!c.db.open() || !zpx.open() || !copiou) throw Erro(QStringLiteral("cópia do banco"));
  std::vector<TPassoSql> passos;
  QString erro;
  PassarEmThread(banco, c.dir.filePath("bench.log"), erro, &passos);
  if (!erro.isEmpty()) throw Erro(erro);
  double segundos = 0;
  {
    QSqlDatabase db = OpenFirebird(
        "bench-reproducao", {QString(), copia, QString(), QString(), QStringLiteral("SYSDBA"), QString()});
    const qint64 antes = ProximaTransacao(db);
    QElapsedTimer relogio;
    relogio.start();
    bench::Reproduzir(db, passos);
    segundos = relogio.nsecsElapsed() / 1e9;
    transacoes = static_cast<double>(ProximaTransacao(db) - antes - 1) / vezes;
    db.close();
  }
  QSqlDatabase::removeDatabase("bench-reproducao");
  QFile::remove(copia);
  return segundos / vezes;
}

void BM_PassagemShopee(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::CenarioShopee c("bench-passagem");
  c.simulador->SetRecording(false);  // the simulator's own memory stays flat
  // The main thread's ERP connection, which serves the pass's parameter lookups.
  OpenFirebird(ErpConnections::kConZPX, {QString(), c.dir.filePath("bench-passagem.fdb"), QString(),
                                         QString(), QStringLiteral("SYSDBA"), QString()});
  double transacoesSql = 0, transacoesSqlPassagem = 0;
  const double sqlPorPedido = SqlPorPedido(c, 100, transacoesSql);
  double segundos = 0;
  qint64 transacoes = 0;
  double residenteAntes = 0, picoPassagem = 0, picoHeap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    c.Estagiar(n);
    const qint64 antes = ProximaTransacao(c.db);
    bench::ReiniciarPicoMemoria();
    residenteAntes = bench::MemoriaProcessoMiB("VmRSS");
    TPicoHeap heap;
    state.ResumeTiming();
    QString erro;
    const double passagem =
        PassarEmThread(c.dir.filePath("bench-passagem.fdb"), c.dir.filePath("bench.log"), erro);
    if (!erro.isEmpty()) {
      state.SkipWithError(erro.toStdString().c_str());
      break;
    }
    state.SetIterationTime(passagem);
    transacoes += ProximaTransacao(c.db) - antes;
    picoPassagem = std::max(picoPassagem, PicoMemoriaMB() - residenteAntes);
    picoHeap = std::max(picoHeap, heap.Parar());
    segundos += passagem;
  }
  // After the timed pass, whose memory it would otherwise warm up.
  const double sqlPassagemPorPedido =
      state.error_occurred() ? 0 : SqlDaPassagemPorPedido(c, 100, transacoesSqlPassagem);
  const double pedidos = static_cast<double>(state.iterations()) * n;
  state.SetItemsProcessed(static_cast<int64_t>(pedidos));
  state.counters["ms_por_pedido"] = segundos * 1000 / pedidos;
  state.counters["ms_sql_por_pedido"] = sqlPorPedido * 1000;
  state.counters["transacoes_por_pedido"] = transacoes / pedidos;
  state.counters["transacoes_sql_por_pedido"] = transacoesSql;
  // Every statement of the pass (detail and payment staging, conversion), bare.
  state.counters["ms_sql_da_passagem_por_pedido"] = sqlPassagemPorPedido * 1000;
  state.counters["transacoes_sql_da_passagem_por_pedido"] = transacoesSqlPassagem;
  state.counters["pico_memoria_MB"] = PicoMemoriaMB();
  // What the pass itself added to the resident memory at its peak, beyond
  // the staged orders and the simulator's: flat from 100 to 10,000 orders.
  state.counters["pico_da_passagem_MB"] = picoPassagem;
  // Of which the program's own heap: the rest is the database engine's page
  // cache filling up to its bound as the pass touches more pages.
  state.counters["pico_heap_da_passagem_MB"] = picoHeap;
  QSqlQuery pendentes = ExecSql(c.db,
                                "SELECT COUNT(*) FROM E_PEDIDOS WHERE ID_PERFIL_INTEGRACAO_PE = 3 "
                                "AND NUM_PEDVENDA_PE IS NULL");
  state.counters["pendentes_no_fim"] = pendentes.next() ? pendentes.value(0).toDouble() : -1;
  pendentes.finish();
  QSqlDatabase::database(ErpConnections::kConZPX, false).close();
  QSqlDatabase::removeDatabase(ErpConnections::kConZPX);
}
BENCHMARK(BM_PassagemShopee)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
