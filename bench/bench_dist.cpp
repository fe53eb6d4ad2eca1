// Continuous samplers, default engine. BM_dist: 10^6 values into an array
// that is reused between iterations (the headline figure). BM_fresh: 10^7
// values into freshly allocated memory each iteration, beside BM_alloc_write,
// the cost of allocating and writing such an array without drawing anything.
// ns per value = real_time / value count (items_per_second is reported too).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tessary.h"

namespace {

using sampler = bool (*)(double *, size_t, tessary_rng *);

// These adapters fix each law's parameters so that every sampler fits the one function-pointer
// type the benchmarks take. The bool result is passed through, but the loops below ignore it.
bool u01(double *x, size_t n, tessary_rng *g) { return tessary_u01(x, n, g); }
bool norm(double *x, size_t n, tessary_rng *g) { return tessary_norm(x, n, g); }
bool exp1(double *x, size_t n, tessary_rng *g) { return tessary_exp(x, n, 1.0, g); }
bool lognormal(double *x, size_t n, tessary_rng *g) { return tessary_lognormal(x, n, 0.0, 1.0, g); }
bool gumbel(double *x, size_t n, tessary_rng *g) { return tessary_gumbel(x, n, 0.0, 1.0, g); }
bool pareto(double *x, size_t n, tessary_rng *g) { return tessary_pareto(x, n, 1.0, 3.0, g); }
bool weibull(double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 1.5, 1.0, g); }

// A null engine name selects the default engine. The fixed seed makes every benchmark start from
// the same stream; the caller releases the generator with tessary_free.
tessary_rng *make_rng() {
    tessary_rng *rng = tessary_create(nullptr);
    tessary_seed(12345, nullptr, 0, rng);
    return rng;
}

void BM_dist(benchmark::State &state, sampler f) {
    const size_t n = static_cast<size_t>(state.range(0));
    // The vector zeroes its elements, so its pages are already touched before timing starts and
    // the loop measures drawing rather than page faults.
    std::vector<double> x(n);
    tessary_rng *rng = make_rng();
    for (auto _ : state) {
        // The generator is not reseeded between iterations, so each pass draws the next n values
        // of the stream.
        f(x.data(), n, rng);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    tessary_free(rng);
}

void BM_fresh(benchmark::State &state, sampler f) {
    const size_t n = static_cast<size_t>(state.range(0));
    tessary_rng *rng = make_rng();
    for (auto _ : state) {
        // Plain new[] leaves the doubles uninitialised, so the sampler makes the first write to
        // them. A value-initialising form such as make_unique would add a zeroing pass to the
        // time. Allocation and release both fall inside the timed loop.
        std::unique_ptr<double[]> x(new double[n]);
        f(x.get(), n, rng);
        benchmark::DoNotOptimize(x.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    tessary_free(rng);
}

void BM_alloc_write(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<double[]> x(new double[n]);
        std::memset(x.get(), 0, n * sizeof(double));
        benchmark::DoNotOptimize(x.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

}  // namespace

// The name serves as both the label and the function, so DIST(u01) registers BM_dist/u01/1000000
// and BM_fresh/u01/10000000. The last statement has no semicolon because the use supplies it.
#define DIST(name)                                                                      \
    BENCHMARK_CAPTURE(BM_dist, name, name)->Arg(1000000)->Unit(benchmark::kMicrosecond); \
    BENCHMARK_CAPTURE(BM_fresh, name, name)->Arg(10000000)->Unit(benchmark::kMillisecond)

DIST(u01);
DIST(norm);
DIST(exp1);
DIST(lognormal);
DIST(gumbel);
DIST(pareto);
DIST(weibull);
// Same count and unit as the BM_fresh cases, so the two times can be compared directly.
BENCHMARK(BM_alloc_write)->Arg(10000000)->Unit(benchmark::kMillisecond);
