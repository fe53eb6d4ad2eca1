// Integer samplers: 10^6 values into a preallocated array from the default
// engine. The "ns/value" counter is nanoseconds per value written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tessary.h"

namespace {

constexpr size_t million = 1000000;

tessary_rng *seeded() {
    tessary_rng *rng = tessary_create(nullptr);
    tessary_seed(1, nullptr, 0, rng);
    return rng;
}

void per_value(benchmark::State &state, double values) {
    state.counters["ns/value"] = benchmark::Counter(static_cast<double>(state.iterations()) * values / 1e9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_uint32_below(benchmark::State &state) {
    // The bound is exclusive: 100 draws from 0 to 99.
    const uint32_t bound = static_cast<uint32_t>(state.range(0));
    tessary_rng *rng = seeded();
    std::vector<uint32_t> out(million);
    for (auto _ : state) {
        tessary_uint32(out.data(), million, bound, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    per_value(state, million);
    tessary_free(rng);
}
BENCHMARK(BM_uint32_below)->Arg(100)->Arg(1000000000);

static void BM_uint64_below(benchmark::State &state) {
    const uint64_t bound = static_cast<uint64_t>(state.range(0));
    tessary_rng *rng = seeded();
    std::vector<uint64_t> out(million);
    for (auto _ : state) {
        tessary_uint64(out.data(), million, bound, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    per_value(state, million);
    tessary_free(rng);
}
// A bound of 0 requests the full 64-bit range, so that case shows the cost of raw words beside the
// two bounded ones.
BENCHMARK(BM_uint64_below)->Arg(100)->Arg(1000000000)->Arg(0);

// Closed ranges: 1..100 (16-bit units) and 1..10^9 (32-bit units).
static void BM_int(benchmark::State &state) {
    // The upper end is inclusive, unlike the bound of the unsigned samplers above.
    const int32_t hi = static_cast<int32_t>(state.range(0));
    tessary_rng *rng = seeded();
    std::vector<int32_t> out(million);
    for (auto _ : state) {
        tessary_int(out.data(), million, 1, hi, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    per_value(state, million);
    tessary_free(rng);
}
BENCHMARK(BM_int)->Arg(100)->Arg(1000000000);

static void BM_perm(benchmark::State &state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    tessary_rng *rng = seeded();
    // A permutation of n writes n values, so n is both the array length and the divisor passed to
    // per_value.
    std::vector<int32_t> out(static_cast<size_t>(n));
    for (auto _ : state) {
        tessary_perm(out.data(), n, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    per_value(state, n);
    tessary_free(rng);
}
BENCHMARK(BM_perm)->Arg(1000000);

// k of n without replacement; ns per sampled value.
static void BM_sample(benchmark::State &state) {
    const int32_t n = static_cast<int32_t>(state.range(0)), k = static_cast<int32_t>(state.range(1));
    tessary_rng *rng = seeded();
    // Sized by k, not n: only the sampled values are written, 1000 of them for a population of
    // 10^7.
    std::vector<int32_t> out(static_cast<size_t>(k));
    for (auto _ : state) {
        tessary_sample(out.data(), n, k, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Dividing by k spreads any fixed cost of a call over just 1000 values, so this figure is more
    // sensitive to setup than those of the million-value cases.
    per_value(state, k);
    tessary_free(rng);
}
BENCHMARK(BM_sample)->Args({10000000, 1000});

static void BM_raw(benchmark::State &state) {
    tessary_rng *rng = seeded();
    std::vector<unsigned char> out(million);
    for (auto _ : state) {
        tessary_raw(out.data(), million, rng);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // A value is one byte here, so multiply by 8 to compare with the cost of a 64-bit word: 0.1 ns
    // per byte is 0.8 ns per word.
    per_value(state, million);
    tessary_free(rng);
}
BENCHMARK(BM_raw);
