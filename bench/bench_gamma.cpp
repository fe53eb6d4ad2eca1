// Gamma family and multivariate normal, default engine, values into an array
// reused between iterations. BM_gammafam/<kind>/<count>: ns per value =
// real_time / count. BM_mvn/<d>/<draws>: ns per drawn vector = real_time /
// draws (d values each).
#include <benchmark/benchmark.h>

#include <vector>

#include "tessary.h"

namespace {

using sampler = bool (*)(double *, uint64_t, tessary_rng *);

bool gamma2(double *x, uint64_t n, tessary_rng *g) { return tessary_gamma(x, n, 2.0, 1.0, g); }
// A shape below 1 is benchmarked apart from shape 2 because the per-value cases treat such shapes
// as boosted, which is a different path through the sampler.
bool gamma05(double *x, uint64_t n, tessary_rng *g) { return tessary_gamma(x, n, 0.5, 1.0, g); }
bool chi2_3(double *x, uint64_t n, tessary_rng *g) { return tessary_chi2(x, n, 3.0, g); }
bool beta23(double *x, uint64_t n, tessary_rng *g) { return tessary_beta(x, n, 2.0, 3.0, g); }
bool beta0505(double *x, uint64_t n, tessary_rng *g) { return tessary_beta(x, n, 0.5, 0.5, g); }
bool t5(double *x, uint64_t n, tessary_rng *g) { return tessary_t(x, n, 5.0, g); }
bool f57(double *x, uint64_t n, tessary_rng *g) { return tessary_f(x, n, 5.0, 7.0, g); }

tessary_rng *make_rng() {
    tessary_rng *rng = tessary_create(nullptr);
    tessary_seed(12345, nullptr, 0, rng);
    return rng;
}

void BM_gammafam(benchmark::State &state, sampler f) {
    const uint64_t n = static_cast<uint64_t>(state.range(0));
    // Allocated and zeroed once outside the loop, so first-touch costs stay out of the timing.
    std::vector<double> x(n);
    tessary_rng *rng = make_rng();
    for (auto _ : state) {
        f(x.data(), n, rng);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    tessary_free(rng);
}

// Covariance with 1 on the diagonal and 0.3 elsewhere, factorised in every
// call as a caller that passes Sigma would have it.
void BM_mvn(benchmark::State &state, const char *layout) {
    const int d = static_cast<int>(state.range(0));
    const size_t n = static_cast<size_t>(state.range(1));
    // The size_t casts make the products 64-bit on the usual 64-bit platforms instead of int.
    // Sigma is symmetric, so it reads the same by rows or by columns.
    std::vector<double> sigma(size_t(d) * d, 0.3), mu(d, 1.0), x(n * d);
    // Diagonal entries lie d + 1 apart: with d = 10 they are elements 0, 11, 22 and so on up to
    // 99.
    for (int i = 0; i < d; i++) sigma[i + size_t(i) * d] = 1.0;
    tessary_rng *rng = make_rng();
    // The leading dimension follows the layout. With d = 10 and n = 100000, "N" stores one draw
    // per row, so columns are 100000 long; "T" stores one draw per column, so columns are 10 long.
    // Both fill the same 10^6 doubles. For "N", n must fit in an int.
    const int ld = layout[0] == 'N' ? int(n) : d;
    for (auto _ : state) {
        tessary_mvn(layout, mu.data(), sigma.data(), d, n, x.data(), ld, nullptr, rng);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    // An item here is a whole vector, so 100000 items are counted per iteration although 10^6
    // doubles are written.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
    tessary_free(rng);
}

}  // namespace

BENCHMARK_CAPTURE(BM_gammafam, gamma_2, gamma2)->Arg(1000000)->UseRealTime();
// The label is only turned into a string, so it may contain a dot; the function name after it must
// be a real identifier.
BENCHMARK_CAPTURE(BM_gammafam, gamma_0.5, gamma05)->Arg(1000000)->UseRealTime();
BENCHMARK_CAPTURE(BM_gammafam, chi2_3, chi2_3)->Arg(1000000)->UseRealTime();
BENCHMARK_CAPTURE(BM_gammafam, beta_2_3, beta23)->Arg(1000000)->UseRealTime();
BENCHMARK_CAPTURE(BM_gammafam, beta_0.5_0.5, beta0505)->Arg(1000000)->UseRealTime();
BENCHMARK_CAPTURE(BM_gammafam, t_5, t5)->Arg(1000000)->UseRealTime();
BENCHMARK_CAPTURE(BM_gammafam, f_5_7, f57)->Arg(1000000)->UseRealTime();
// Args gives the dimension first and the number of draws second, matching range(0) and range(1).
BENCHMARK_CAPTURE(BM_mvn, N, "N")->Args({10, 100000})->UseRealTime();
BENCHMARK_CAPTURE(BM_mvn, T, "T")->Args({10, 100000})->UseRealTime();
