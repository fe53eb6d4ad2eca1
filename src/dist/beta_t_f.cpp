// Beta, Student t and F variates as ratios. The first variate of each ratio
// is made for the whole request directly in the output array; the second in
// blocks of 128 in a stack array, each block drawing all its words before the
// next starts, so the block length fixes the order of the words.
//
// The gamma variates come with log_tiny: one that fell below the normal range
// (tiny shapes) arrives as its log, a negative number. A ratio that involves
// such a variate, or whose plain formula would overflow or underflow on the
// way, is computed apart (in log space, or on mantissas and exponents); every
// other value is the plain formula's, bit for bit.
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dist/dist.h"

namespace tessary_impl {

namespace {

constexpr uint64_t block_len = 128;
constexpr double half = 0.5;
constexpr double beta_low = 0x1p-1022;          // smallest normal double
constexpr double beta_high = 0x1.ffffffffffffep-1;  // 1 - 2^-52
constexpr double smallest_normal = 0x1p-1022;
constexpr double largest = std::numeric_limits<double>::max();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
const double unit_scale = 1.0, chi2_scale = 2.0;

// How a combining pass reads a parameter: the same value for every value
// (the scalar samplers), or a walk through a recycled vector (cycle).
struct fixed {
    double v;
    double next() const { return v; }
};

// A NaN parameter would keep a rejection loop going for ever. Such a call
// draws what the first stage's normal fill draws (n words plus slow-path
// words) and makes every value NaN, as gamma_batch does for a NaN shape.
void nan_request(double *x, uint64_t n, tessary_rng *rng) {
    fill_norm_threads(x, n, rng);
    for (uint64_t i = 0; i < n; i++) x[i] = std::numeric_limits<double>::quiet_NaN();
}

inline uint64_t block_size(uint64_t n, uint64_t done) {
    return n - done < block_len ? n - done : block_len;
}

// The clamp to [2^-1022, 1 - 2^-52]; a NaN passes (infinite shapes).
inline double clamp_beta(double r) {
    if (r < beta_low) return beta_low;
    if (r > beta_high) return beta_high;
    return r;
}

inline double log_of(double v, bool own) {
    log_kernel(&v, 1, own);
    return v;
}

inline double exp_of(double v, bool own) {
    exp_kernel(&v, 1, own);
    return v;
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// log(X / Y) for two log_tiny gamma variates of shapes sx and sy (a stored
// log is shape * log X); +-inf when the ratio lies beyond the double range.
// When both logs lie beyond it (shapes below about 2e-307), only the sign
// of X / sx - Y / sy counts; it is that of X sy - Y sx, taken with the
// shapes scaled up by 2^1000. Two variates that are both exactly 0 (uniforms
// of 0) count as equal.
double log_ratio(double X, double sx, double Y, double sy, bool own) {
    const double lx = X < 0 ? X / sx : log_of(X, own);
    const double ly = Y < 0 ? Y / sy : log_of(Y, own);
    const double d = lx - ly;
    if (!std::isnan(d)) return d;
    const double cx = X * (sy * 0x1p1000), cy = Y * (sx * 0x1p1000);
    return cx > cy ? infinity : cx < cy ? -infinity : 0;
}

// X / (X + Y) where the plain formula fails: a variate given by its log, or
// a sum beyond the double range. Infinite variates (infinite shapes) keep the
// plain formula.
double beta_apart(double X, double a, double Y, double b, bool own) {
    if (std::isnan(a) || std::isnan(b)) return not_a_number;  // per-value shapes only
    if (std::isinf(X) || std::isinf(Y)) return X / (X + Y);
    if (X >= 0 && Y >= 0) {
        const double hx = X * half, hy = Y * half;
        return hx / (hx + hy);
    }
    const double d = log_ratio(X, a, Y, b, own);
    if (d < 0) {
        const double t = exp_of(d, own);
        return t / (1 + t);
    }
    return 1 / (1 + exp_of(-d, own));
}

// The combining passes. Divisions and square roots dominate them, so they run
// two lanes at a time where SSE2 is there; every lane does the same
// correctly rounded operations in the same order as the scalar code. A block
// with a ratio the plain formula cannot make goes through the scalar loop,
// and so does every block with a NaN parameter (its variate is NaN).
// The parameters come through readers (fixed or cycle, taken by value).
template <class A, class B>
void combine_beta(double *x, const double *y, uint64_t m, A a, B b, bool own) {
    bool apart = false;
    for (uint64_t i = 0; i < m; i++) apart |= !(x[i] >= 0 && y[i] >= 0 && x[i] + y[i] <= largest);
    uint64_t i = 0;
#if defined(__SSE2__)
    if (!apart) {
        const __m128d lo = _mm_set1_pd(beta_low), hi = _mm_set1_pd(beta_high);
        for (; i + 2 <= m; i += 2) {
            __m128d X = _mm_loadu_pd(x + i);
            __m128d r = _mm_div_pd(X, _mm_add_pd(X, _mm_loadu_pd(y + i)));
            __m128d below = _mm_cmplt_pd(r, lo), above = _mm_cmpgt_pd(r, hi);
            r = _mm_or_pd(_mm_and_pd(below, lo), _mm_andnot_pd(below, r));
            r = _mm_or_pd(_mm_and_pd(above, hi), _mm_andnot_pd(above, r));
            _mm_storeu_pd(x + i, r);
        }
    }
#endif
    for (; i < m; i++) {
        const double X = x[i], Y = y[i];
        const double s = X + Y;
        const double ai = a.next(), bi = b.next();
        x[i] = clamp_beta(X >= 0 && Y >= 0 && s <= largest ? X / s : beta_apart(X, ai, Y, bi, own));
    }
}

// x / sqrt(W / df) with W (shape k = df / 2) given by its log:
// x * exp((log df - log W) / 2), the exponential taken in two halves so that
// neither overflows or underflows on its own. W beyond the range (exactly 0,
// or a tiny shape) gives x / 0 as W = 0 did.
double t_apart(double x, double w, double k, double df, bool own) {
    const double e = (log_of(df, own) - w / k) * half * half;
    if (std::isinf(e)) return x / 0.0;
    const double h = exp_of(e, own);
    return (x * h) * h;
}

#if defined(__SSE2__)
// The next two values of a parameter as a register, low lane first.
inline __m128d next_two(const fixed &p) { return _mm_set1_pd(p.v); }
inline __m128d next_two(cycle &p) {
    const double lo = p.next();
    return _mm_set_pd(p.next(), lo);
}
#endif

// A NaN df (per-value parameters) gives a NaN variate w and so a NaN value.
template <class D>
void combine_t(double *x, const double *w, uint64_t m, D df, bool own) {
    bool apart = false;
    for (uint64_t i = 0; i < m; i++) apart |= w[i] < 0;
    uint64_t i = 0;
#if defined(__SSE2__)
    if (!apart) {
        for (; i + 2 <= m; i += 2) {
            __m128d s = _mm_sqrt_pd(_mm_div_pd(_mm_loadu_pd(w + i), next_two(df)));
            _mm_storeu_pd(x + i, _mm_div_pd(_mm_loadu_pd(x + i), s));
        }
    }
#endif
    for (; i < m; i++) {
        const double d = df.next();
        x[i] = w[i] < 0 ? t_apart(x[i], w[i], d * half, d, own) : x[i] / std::sqrt(w[i] / d);
    }
}

// A product of the plain F formula that left the normal range (overflow to
// infinity, or underflow that loses digits)?
inline bool outside_normal(double v) { return !(v >= smallest_normal && v <= largest); }

// (X d2) / (Y d1) where the plain formula fails. Variates in range: the same
// products and quotient on the mantissas, the exponents added apart, so
// nothing overflows or underflows before the result. A variate given by its
// log (shapes d1 / 2 and d2 / 2): in log space. Infinite degrees of freedom
// keep the plain formula.
double f_apart(double X, double Y, double d1, double d2, bool own) {
    if (std::isnan(d1) || std::isnan(d2)) return not_a_number;  // per-value parameters only
    if (std::isinf(X) || std::isinf(Y) || std::isinf(d1) || std::isinf(d2)) return (X * d2) / (Y * d1);
    if (X >= 0 && Y >= 0) {
        int ex, ey, e1, e2;
        const double mx = std::frexp(X, &ex), my = std::frexp(Y, &ey);
        const double m1 = std::frexp(d1, &e1), m2 = std::frexp(d2, &e2);
        return std::ldexp((mx * m2) / (my * m1), (ex + e2) - (ey + e1));
    }
    const double d = log_ratio(X, d1 * half, Y, d2 * half, own);
    return exp_of(d + (log_of(d2, own) - log_of(d1, own)), own);
}

// A NaN parameter gives a NaN variate, which sends its block to the scalar
// loop.
template <class D1, class D2>
void combine_f(double *x, const double *y, uint64_t m, D1 d1, D2 d2, bool own) {
    bool apart = false;
    {
        D1 p1 = d1;
        D2 p2 = d2;
        for (uint64_t i = 0; i < m; i++) {
            const double e1 = p1.next(), e2 = p2.next();
            apart |= outside_normal(x[i] * e2) || outside_normal(y[i] * e1);
        }
    }
    uint64_t i = 0;
#if defined(__SSE2__)
    if (!apart) {
        for (; i + 2 <= m; i += 2) {
            const __m128d v1 = next_two(d1), v2 = next_two(d2);
            __m128d num = _mm_mul_pd(_mm_loadu_pd(x + i), v2);
            _mm_storeu_pd(x + i, _mm_div_pd(num, _mm_mul_pd(_mm_loadu_pd(y + i), v1)));
        }
    }
#endif
    for (; i < m; i++) {
        const double e1 = d1.next(), e2 = d2.next();
        const double num = x[i] * e2, den = y[i] * e1;
        x[i] = outside_normal(num) || outside_normal(den) ? f_apart(x[i], y[i], e1, e2, own) : num / den;
    }
}

// Does every value of an n-value request have a NaN element of r?
bool all_nan(recycled r, uint64_t n) {
    const size_t used = n < r.len ? size_t(n) : r.len;
    for (size_t i = 0; i < used; i++)
        if (!std::isnan(r.p[i])) return false;
    return true;
}

}  // namespace

// The per-value samplers (dist.h): the scalar samplers' stages and blocks,
// with the parameters walked from each block's first value.
void beta_each(double *x, uint64_t n, recycled a, recycled b, tessary_rng *rng) {
    if (all_nan(a, n) || all_nan(b, n)) {
        nan_request(x, n, rng);
        return;
    }
    const recycled one{&unit_scale, 1};
    gamma_batch_each(x, n, cycle(a), 1.0, cycle(one), rng, true);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch_each(y, m, cycle(b, done), 1.0, cycle(one), rng, true);
        combine_beta(x + done, y, m, cycle(a, done), cycle(b, done), rng->bitexact);
        done += m;
    }
}

void t_each(double *x, uint64_t n, recycled df, tessary_rng *rng) {
    if (all_nan(df, n)) {
        nan_request(x, n, rng);
        return;
    }
    fill_norm(x, n, rng);
    const recycled two{&chi2_scale, 1};
    double w[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch_each(w, m, cycle(df, done), half, cycle(two), rng, true);  // chi-square, df_i
        combine_t(x + done, w, m, cycle(df, done), rng->bitexact);
        done += m;
    }
}

void f_each(double *x, uint64_t n, recycled d1, recycled d2, tessary_rng *rng) {
    if (all_nan(d1, n) || all_nan(d2, n)) {
        nan_request(x, n, rng);
        return;
    }
    const recycled one{&unit_scale, 1};
    gamma_batch_each(x, n, cycle(d1), half, cycle(one), rng, true);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch_each(y, m, cycle(d2, done), half, cycle(one), rng, true);
        combine_f(x + done, y, m, cycle(d1, done), cycle(d2, done), rng->bitexact);
        done += m;
    }
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

TESSARY_API bool tessary_beta(double *x, uint64_t n, double a, double b, tessary_rng *rng) {
    if (!sampler_entry(x, !(a <= 0 || b <= 0), "invalid arguments to tessary_beta", rng)) return false;
    if (std::isnan(a) || std::isnan(b)) {
        nan_request(x, n, rng);
        return true;
    }
    gamma_batch(x, n, a, 1.0, rng, true);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(y, m, b, 1.0, rng, true);
        combine_beta(x + done, y, m, fixed{a}, fixed{b}, rng->bitexact);
        done += m;
    }
    return true;
}

