// The library's own log-probability kernels of the discrete samplers:
// Stirling's series error, the deviance term, and the Poisson and binomial
// log-probabilities in the saddle-point form, which keeps its accuracy for
// arguments up to 2^53 where differences of log-factorials would cancel.
// Only the library's own log and log1p are used, so every platform gets
// the same bits.
#include <cmath>

#include "dist/discrete.h"

namespace tessary_impl {

namespace {

constexpr double log_2pi = 0x1.d67f1c864beb5p+0;  // log(2 pi), correctly rounded
constexpr double s1 = 1.0 / 12.0, s3 = 1.0 / 360.0, s5 = 1.0 / 1260.0, s7 = 1.0 / 1680.0;

}  // namespace

double stirling_error(int64_t k) {
    if (k < 256) return k <= 0 ? 0.0 : stirling_table[k];
    // 1/(12k) - 1/(360k^3) + 1/(1260k^5) - 1/(1680k^7): the next term is
    // below 1/(1188 k^9), under 1e-24 from k = 256 on.
    const double x = static_cast<double>(k);
    const double r = 1.0 / x, r2 = r * r;
    return (s1 - (s3 - (s5 - s7 * r2) * r2) * r2) * r;
}

double deviance(double x, double m) {
    const double d = x - m;
    const double sum = x + m;
    if (std::fabs(d) < 0.1 * sum) {
        // x log(x/m) + m - x = d v + 2 x (v^3/3 + v^5/5 + ...), v = d / (x + m).
        const double v = d / sum;
        double s = d * v;
        const double v2 = v * v;
        double term = 2.0 * x * v;
        for (int j = 1; j < 1000; j++) {
            term *= v2;
            const double next = s + term / static_cast<double>(2 * j + 1);
            if (next == s) break;
            s = next;
        }
        return s;
    }
    return x * bitexact_log(x / m) + m - x;
}

double log_poisson_pmf(int64_t k, double lambda) {
    if (k == 0) return -lambda;
    const double x = static_cast<double>(k);
    return -stirling_error(k) - deviance(x, lambda) - 0.5 * (log_2pi + bitexact_log(x));
}

double log_binomial_pmf(int64_t k, int64_t n, double p, double q) {
    const double nd = static_cast<double>(n);
    if (k == 0) {
        if (n == 0) return 0.0;
        return p < 0.1 ? -deviance(nd, nd * q) - nd * p : nd * bitexact_log(q);
    }
    if (k == n) return q < 0.1 ? -deviance(nd, nd * p) - nd * q : nd * bitexact_log(p);
    const double x = static_cast<double>(k), y = static_cast<double>(n - k);
    const double lc = stirling_error(n) - stirling_error(k) - stirling_error(n - k) - deviance(x, nd * p) -
                      deviance(y, nd * q);
    const double lf = log_2pi + bitexact_log(x) + bitexact_log1p(-x / nd);
    return lc - 0.5 * lf;
}

}  // namespace tessary_impl
