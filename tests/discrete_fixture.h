// Goodness of fit for the discrete samplers: a chi-square statistic of
// observed counts against exact probabilities that the tests compute on
// their own (long double recurrences and lgammal), never with the library's
// kernels.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct fit {
    double chi2 = 0;
    int df = 0;
    double z = 0;  // Wilson-Hilferty normal score of chi2 with df degrees of freedom
    std::string detail;
};

// Observed values against the probabilities prob(k) on [lo, hi]; the values
// outside [lo, hi] form one more cell with the rest of the mass. Adjacent
// cells are pooled until each expects at least 20 values.
inline fit chi_square(const std::vector<int64_t> &values, int64_t lo, int64_t hi,
                      const std::function<long double(int64_t)> &prob) {
    const size_t width = static_cast<size_t>(hi - lo + 1);
    std::vector<uint64_t> seen(width, 0);
    uint64_t outside = 0;
    for (int64_t v : values) {
        if (v < lo || v > hi) outside++;
        else seen[static_cast<size_t>(v - lo)]++;
    }
    const long double n = static_cast<long double>(values.size());
    fit f;
    long double inside = 0, exp_cell = 0, obs_cell = 0;
    int cells = 0;
    auto close = [&](long double e, long double o) {
        f.chi2 += static_cast<double>((o - e) * (o - e) / e);
        cells++;
    };
    for (size_t i = 0; i < width; i++) {
        const long double p = prob(lo + static_cast<int64_t>(i));
        inside += p;
        exp_cell += n * p;
        obs_cell += seen[i];
        if (exp_cell >= 20) {
            close(exp_cell, obs_cell);
            exp_cell = obs_cell = 0;
        }
    }
    long double rest = n * (1 - inside);
    if (rest < 0) rest = 0;
    exp_cell += rest;
    obs_cell += outside;
    if (exp_cell > 0) {
        if (exp_cell >= 1 || cells == 0) close(exp_cell, obs_cell);
        else if (obs_cell > 5) f.chi2 += 1e9;  // values where the law has almost nothing
    }
    f.df = cells > 1 ? cells - 1 : 1;
    const double k = f.df, c = 2.0 / (9.0 * k);
    f.z = (std::cbrt(f.chi2 / k) - (1 - c)) / std::sqrt(c);
    f.detail = "chi2 " + std::to_string(f.chi2) + " on " + std::to_string(f.df) + " df, z " + std::to_string(f.z);
    return f;
}

// A fit passes below z = 4.5 (a chance of about 3e-6 for a correct sampler;
// the seeds are fixed, so a pass is a pass every time).
constexpr double fit_z_max = 4.5;

// Exact probabilities, computed independently of the library.
inline long double poisson_prob(int64_t k, long double lambda) {
    if (k < 0) return 0;
    return std::exp(k * std::log(lambda) - lambda - std::lgamma(static_cast<long double>(k) + 1));
}

inline long double lchoose(long double n, long double k) {
    return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1);
}

inline long double binomial_prob(int64_t k, int64_t n, long double p) {
    if (k < 0 || k > n) return 0;
    if (p == 0) return k == 0;
    if (p == 1) return k == n;
    return std::exp(lchoose(n, k) + k * std::log(p) + (n - k) * std::log1p(-p));
}

// Failures before the first success, success probability p.
inline long double geometric_prob(int64_t k, long double p) {
    if (k < 0) return 0;
    return p * std::exp(k * std::log1p(-p));
}

// Failures before the size-th success (size real), success probability p.
inline long double nbinom_prob(int64_t k, long double size, long double p) {
    if (k < 0) return 0;
    return std::exp(std::lgamma(k + size) - std::lgamma(size) - std::lgamma(static_cast<long double>(k) + 1) +
                    size * std::log(p) + k * std::log1p(-p));
}

// White balls among k drawn from m white and n black.
inline long double hyper_prob(int64_t x, int64_t m, int64_t n, int64_t k) {
    if (x < 0 || x > m || k - x < 0 || k - x > n) return 0;
    return std::exp(lchoose(m, x) + lchoose(n, k - x) - lchoose(m + n, k));
}