TESSARY_API bool tessary_t(double *x, uint64_t n, double df, tessary_rng *rng) {
    if (!sampler_entry(x, !(df <= 0), "invalid arguments to tessary_t", rng)) return false;
    if (std::isnan(df)) {
        nan_request(x, n, rng);
        return true;
    }
    fill_norm_threads(x, n, rng);
    const double k = df * half;
    double w[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(w, m, k, 2.0, rng, true);  // chi-square with df degrees of freedom
        combine_t(x + done, w, m, fixed{df}, rng->bitexact);
        done += m;
    }
    return true;
}

TESSARY_API bool tessary_f(double *x, uint64_t n, double d1, double d2, tessary_rng *rng) {
    if (!sampler_entry(x, !(d1 <= 0 || d2 <= 0), "invalid arguments to tessary_f", rng)) return false;
    if (std::isnan(d1) || std::isnan(d2)) {
        nan_request(x, n, rng);
        return true;
    }
    gamma_batch(x, n, d1 * half, 1.0, rng, true);
    double y[block_len];
    for (uint64_t done = 0; done < n;) {
        uint64_t m = block_size(n, done);
        gamma_batch(y, m, d2 * half, 1.0, rng, true);
        combine_f(x + done, y, m, fixed{d1}, fixed{d2}, rng->bitexact);
        done += m;
    }
    return true;
}

}  // extern "C"
