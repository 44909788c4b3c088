// The log store under a burst of entries, on a real file on disk (a folder
// beside the working directory): how many entries per second pass through
// the posting path of the workers, and how long a parameter lookup queued
// behind 1,000 entries waits for the main thread.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "log/log_handover.h"
#include "log/log_store.h"
#include "platform/app_dir.h"
#include "platform/main_thread.h"

namespace {
using norvik::LogEntry;

// A log store in a fresh application folder for the benchmark's duration.
class StoreNoDisco {
 public:
  StoreNoDisco() : dir_(QDir::current().filePath("log_bench-XXXXXX")) {
    norvik::SetAppDir(dir_.path());
    QDir(dir_.path()).mkpath("MonitorLog");
    store_.Open();
    norvik::SetMainLogStore(&store_);
  }
  ~StoreNoDisco() {
    norvik::SetMainLogStore(nullptr);
    store_.Close();
  }

 private:
  QTemporaryDir dir_;
  norvik::LogStore store_;
};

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

void BM_LogEntriesPerSecond(benchmark::State& state) {
  StoreNoDisco store;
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
}
BENCHMARK(BM_LogEntriesPerSecond)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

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
}  // namespace
