// tessary_bench: every case of cases.h under Google Benchmark, plus the
// engines. Names (the side-by-side script selects them with
// --benchmark_filter and reads the "ns/value" counter of the JSON output):
//   fill/<case>/<n>     n values into an array reused between iterations
//   fill/<case>         a fixed request (permutation, sample, mvn)
//   fresh/<case>/<n>    the same into freshly allocated memory every time,
//                       huge pages advised as numpy does (fresh/floor/<n>:
//                       allocating and writing the array)
//   words/<engine>/<n>  n raw 64-bit words of the engine into an array
//   refill/<engine>     the engine's refill of one 144-word buffer (in cache)
//   each/<case>/<n>     the library-internal per-value gamma family (a
//                       parameter vector of length n, as the R front end
//                       passes recycled parameters), beside fill/<case>/<n>
// (Google Benchmark appends /real_time to every name.)
// --sizes=a,b,... (before the Google Benchmark flags) replaces the default
// sizes 10^6 and 10^7.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"  // shared with `tessary bench`
#include "dist/dist.h"  // the per-value samplers (internal)

using namespace tessary_impl;

namespace {

// Nanoseconds per value, from the real time of all iterations.
void per_value(benchmark::State &state, double values) {
    state.counters["ns/value"] = benchmark::Counter(static_cast<double>(state.iterations()) * values / 1e9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Fresh memory the way numpy (and the R front end) get it for large arrays:
// 2 MiB aligned with the advice to back it with huge pages, so that first
// writes fault once per 2 MiB rather than once per 4 KiB page.
struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};
std::unique_ptr<unsigned char, free_deleter> fresh_array(size_t bytes) {
    constexpr size_t huge = size_t(2) << 20;
    if (bytes < 2 * huge) return std::unique_ptr<unsigned char, free_deleter>(static_cast<unsigned char *>(std::malloc(bytes ? bytes : 1)));
    void *p = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, (bytes + huge - 1) / huge * huge, MADV_HUGEPAGE);
#endif
    return std::unique_ptr<unsigned char, free_deleter>(static_cast<unsigned char *>(p));
}

// The one benchmark loop: `fill` on an array reused between iterations, or
// on fresh memory each time.
void run_fill(benchmark::State &state, bench::fill_fn fill, const char *engine, size_t bytes, size_t n,
              size_t values, bool fresh) {
    tessary_rng *rng = bench::seeded(engine);
    std::unique_ptr<unsigned char[]> keep(fresh ? nullptr : new unsigned char[bytes ? bytes : 1]());
    // One call before timing: the cases' parameter arrays are made on their
    // first call, which a timed loop of one iteration would count.
    if (!fresh) fill(keep.get(), n, rng);
    for (auto _ : state) {
        auto tmp = fresh ? fresh_array(bytes) : nullptr;
        void *out = fresh ? tmp.get() : keep.get();
        fill(out, n, rng);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    per_value(state, static_cast<double>(values));
    tessary_free(rng);
}

std::vector<size_t> parse_sizes(int &argc, char **argv) {
    std::vector<size_t> sizes = {1000000, 10000000};
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--sizes=", 8) != 0) continue;
        sizes.clear();
        for (char *p = argv[i] + 8; *p;) {
            char *end = nullptr;
            unsigned long long v = std::strtoull(p, &end, 10);
            if (end == p || v == 0) break;
            sizes.push_back(static_cast<size_t>(v));
            p = *end == ',' ? end + 1 : end;
        }
        for (int j = i; j + 1 < argc; j++) argv[j] = argv[j + 1];
        argc--;
        i--;
    }
    return sizes;
}

// A parameter vector of n values: v everywhere (the cost of reading a
// parameter per value against fill/<case>), or, with spread, v - spread / 2 +
// spread * ((7919 i) mod 1000) / 1000, every value its own law.
const double *per_value_param(double v, double spread, size_t n) {
    static std::vector<std::pair<std::pair<double, double>, std::vector<double>>> made;
    for (auto &m : made)
        if (m.first.first == v && m.first.second == spread && m.second.size() >= n) return m.second.data();
    std::vector<double> p(n);
    for (size_t i = 0; i < n; i++) p[i] = v - spread / 2 + spread * static_cast<double>((i * 7919) % 1000) / 1000.0;
    made.emplace_back(std::make_pair(v, spread), std::move(p));
    return made.back().second.data();
}

struct each_case {
    const char *name;  // each/<name>/<n>; the scalar twin is fill/<name>/<n> when there is one
    bool (*fill)(double *x, size_t n, tessary_rng *rng);
};

recycled vec(double v, double spread, size_t n) { return recycled{per_value_param(v, spread, n), n}; }
const double unit = 1.0;

const each_case each_cases[] = {
    {"gamma_2", [](double *x, size_t n, tessary_rng *g) { gamma_each(x, n, vec(2, 0, n), {&unit, 1}, g); return true; }},
    {"gamma_2_mixed",  // shapes 1.5 to 2.5
     [](double *x, size_t n, tessary_rng *g) { gamma_each(x, n, vec(2, 1, n), {&unit, 1}, g); return true; }},
    {"gamma_0.5", [](double *x, size_t n, tessary_rng *g) { gamma_each(x, n, vec(0.5, 0, n), {&unit, 1}, g); return true; }},
    {"gamma_mixed_0.5_1.5",  // shapes 0.5 to 1.5, half of them boosted
     [](double *x, size_t n, tessary_rng *g) { gamma_each(x, n, vec(1, 1, n), {&unit, 1}, g); return true; }},
    {"chi2_3", [](double *x, size_t n, tessary_rng *g) { chi2_each(x, n, vec(3, 0, n), g); return true; }},
    {"beta_2_3", [](double *x, size_t n, tessary_rng *g) { beta_each(x, n, vec(2, 0, n), vec(3, 0, n), g); return true; }},
    {"beta_2_3_mixed",  // a 1.5 to 2.5, b 2.5 to 3.5
     [](double *x, size_t n, tessary_rng *g) { beta_each(x, n, vec(2, 1, n), vec(3, 1, n), g); return true; }},
    {"beta_0.5_0.5", [](double *x, size_t n, tessary_rng *g) { beta_each(x, n, vec(0.5, 0, n), vec(0.5, 0, n), g); return true; }},
    {"t_5", [](double *x, size_t n, tessary_rng *g) { t_each(x, n, vec(5, 0, n), g); return true; }},
    {"t_5_mixed",  // df 4.5 to 5.5
     [](double *x, size_t n, tessary_rng *g) { t_each(x, n, vec(5, 1, n), g); return true; }},
    {"f_5_7", [](double *x, size_t n, tessary_rng *g) { f_each(x, n, vec(5, 0, n), vec(7, 0, n), g); return true; }},
};

void register_all(const std::vector<size_t> &sizes) {
    const std::vector<std::string> engines = bench::engine_names();
    for (const bench::fill_case &c : bench::fill_cases()) {
        if (c.fixed) {
            benchmark::RegisterBenchmark(("fill/" + std::string(c.name)).c_str(), [&c](benchmark::State &s) {
                run_fill(s, c.fill, nullptr, bench::bytes_needed(c, 0), 0, c.fixed, false);
            })->UseRealTime();
            continue;
        }
        for (size_t n : sizes) {
            const std::string tail = std::string(c.name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("fill/" + tail).c_str(), [&c, n](benchmark::State &s) {
                run_fill(s, c.fill, nullptr, bench::bytes_needed(c, n), n, n, false);
            })->UseRealTime();
            benchmark::RegisterBenchmark(("fresh/" + tail).c_str(), [&c, n](benchmark::State &s) {
                run_fill(s, c.fill, nullptr, bench::bytes_needed(c, n), n, n, true);
            })->UseRealTime();
        }
    }
    for (const each_case &c : each_cases)
        for (size_t n : sizes)
            benchmark::RegisterBenchmark(("each/" + std::string(c.name) + "/" + std::to_string(n)).c_str(),
                                         [&c, n](benchmark::State &s) {
                                             tessary_rng *rng = bench::seeded(nullptr);
                                             std::vector<double> out(n);
                                             c.fill(out.data(), n, rng);  // makes the parameter vectors
                                             for (auto _ : s) {
                                                 c.fill(out.data(), n, rng);
                                                 benchmark::DoNotOptimize(out.data());
                                                 benchmark::ClobberMemory();
                                             }
                                             per_value(s, static_cast<double>(n));
                                             tessary_free(rng);
                                         })
                ->UseRealTime();
    for (const std::string &e : engines) {
        for (size_t n : sizes)
            benchmark::RegisterBenchmark(("words/" + e + "/" + std::to_string(n)).c_str(),
                                         [e, n](benchmark::State &s) {
                                             run_fill(s, bench::fill_words, e.c_str(), n * 8, n, n, false);
                                         })
                ->UseRealTime();
        benchmark::RegisterBenchmark(("refill/" + e).c_str(), [e](benchmark::State &s) {
            tessary_rng *rng = bench::seeded(e.c_str());
            for (auto _ : s) {
                rng->refill(rng->buf, TESSARY_BUFFER_WORDS, rng);
                benchmark::DoNotOptimize(rng->buf);
                benchmark::ClobberMemory();
            }
            per_value(s, TESSARY_BUFFER_WORDS);
            tessary_free(rng);
        })->UseRealTime();
        // A new stream: seeding (lane spreading included) and its first 8
        // words, the cost of one generator per task; per seeding.
        benchmark::RegisterBenchmark(("seed/" + e).c_str(), [e](benchmark::State &s) {
            tessary_rng *rng = bench::seeded(e.c_str());
            uint64_t words[8];
            int32_t seed = 1;
            for (auto _ : s) {
                tessary_seed(seed++, nullptr, 0, rng);
                tessary_uint64(words, 8, 0, rng);
                benchmark::DoNotOptimize(words);
            }
            per_value(s, 1);
            tessary_free(rng);
        })->UseRealTime();
    }
}

}  // namespace

int main(int argc, char **argv) {
    register_all(parse_sizes(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
