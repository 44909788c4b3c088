// The log store on a real file on disk (a folder in the system's temporary
// folder, removed afterwards): how many entries per second pass through the
// posting path of the workers, how long a parameter lookup queued behind
// 1,000 entries waits for the main thread, and, in a store of a million
// entries, the append rate, the workers' error count and the log browser's
// first page.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "common/sql.h"
#include "log/consulta_log.h"
#include "log/log_handover.h"
#include "log/log_store.h"
#include "platform/app_dir.h"
#include "platform/main_thread.h"

namespace {
using norvik::LogEntry;

// A log store in a fresh application folder for the benchmark's duration;
// the folder in force before comes back at the end.
class StoreNoDisco {
 public:
  StoreNoDisco() : anterior_(norvik::AppDir()), dir_(QDir::temp().filePath("log_bench-XXXXXX")) {
    norvik::SetAppDir(dir_.path());
    QDir(dir_.path()).mkpath("MonitorLog");
    store_.Open();
    norvik::SetMainLogStore(&store_);
  }
  ~StoreNoDisco() {
    norvik::SetMainLogStore(nullptr);
    store_.Close();
    norvik::SetAppDir(anterior_);
  }
  norvik::LogStore& Store() { return store_; }

 private:
  QString anterior_;
  QTemporaryDir dir_;
  norvik::LogStore store_;
};

constexpr int kMilhao = 1000000;

// A million entries of 5 profiles over the last days, one in ten an error,
// written in one statement.
void Encher(norvik::LogStore& store) {
  norvik::ExecSql(
      store.Connection(),
      QStringLiteral(
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
          "INSERT INTO log (perfil, operacao, identificador, data, tipo, mensagem) "
          "SELECT 1 + i % 5, CASE i % 3 WHEN 0 THEN 'Importar Pedido' WHEN 1 THEN 'Gravar "
          "Pedido' ELSE 'Enviar NFe' END, 'PED' || i, "
          "strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || ((%1 - i) / 10) || ' seconds'), "
          "CASE WHEN i % 10 = 0 THEN 'E' ELSE 'I' END, "
          "'Erro ao importar o pedido ' || i || ': Falha ao conectar com o servidor.' FROM n")
          .arg(kMilhao));
}

// The store of a million entries, filled once for the benchmarks that use it.
StoreNoDisco& StoreDeUmMilhao() {
  static std::unique_ptr<StoreNoDisco> store = [] {
    auto s = std::make_unique<StoreNoDisco>();
    Encher(s->Store());
    return s;
  }();
  return *store;
}

// Runs the main thread's event loop while a worker thread runs trabalho,
// then until every queued entry is written. With pronto, the main thread
// waits for it to be released before it serves anything.
void ComoOsWorkers(const std::function<void()>& trabalho, QSemaphore* pronto = nullptr) {
  QThread* worker = QThread::create(trabalho);
  QEventLoop loop;
  QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  if (pronto) pronto->acquire();
  loop.exec();
  worker->wait();
  delete worker;
  while (norvik::PendingLogEntries() > 0) QCoreApplication::processEvents();
}

LogEntry Entrada(int i) {
  return {7, "Importar Pedido", QString::number(i), "E",
          "Erro ao buscar a lista de pedidos: Falha ao conectar com o servidor."};
}

// Entries posted by a worker until the main thread has written them all.
void Postar(benchmark::State& state) {
  const int entradas = static_cast<int>(state.range(0));
  for (auto _ : state) {
    QElapsedTimer relogio;
    relogio.start();
    ComoOsWorkers([entradas] {
      for (int i = 0; i < entradas; ++i) norvik::PostLogEntry(Entrada(i));
    });
    state.SetIterationTime(relogio.nsecsElapsed() / 1e9);
  }
  state.SetItemsProcessed(state.iterations() * entradas);
  // The rate the store must keep up with: at least 100,000 entries a second.
  state.counters["entradas_por_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * entradas),
                         benchmark::Counter::kIsRate);
}

void BM_LogEntriesPerSecond(benchmark::State& state) {
  StoreNoDisco store;
  Postar(state);
}
BENCHMARK(BM_LogEntriesPerSecond)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(
    benchmark::kMillisecond);

void BM_LogEntriesPerSecondAtAMillion(benchmark::State& state) {
  StoreNoDisco& store = StoreDeUmMilhao();
  norvik::SetMainLogStore(&store.Store());
  Postar(state);
}
BENCHMARK(BM_LogEntriesPerSecondAtAMillion)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LookupBehindQueuedEntries(benchmark::State& state) {
  StoreNoDisco store;
  const int entradas = static_cast<int>(state.range(0));
  for (auto _ : state) {
    qint64 esperaNs = 0;
    QSemaphore enfileiradas;
    ComoOsWorkers(
        [entradas, &esperaNs, &enfileiradas] {
          // Every entry is queued before the main thread serves anything.
          for (int i = 0; i < entradas; ++i) norvik::PostLogEntry(Entrada(i));
          QElapsedTimer espera;
          espera.start();
          enfileiradas.release();
          norvik::CallOnMain([] {});  // the lookup's own work is not what is measured
          esperaNs = espera.nsecsElapsed();
        },
        &enfileiradas);
    state.SetIterationTime(esperaNs / 1e9);
  }
}
BENCHMARK(BM_LookupBehindQueuedEntries)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The count the workers make after each step of each profile.
void BM_ErrorCountAtAMillion(benchmark::State& state) {
  norvik::LogStore& store = StoreDeUmMilhao().Store();
  const QDateTime agora = QDateTime::currentDateTime();
  qint64 erros = 0;
  for (auto _ : state) {
    // Profile 1 holds the errors of the filled store (every tenth entry).
    erros = store.ContarErros(1, "Importar Pedido", agora.addSecs(-3600), agora);
    benchmark::DoNotOptimize(erros);
  }
  state.counters["erros_contados"] = static_cast<double>(erros);
}
BENCHMARK(BM_ErrorCountAtAMillion)->Unit(benchmark::kMicrosecond);

// The browser's first page, newest first, of every profile, of one, and of
// a text search.
void BM_FirstPageAtAMillion(benchmark::State& state) {
  norvik::LogStore& store = StoreDeUmMilhao().Store();
  norvik::TFiltroLog filtro;
  if (state.range(0) == 1) filtro.Perfil = "3";
  if (state.range(0) == 2) filtro.Texto = "PED99999";
  const norvik::TConsultaLog consulta =
      norvik::MontarConsultaLog(filtro, norvik::TOrdemLog{}, nullptr, 200);
  int linhas = 0;
  for (auto _ : state) {
    QSqlQuery q(store.Connection());
    q.setForwardOnly(true);
    q.prepare(consulta.Texto());
    for (const auto& [nome, valor] : consulta.Binds) q.bindValue(nome, valor);
    q.exec();
    linhas = 0;
    while (q.next()) {
      benchmark::DoNotOptimize(q.value(6).toString());
      ++linhas;
    }
  }
  state.counters["linhas"] = linhas;
}
BENCHMARK(BM_FirstPageAtAMillion)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"filtro"})
    ->Unit(benchmark::kMillisecond);
}  // namespace
