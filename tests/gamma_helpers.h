// Helpers of the gamma-family and multivariate normal tests: seeded
// generators, generator-state comparison, a generator whose next words are
// chosen by the test, and the exact distribution functions the
// Kolmogorov-Smirnov checks compare with.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "kat.h"
#include "tessary.h"

namespace gamma_test {

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

inline rng_ptr seeded(int32_t seed, const char *engine = "x256++") {
    rng_ptr r(tessary_create(engine));
    tessary_seed(seed, nullptr, 0, r.get());
    return r;
}

inline rng_ptr copy_of(const tessary_rng *r) { return rng_ptr(tessary_duplicate(r)); }

// Equal engine state, buffer, position and byte offset: the two generators
// will yield the same words from now on.
inline bool same_stream(const tessary_rng *a, const tessary_rng *b) {
    return a->pos == b->pos && a->byte_offset == b->byte_offset &&
           std::memcmp(a->state, b->state, sizeof a->state) == 0 &&
           std::memcmp(a->buf, b->buf, sizeof a->buf) == 0;
}

inline bool same_bits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// A generator whose next words are exactly `words` (then the engine's own).
inline rng_ptr scripted(const std::vector<uint64_t> &words) {
    rng_ptr r = seeded(1);
    r->pos = 0;
    r->byte_offset = 0;
    for (size_t i = 0; i < words.size(); i++) r->buf[i] = words[i];
    return r;
}

// Plain splitmix64 for test matrices that need no generator.
inline uint64_t splitmix_for_test(uint64_t &s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Regularized lower incomplete gamma P(a, x): series below a + 1, Lentz's
// continued fraction for the complement above.
inline double gamma_p(double a, double x) {
    if (!(x > 0)) return 0;
    if (std::isinf(x)) return 1;
    const double tiny = 1e-300, eps = 1e-15;
    double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
    if (x < a + 1) {
        double ap = a, del = 1 / a, sum = del;
        for (int i = 0; i < 100000; i++) {
            ap += 1;
            del *= x / ap;
            sum += del;
            if (std::fabs(del) < std::fabs(sum) * eps) break;
        }
        return sum * front;
    }
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 100000; i++) {
        double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < eps) break;
    }
    return 1 - front * h;
}

inline double beta_cf(double a, double b, double x) {
    const double tiny = 1e-300, eps = 1e-15;
    double qab = a + b, qap = a + 1, qam = a - 1, c = 1, d = 1 - qab * x / qap;
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m < 100000; m++) {
        int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < eps) break;
    }
    return h;
}

// Regularized incomplete beta I_x(a, b).
inline double beta_i(double a, double b, double x) {
    if (!(x > 0)) return 0;
    if (x >= 1) return 1;
    double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                            a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * beta_cf(a, b, x) / a;
    return 1 - front * beta_cf(b, a, 1 - x) / b;
}

inline double student_cdf(double df, double t) {
    double tail = 0.5 * beta_i(df / 2, 0.5, df / (df + t * t));
    return t > 0 ? 1 - tail : tail;
}

inline double f_cdf(double d1, double d2, double x) {
    if (!(x > 0)) return 0;
    return beta_i(d1 / 2, d2 / 2, d1 * x / (d1 * x + d2));
}

// sqrt(n) times the Kolmogorov-Smirnov distance between the sample and cdf.
// Below 1.95 with probability 0.999 for a sample of the distribution.
inline double ks_scaled(std::vector<double> x, const std::function<double(double)> &cdf) {
    std::sort(x.begin(), x.end());
    double n = double(x.size()), dmax = 0;
    for (size_t i = 0; i < x.size(); i++) {
        double f = cdf(x[i]);
        dmax = std::max(dmax, std::max(f - double(i) / n, double(i + 1) / n - f));
    }
    return std::sqrt(n) * dmax;
}

}  // namespace gamma_test
