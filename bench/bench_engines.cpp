// Refill throughput of every engine: words per nanosecond is reported as
// items per second / 1e9 ("words/ns" counter).
#include <benchmark/benchmark.h>

#include "core/internal.h"

static void BM_refill(benchmark::State &state) {
    const engine_row &row = engine_table[state.range(0)];
    state.SetLabel(row.name);
    tessary_rng *rng = tessary_create(row.name);
    tessary_seed(1, nullptr, 0, rng);
    for (auto _ : state) {
        rng->refill(rng->buf, buffer_words, rng);
        benchmark::DoNotOptimize(rng->buf);
        benchmark::ClobberMemory();
    }
    state.counters["words/ns"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * buffer_words / 1e9, benchmark::Counter::kIsRate);
    tessary_free(rng);
}
BENCHMARK(BM_refill)->DenseRange(0, engine_count - 1);
