// Beta, Student t and F variates as ratios. The first variate of each ratio
// is made for the whole request directly in the output array; the second in
// blocks of 128 in a stack array, each block drawing all its words before the
// next starts, so the block length fixes the order of the words.
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dist/dist.h"

namespace {

constexpr uint64_t block_len = 128;
constexpr double half = 0.5;
constexpr double beta_low = 0x1p-1022;          // smallest normal double
constexpr double beta_high = 0x1.ffffffffffffep-1;  // 1 - 2^-52

// A NaN parameter would keep a rejection loop going for ever. Such a call
// draws what the first stage's normal fill draws (n words plus slow-path
// words) and makes every value NaN, as gamma_batch does for a NaN shape.
void nan_request(double *x, uint64_t n, tessary_rng *rng) {
    fill_norm(x, n, rng);
    for (uint64_t i = 0; i < n; i++) x[i] = std::numeric_limits<double>::quiet_NaN();
}

inline uint64_t block_size(uint64_t n, uint64_t done) {
    return n - done < block_len ? n - done : block_len;
}

// The combining passes. Divisions and square roots dominate them, so they run
// two lanes at a time where SSE2 is there; every lane does the same
// correctly rounded operations in the same order as the scalar code.
void combine_beta(double *x, const double *y, uint64_t m) {
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128d lo = _mm_set1_pd(beta_low), hi = _mm_set1_pd(beta_high);
    for (; i + 2 <= m; i += 2) {
        __m128d X = _mm_loadu_pd(x + i);
        __m128d r = _mm_div_pd(X, _mm_add_pd(X, _mm_loadu_pd(y + i)));
        __m128d below = _mm_cmplt_pd(r, lo), above = _mm_cmpgt_pd(r, hi);
        r = _mm_or_pd(_mm_and_pd(below, lo), _mm_andnot_pd(below, r));
        r = _mm_or_pd(_mm_and_pd(above, hi), _mm_andnot_pd(above, r));
        _mm_storeu_pd(x + i, r);
    }
#endif
    for (; i < m; i++) {
        double X = x[i];
        double r = X / (X + y[i]);
        // Both gammas underflowed to 0 give 0/0: the NaN passes the clamp.
        if (r < beta_low)
            r = beta_low;
        else if (r > beta_high)
            r = beta_high;
        x[i] = r;
    }
}

void combine_t(double *x, const double *w, uint64_t m, double df) {
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128d vdf = _mm_set1_pd(df);
    for (; i + 2 <= m; i += 2) {
        __m128d s = _mm_sqrt_pd(_mm_div_pd(_mm_loadu_pd(w + i), vdf));
        _mm_storeu_pd(x + i, _mm_div_pd(_mm_loadu_pd(x + i), s));
    }
#endif
    for (; i < m; i++) x[i] = x[i] / std::sqrt(w[i] / df);
}

void combine_f(double *x, const double *y, uint64_t m, double d1, double d2) {
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128d v1 = _mm_set1_pd(d1), v2 = _mm_set1_pd(d2);
    for (; i + 2 <= m; i += 2) {
        __m128d num = _mm_mul_pd(_mm_loadu_pd(x + i), v2);
        _mm_storeu_pd(x + i, _mm_div_pd(num, _mm_mul_pd(_mm_loadu_pd(y + i), v1)));
    }
#endif
    for (; i < m; i++) x[i] = (x[i] * d2) / (y[i] * d1);
}

}  // namespace

extern "C" {

TESSARY_API bool tessary_beta(double *x, uint64_t n, double a, double b, tessary_rng *rng) {
    if (!rng) return false;
    if (!x || !can_draw(rng) || a <= 0 || b <= 0) {
        rng->msg = "invalid arguments to tessary_beta";
        return false;
    }
    rng->msg = nullptr;
    if (std::isnan(a) || std::isnan(b)) {
        nan_request(x, n, rng);
        return true;
    }
    gamma_batch(x, n, a, 1.0, rng);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(y, m, b, 1.0, rng);
        combine_beta(x + done, y, m);
        done += m;
    }
    return true;
}

TESSARY_API bool tessary_t(double *x, uint64_t n, double df, tessary_rng *rng) {
    if (!rng) return false;
    if (!x || !can_draw(rng) || df <= 0) {
        rng->msg = "invalid arguments to tessary_t";
        return false;
    }
    rng->msg = nullptr;
    if (std::isnan(df)) {
        nan_request(x, n, rng);
        return true;
    }
    fill_norm(x, n, rng);
    const double k = df * half;
    double w[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(w, m, k, 2.0, rng);  // chi-square with df degrees of freedom
        combine_t(x + done, w, m, df);
        done += m;
    }
    return true;
}

TESSARY_API bool tessary_f(double *x, uint64_t n, double d1, double d2, tessary_rng *rng) {
    if (!rng) return false;
    if (!x || !can_draw(rng) || d1 <= 0 || d2 <= 0) {
        rng->msg = "invalid arguments to tessary_f";
        return false;
    }
    rng->msg = nullptr;
    if (std::isnan(d1) || std::isnan(d2)) {
        nan_request(x, n, rng);
        return true;
    }
    gamma_batch(x, n, d1 * half, 1.0, rng);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(y, m, d2 * half, 1.0, rng);
        combine_f(x + done, y, m, d1, d2);
        done += m;
    }
    return true;
}

}  // extern "C"
