// Gamma variates by Marsaglia and Tsang's squeeze-and-reject method on a
// batch: all normals of the request first (one bulk fill), then the
// rejection loop reading uniform words (and fresh normals for rejected
// attempts) through the word cursor, then, for shapes below 1, the boost by
// u^(1/shape) in chunks of 128 with the array kernels. Chi-square is gamma
// with half the degrees of freedom and scale 2.
#include <cmath>
#include <cstdint>
#include <limits>

#include "dist/dist.h"

namespace {

constexpr double one_third = 0x1.5555555555555p-2;   // 0x3FD5555555555555
constexpr double squeeze_c = 0x1.0f27bb2fec56dp-5;   // 0.0331
constexpr double nine = 9.0;
constexpr double half = 0.5;
constexpr double u53_step = 0x1p-53;
constexpr int boost_chunk = 128;
constexpr double smallest_normal = 0x1p-1022;

}  // namespace

// Termination. Every rejected attempt is followed by a fresh, independent
// normal, so the loop ends with probability 1 whenever an attempt can be
// accepted with positive probability. That holds for every shape that is not
// NaN: for finite shapes both tests work as usual; for shape +inf, c = 0 so
// v = V = 1 and the log test is 0 * inf = NaN (always rejecting), but the
// squeeze 1 - x^4 * 0.0331 > u still accepts every normal with |x| < 2.3
// against most uniforms. A NaN shape makes v NaN in every attempt, so it is
// answered without a loop: the normals are drawn as usual and every value is
// NaN.
void gamma_batch(double *y, uint64_t m, double shape, double scale, tessary_rng *rng,
                 bool log_tiny) {
    const bool boost = shape < 1;
    double d, inv = 0;
    if (!boost) {
        d = shape - one_third;
    } else {
        inv = 1 / shape;
        d = (shape + 1) - one_third;
    }
    const double c = 1 / std::sqrt(nine * d);
    const double f = scale * d;  // with scale 2 this is d + d exactly

    fill_norm(y, m, rng);
    if (std::isnan(shape)) {
        for (uint64_t i = 0; i < m; i++) y[i] = std::numeric_limits<double>::quiet_NaN();
        return;
    }

    // A product V f that overflows (a scale near the top of the range) is
    // kept as -(V d) and takes the scale last, after the boost, so that only
    // values beyond the double range become infinite.
    bool overflowed = false;
    word_cursor cur(rng);  // aligned to words: fill_norm took whole words
    for (uint64_t j = 0; j < m; j++) {
        double x = y[j];
        double V;
        for (;;) {
            double v = c * x + 1;
            if (v > 0) {
                V = (v * v) * v;
                double q = x * x;
                double r = q * q;
                // The 53-bit conversion whatever full_mantissa says.
                double u = double(int64_t(cur.word() >> 11)) * u53_step;
                if (1 - r * squeeze_c > u) break;
                if (q * half + ((1 - V) + bitexact_log(V)) * d > bitexact_log(u)) break;
            }
            x = norm_from_word(cur, cur.word());  // a fresh normal
        }
        y[j] = V * f;
        if (std::isinf(y[j]) && std::isfinite(scale) && std::isfinite(d)) {
            y[j] = -(V * d);
            overflowed = true;
        }
    }
    cur.store();

    if (!boost) {
        if (overflowed)
            for (uint64_t j = 0; j < m; j++)
                if (y[j] < 0) y[j] = -y[j] * scale;
        return;
    }
    // Each value becomes (V f) * exp(log(u) * (1 / shape)); a uniform of 0
    // gives 0.
    const bool own = rng->bitexact;
    double u[boost_chunk];
    double lu[boost_chunk];  // log(u), kept for log_tiny
    for (uint64_t done = 0; done < m;) {
        size_t g = m - done < uint64_t(boost_chunk) ? size_t(m - done) : size_t(boost_chunk);
        fill_u01(u, g, rng);
        log_kernel(u, g, own);
        if (log_tiny)
            for (size_t i = 0; i < g; i++) lu[i] = u[i];
        for (size_t i = 0; i < g; i++) u[i] = u[i] * inv;
        exp_kernel(u, g, own);
        if (overflowed) {  // never with log_tiny: its scales are 1 and 2
            for (size_t i = 0; i < g; i++)
                if (y[done + i] < 0) y[done + i] = (-y[done + i] * u[i]) * scale;
                else y[done + i] = y[done + i] * u[i];
        } else if (!log_tiny) {
            for (size_t i = 0; i < g; i++) y[done + i] = y[done + i] * u[i];
        } else {
            for (size_t i = 0; i < g; i++) {
                const double p = y[done + i] * u[i];
                if (p < smallest_normal) {
                    double l = y[done + i];
                    log_kernel(&l, 1, own);
                    y[done + i] = lu[i] + shape * l;  // shape * log(value), negative
                } else {
                    y[done + i] = p;
                }
            }
        }
        done += g;
    }
}

extern "C" {

TESSARY_API bool tessary_gamma(double *x, uint64_t n, double shape, double scale,
                               tessary_rng *rng) {
    if (!sampler_entry(x, !(shape <= 0 || scale <= 0), "invalid arguments to tessary_gamma", rng)) return false;
    gamma_batch(x, n, shape, scale, rng);
    return true;
}

TESSARY_API bool tessary_chi2(double *x, uint64_t n, double df, tessary_rng *rng) {
    if (!sampler_entry(x, !(df <= 0), "invalid arguments to tessary_chi2", rng)) return false;
    gamma_batch(x, n, df * half, 2.0, rng);
    return true;
}

}  // extern "C"
