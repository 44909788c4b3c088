// Benchmarks of the helpers that run once per staged marketplace document.
#include <benchmark/benchmark.h>

#include <QString>

#include "common/text.h"

static void BM_StripJsonEscapes(benchmark::State& state) {
  const QString doc = QString(R"({"name":"Jo\u00e3o \"Z\"","path":"a\/b\\c"})").repeated(200);
  for (auto _ : state) benchmark::DoNotOptimize(norvik::StripJsonEscapes(doc));
}
BENCHMARK(BM_StripJsonEscapes);
