// The benchmark cases, shared by the Google Benchmark binary (tessary_bench)
// and the command-line tool's `tessary bench`: one row per sampler with the
// call that fills an array, so both measure exactly the same calls.
//
// A case either fills n values into a caller's array (fixed == 0) or makes
// a fixed request (a permutation of 10^6, 1000 of 10^7, 10^5 draws of a
// 10-dimensional normal) whose cost is divided by `fixed` values.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_names.h"
#include "tessary.h"

namespace bench {

// 10-dimensional covariance: 1 on the diagonal, 0.3 elsewhere.
constexpr int mvn_dim = 10;
inline const double *mvn_sigma() {
    static const std::vector<double> s = [] {
        std::vector<double> m(mvn_dim * mvn_dim, 0.3);
        for (int i = 0; i < mvn_dim; i++) m[i + i * mvn_dim] = 1.0;
        return m;
    }();
    return s.data();
}

using fill_fn = bool (*)(void *out, size_t n, tessary_rng *rng);

// Per-value Poisson means, the same in every system: 0.5 + ((7919 i) mod
// 1000) / 10, from 0.5 to 100.4.
inline const double *poisson_means(size_t n) {
    static std::vector<double> m;
    if (m.size() < n) {
        m.resize(n);
        for (size_t i = 0; i < n; i++) m[i] = 0.5 + static_cast<double>((i * 7919) % 1000) / 10.0;
    }
    return m.data();
}

// Means c(3, 10, 40) recycled: as three requests of one mean each (the
// reference of the recycled case), and as one request with the means
// recycled.
inline bool poisson_3calls(int64_t *x, size_t n, tessary_rng *g) {
    const size_t a = (n + 2) / 3, b = (n + 1) / 3;
    return tessary_poisson(x, a, 3.0, g) && tessary_poisson(x + a, b, 10.0, g) &&
           tessary_poisson(x + a + b, n - a - b, 40.0, g);
}
const double period3_means[3] = {3.0, 10.0, 40.0};

// Parameters all different (a period of 1000003 values), the same in every
// system: lo + (hi - lo) ((7919 i) mod 1000003) / 1000003.
inline const double *own_params(size_t n, double lo, double hi, std::vector<double> &m) {
    if (m.size() < n) {
        m.resize(n);
        for (size_t i = 0; i < n; i++)
            m[i] = lo + (hi - lo) * (static_cast<double>((i * 7919) % 1000003) / 1000003.0);
    }
    return m.data();
}
inline const double *own_means(size_t n) {
    static std::vector<double> m;
    return own_params(n, 0.5, 100.4, m);
}
const double size_100 = 100;
inline const double *own_probs(size_t n) {
    static std::vector<double> m;
    return own_params(n, 0.05, 0.95, m);
}

// Integer bounds per value, 1..k with k all different (period 1000003),
// the same in every system: k = 1 + floor(1000 ((7919 i) mod 1000003) / 1000003),
// from 1 to 1000.
inline const int32_t *own_tops(size_t n) {
    static std::vector<int32_t> k;
    if (k.size() < n) {
        k.resize(n);
        for (size_t i = 0; i < n; i++)
            k[i] = 1 + static_cast<int32_t>(1000.0 * (static_cast<double>((i * 7919) % 1000003) / 1000003.0));
    }
    return k.data();
}
const int32_t one_32 = 1;

// Means of few distinct values in no short period, the same in every
// system: {2, 5, 9, 14, 20, 33, 50, 80}[((7919 i) mod 1000003) mod 8].
inline const double *distinct_means(size_t n) {
    static std::vector<double> m;
    static const double v[8] = {2, 5, 9, 14, 20, 33, 50, 80};
    if (m.size() < n) {
        m.resize(n);
        for (size_t i = 0; i < n; i++) m[i] = v[((i * 7919) % 1000003) % 8];
    }
    return m.data();
}
inline const double *own_wide(size_t n) {
    static std::vector<double> m;
    return own_params(n, 0.5, 100.4, m);
}
const double zero_d = 0, one_d = 1, two_d = 2, ten_d = 10;

// Weights of the weighted-sampling cases: 1 + ((7919 i) mod 97).
inline const double *choice_weights(size_t k) {
    static std::vector<double> w;
    if (w.size() < k) {
        w.resize(k);
        for (size_t i = 0; i < k; i++) w[i] = 1.0 + static_cast<double>((i * 7919) % 97);
    }
    return w.data();
}

// k equal weights.
inline const double *equal_weights(size_t k) {
    static std::vector<double> w;
    if (w.size() < k) w.assign(k, 1.0);
    return w.data();
}

struct fill_case {
    const char *name;      // benchmark name: fill/<name>/<n>
    const char *label;     // what is drawn
    size_t width;          // bytes per value written
    size_t fixed;          // 0: n values; otherwise the fixed request's value count
    size_t per_value;      // output slots per value (mvn: d doubles per draw)
    fill_fn fill;
};

// expr evaluated with the generator's thread count at k, then back at 1.
#define on_threads(k, g, expr) (tessary_threads(g, k) && (expr) && tessary_threads(g, 1))

#define BENCH_D(expr) [](void *o, size_t n, tessary_rng *g) { double *x = static_cast<double *>(o); (void)x; (void)n; return expr; }
#define BENCH_L(expr) [](void *o, size_t n, tessary_rng *g) { int64_t *x = static_cast<int64_t *>(o); return expr; }
#define BENCH_I(expr) [](void *o, size_t n, tessary_rng *g) { int32_t *x = static_cast<int32_t *>(o); (void)x; (void)n; return expr; }

inline const std::vector<fill_case> &fill_cases() {
    static const std::vector<fill_case> cases = {
        {"u01", "uniform doubles [0,1)", 8, 0, 1, BENCH_D(tessary_u01(x, n, g))},
        {"norm", "standard normal", 8, 0, 1, BENCH_D(tessary_norm(x, n, g))},
        {"exp", "standard exponential", 8, 0, 1, BENCH_D(tessary_exp(x, n, 1.0, g))},
        // The same fills split over 8 threads (same values); the generator
        // is put back to one thread after the call.
        {"u01_t8", "uniform doubles [0,1) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_u01(x, n, g)))},
        {"norm_t8", "standard normal on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_norm(x, n, g)))},
        {"exp_t8", "standard exponential on 8 threads", 8, 0, 1,
         BENCH_D(on_threads(8, g, tessary_exp(x, n, 1.0, g)))},
        {"gamma_2_t8", "gamma(2) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_gamma(x, n, 2.0, 1.0, g)))},
        {"gamma_0.5_t8", "gamma(0.5) on 8 threads", 8, 0, 1,
         BENCH_D(on_threads(8, g, tessary_gamma(x, n, 0.5, 1.0, g)))},
        {"chi2_3_t8", "chi-square(3) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_chi2(x, n, 3.0, g)))},
        {"beta_2_3_t8", "beta(2, 3) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_beta(x, n, 2.0, 3.0, g)))},
        {"t_5_t8", "Student t(5) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_t(x, n, 5.0, g)))},
        {"f_5_7_t8", "F(5, 7) on 8 threads", 8, 0, 1, BENCH_D(on_threads(8, g, tessary_f(x, n, 5.0, 7.0, g)))},
        {"int_100_t8", "int32 in 0..99 on 8 threads", 4, 0, 1,
         BENCH_I(on_threads(8, g, tessary_int(x, n, 0, 99, g)))},
        {"int_1e9_t8", "int32 in 0..10^9-1 on 8 threads", 4, 0, 1,
         BENCH_I(on_threads(8, g, tessary_int(x, n, 0, 999999999, g)))},
        {"uint64_1e9_t8", "uint64 below 10^9 on 8 threads", 8, 0, 1,
         [](void *o, size_t n, tessary_rng *g) {
             return on_threads(8, g, tessary_uint64(static_cast<uint64_t *>(o), n, 1000000000, g));
         }},
        {"bytes_t8", "raw bytes (per byte) on 8 threads", 1, 0, 1,
         [](void *o, size_t n, tessary_rng *g) {
             return on_threads(8, g, tessary_raw(static_cast<unsigned char *>(o), n, g));
         }},
        {"lognormal", "lognormal(0, 1)", 8, 0, 1, BENCH_D(tessary_lognormal(x, n, 0.0, 1.0, g))},
        {"gumbel", "Gumbel(0, 1)", 8, 0, 1, BENCH_D(tessary_gumbel(x, n, 0.0, 1.0, g))},
        {"pareto", "Pareto(1, 3)", 8, 0, 1, BENCH_D(tessary_pareto(x, n, 1.0, 3.0, g))},
        {"weibull", "Weibull(1.5, 1)", 8, 0, 1, BENCH_D(tessary_weibull(x, n, 1.5, 1.0, g))},
        {"skew_normal", "skew normal(0, 1, 2)", 8, 0, 1, BENCH_D(tessary_skew_normal(x, n, 0.0, 1.0, 2.0, g))},
        {"gamma_2", "gamma(2)", 8, 0, 1, BENCH_D(tessary_gamma(x, n, 2.0, 1.0, g))},
        {"gamma_0.5", "gamma(0.5)", 8, 0, 1, BENCH_D(tessary_gamma(x, n, 0.5, 1.0, g))},
        {"chi2_3", "chi-square(3)", 8, 0, 1, BENCH_D(tessary_chi2(x, n, 3.0, g))},
        {"beta_2_3", "beta(2, 3)", 8, 0, 1, BENCH_D(tessary_beta(x, n, 2.0, 3.0, g))},
        {"beta_0.5_0.5", "beta(0.5, 0.5)", 8, 0, 1, BENCH_D(tessary_beta(x, n, 0.5, 0.5, g))},
        {"t_5", "Student t(5)", 8, 0, 1, BENCH_D(tessary_t(x, n, 5.0, g))},
        {"f_5_7", "F(5, 7)", 8, 0, 1, BENCH_D(tessary_f(x, n, 5.0, 7.0, g))},
        {"int_100", "int32 in 0..99", 4, 0, 1, BENCH_I(tessary_int(x, n, 0, 99, g))},
        {"int_1e9", "int32 in 0..10^9-1", 4, 0, 1, BENCH_I(tessary_int(x, n, 0, 999999999, g))},
        {"int_own", "int32 in 1..k, every k its own (1..1000)", 4, 0, 1,
         BENCH_I(tessary_int_v(x, n, &one_32, 1, own_tops(n), n, nullptr, g))},
        {"uint64_1e9", "uint64 below 10^9", 8, 0, 1,
         [](void *o, size_t n, tessary_rng *g) { return tessary_uint64(static_cast<uint64_t *>(o), n, 1000000000, g); }},
        {"bytes", "raw bytes (per byte)", 1, 0, 1,
         [](void *o, size_t n, tessary_rng *g) { return tessary_raw(static_cast<unsigned char *>(o), n, g); }},
        {"perm_1e6", "permutation of 10^6", 4, 1000000, 1, BENCH_I(tessary_perm(x, 1000000, g))},
        {"sample_1e3_of_1e7", "1000 of 10^7 without replacement", 4, 1000, 1,
         BENCH_I(tessary_sample(x, 10000000, 1000, g))},
        // Calls of one or a few values, as a simulation loop makes them.
        {"norm_one", "standard normal, one value per call (1000 calls)", 8, 1000, 1,
         [](void *o, size_t, tessary_rng *g) {
             bool good = true;
             for (size_t i = 0; i < 1000; i++) good &= tessary_norm(static_cast<double *>(o) + i, 1, g);
             return good;
         }},
        {"sample_3_of_10", "3 of 10 without replacement, one sample per call (1000 calls)", 4, 3000, 1,
         [](void *o, size_t, tessary_rng *g) {
             bool good = true;
             for (size_t i = 0; i < 1000; i++) good &= tessary_sample(static_cast<int32_t *>(o) + 3 * i, 10, 3, g);
             return good;
         }},
        {"cauchy", "Cauchy(0, 1)", 8, 0, 1, BENCH_D(tessary_cauchy(x, n, 0.0, 1.0, g))},
        {"logistic", "logistic(0, 1)", 8, 0, 1, BENCH_D(tessary_logistic(x, n, 0.0, 1.0, g))},
        {"laplace", "Laplace(0, 1)", 8, 0, 1, BENCH_D(tessary_laplace(x, n, 0.0, 1.0, g))},
        {"pois_4", "Poisson(4)", 8, 0, 1, BENCH_L(tessary_poisson(x, n, 4.0, g))},
        {"pois_100", "Poisson(100)", 8, 0, 1, BENCH_L(tessary_poisson(x, n, 100.0, g))},
        {"pois_each", "Poisson, a mean per value", 8, 0, 1, BENCH_L(tessary_poisson_each(x, n, poisson_means(n), g))},
        // Parameters per value (tessary_<law>_v): recycled short periods,
        // few distinct values, and parameters all different.
        {"pois_3calls", "Poisson, means 3, 10, 40: one request per mean", 8, 0, 1, BENCH_L(poisson_3calls(x, n, g))},
        {"pois_period3", "Poisson, means c(3, 10, 40) recycled", 8, 0, 1,
         BENCH_L(tessary_poisson_v(x, n, period3_means, 3, nullptr, g))},
        {"pois_distinct", "Poisson, 8 distinct means in no period", 8, 0, 1,
         BENCH_L(tessary_poisson_v(x, n, distinct_means(n), n, nullptr, g))},
        {"pois_own", "Poisson, every mean its own", 8, 0, 1,
         BENCH_L(tessary_poisson_v(x, n, own_means(n), n, nullptr, g))},
        {"binom_own", "binomial(100, p), every p its own", 8, 0, 1,
         BENCH_L(tessary_binomial_v(x, n, &size_100, 1, own_probs(n), n, nullptr, g))},
        {"geom_own", "geometric(p), every p its own", 8, 0, 1,
         BENCH_L(tessary_geometric_v(x, n, own_probs(n), n, nullptr, g))},
        {"nbinom_own", "negative binomial(10, p), every p its own", 8, 0, 1,
         BENCH_L(tessary_nbinom_v(x, n, &ten_d, 1, own_probs(n), n, nullptr, g))},
        {"norm_own", "normal(mu, sigma), every pair its own", 8, 0, 1,
         BENCH_D(tessary_normal_v(x, n, own_wide(n), n, own_probs(n), n, nullptr, g))},
        {"unif_own", "uniform on [0, b), every b its own", 8, 0, 1,
         BENCH_D(tessary_unif_v(x, n, &zero_d, 1, own_wide(n), n, nullptr, g))},
        {"exp_own", "exponential, every scale its own", 8, 0, 1,
         BENCH_D(tessary_exp_v(x, n, own_probs(n), n, nullptr, g))},
        {"gamma_own", "gamma(shape), every shape its own (0.5..100.4)", 8, 0, 1,
         BENCH_D(tessary_gamma_v(x, n, own_wide(n), n, &one_d, 1, nullptr, g))},
        {"beta_own", "beta(a, 2), every a its own (0.5..100.4)", 8, 0, 1,
         BENCH_D(tessary_beta_v(x, n, own_wide(n), n, &two_d, 1, nullptr, g))},
        {"binom_20_0.3", "binomial(20, 0.3)", 8, 0, 1, BENCH_L(tessary_binomial(x, n, 20, 0.3, g))},
        {"binom_1000_0.5", "binomial(1000, 0.5)", 8, 0, 1, BENCH_L(tessary_binomial(x, n, 1000, 0.5, g))},
        {"geom_0.1", "geometric(0.1)", 8, 0, 1, BENCH_L(tessary_geometric(x, n, 0.1, g))},
        {"choice_1e3", "weighted, 1000 weights, replacement", 4, 0, 1,
         BENCH_I(tessary_choice(x, n, choice_weights(1000), 1000, true, g))},
        {"choice_1e3_of_1e5", "1000 of 10^5 weights, no replacement", 4, 1000, 1,
         BENCH_I(tessary_choice(x, 1000, choice_weights(100000), 100000, false, g))},
        {"mvn_d10", "normal d = 10 (per 10-vector)", 8, 100000, mvn_dim,
         BENCH_D(tessary_mvn("N", nullptr, mvn_sigma(), mvn_dim, 100000, x, 100000, nullptr, g))},
        // Multinomial draws into equal cells (per draw).
        {"multinom_100_10", "multinomial, 100 draws of size 100 into 10 equal cells (per draw)", 8, 100, 10,
         BENCH_L(((void)n, tessary_multinomial(x, 100, 100, equal_weights(10), 10, g)))},
        {"multinom_1e6_1e3", "multinomial, 10^4 draws of size 10^6 into 1000 equal cells (per draw)", 8, 10000, 1000,
         BENCH_L(((void)n, tessary_multinomial(x, 10000, 1000000, equal_weights(1000), 1000, g)))},
        // The memory-write floor: the same array filled with a constant.
        {"floor", "memory-write floor (constant fill)", 8, 0, 1,
         [](void *o, size_t n, tessary_rng *) {
             std::fill(static_cast<double *>(o), static_cast<double *>(o) + n, 1.0);
             return true;
         }},
    };
    return cases;
}

#undef on_threads
#undef BENCH_D
#undef BENCH_I
#undef BENCH_L

// Bytes the output array of a case needs for a request of n values.
inline size_t bytes_needed(const fill_case &c, size_t n) {
    size_t values = c.fixed ? c.fixed : n;
    return values * c.per_value * c.width;
}

// Values a call produces (the divisor of its time).
inline size_t values_per_call(const fill_case &c, size_t n) { return c.fixed ? c.fixed : n; }

// A generator of the named engine (nullptr: the default) with a fixed seed.
inline tessary_rng *seeded(const char *engine) {
    tessary_rng *rng = tessary_create(engine);
    if (rng) tessary_seed(12345, nullptr, 0, rng);
    return rng;
}


// Raw 64-bit words of an engine into an array: the full-range uint64 fill.
inline bool fill_words(void *out, size_t n, tessary_rng *rng) {
    return tessary_uint64(static_cast<uint64_t *>(out), n, 0, rng);
}

}  // namespace bench
