// Internal routines of the continuous samplers: fills without argument
// checks and without touching the message, the library's own exp/log, the
// array kernels, the ziggurat slow paths and the gamma batch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/internal.h"
#include "core/parallel.h"

namespace tessary_impl {

// Uniform doubles in [0,1): one word per value after dropping a partly used
// word; 52-bit or 53-bit conversion as rng->full_mantissa says.
void fill_u01(double *x, size_t len, tessary_rng *rng);

// The same on the generator's threads (tessary_threads, core/parallel.h):
// the same values and the same generator afterwards.
void fill_u01_threads(double *x, size_t len, tessary_rng *rng);

// The library's own exp, log and log1p: plain IEEE double operations in a
// fixed order, so every platform gets the same bits.
double bitexact_exp(double x);
double bitexact_log(double x);
double bitexact_log1p(double x);

// The constants of bitexact_log and bitexact_log1p (fdlibm's), shared with
// their lane-wise copies (geometric_kernels.h).
namespace own_log {
constexpr double ln2_hi = 0x1.62e42fee00000p-1;
constexpr double ln2_lo = 0x1.a39ef35793c76p-33;
constexpr double Lg1 = 0x1.5555555555593p-1;
constexpr double Lg2 = 0x1.999999997fa04p-2;
constexpr double Lg3 = 0x1.2492494229359p-2;
constexpr double Lg4 = 0x1.c71c51d8e78afp-3;
constexpr double Lg5 = 0x1.7466496cb03dep-3;
constexpr double Lg6 = 0x1.39a09d078c69fp-3;
constexpr double Lg7 = 0x1.2f112df3e5244p-3;
}  // namespace own_log

// In-place array kernels: own != 0 selects the functions above, otherwise
// the platform's exp and log.
void exp_kernel(double *x, size_t n, bool own);
void log_kernel(double *x, size_t n, bool own);

// Standard normal and exponential arrays by the 256-layer ziggurats.
void fill_norm(double *x, size_t len, tessary_rng *rng);
void fill_exp(double *x, size_t len, tessary_rng *rng);

// The same on the generator's threads (tessary_threads, core/parallel.h):
// the same values and the same generator afterwards.
void fill_norm_threads(double *x, size_t len, tessary_rng *rng);
void fill_exp_threads(double *x, size_t len, tessary_rng *rng);

// The ziggurats' fast pass alone over elements lo..hi-1 of x, which hold
// their words, from the highest down: an element whose fast test stands gets
// its value, one whose test fails keeps its word and its index goes to slow
// (descending), *listed of them; stops at a failing element when slow holds
// cap indices already, and gives the number of elements not examined (0
// when it went through). The values are those of the fills.
size_t norm_fast_pass(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed);
size_t exp_fast_pass(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed);

// The element-wise maps that make the values of tessary_normal, tessary_exp,
// tessary_lognormal, tessary_pareto and tessary_weibull from standard
// normals or exponentials, over y[0..m): any part of a fill, each value
// depending on its own element alone. own: the generator's bitexact flag.
void normal_map(double *y, size_t m, double mu, double sigma);
void exp_map(double *y, size_t m, double scale);
void lognormal_map(double *y, size_t m, double mu, double sigma, bool own);
void pareto_map(double *y, size_t m, double xm, double alpha, bool own);
void weibull_map(double *y, size_t m, double k, double lambda, bool own);

// An element-wise pass f(x + lo, hi - lo) over parts of x[0..len), on as
// many threads as a fill of len words would use: for the transforms after
// the threaded fills, whose values do not depend on the cut.
template <class F>
void map_parts(double *x, size_t len, const tessary_rng *rng, const F &f) {
    for_parts(len, parts_for(rng, len), [&](size_t lo, size_t hi) { f(x + lo, hi - lo); });
}

// For tests: the threaded ziggurat fills list at most cap - 1 slow elements
// per part (so cap 1 lists none and every part's slow elements are left to
// the calling thread's own pass); 0 restores the default room.
void slow_capacity_override(size_t cap);

// Slow paths for a candidate that failed the fast test; extra words come
// through the cursor.
double norm_slow(word_cursor &cur, double x, int j, uint64_t m, uint64_t k, int sign);
double exp_slow(word_cursor &cur, double x, int j, uint64_t m);

// Gamma(shape, scale) variates into y[0..m): normals first, then the
// squeeze-and-reject loop, then the boost step for shapes below 1. With
// log_tiny, a boosted value that falls below 2^-1022 (subnormal or 0, its
// precision lost) is stored instead as shape times its natural log,
// log(u) + shape * log(V f) from the same words: a negative number (-inf for
// a uniform of 0) that stays finite however small the shape, so that the
// ratio samplers can go on in log space. Every other value is the same.
void gamma_batch(double *y, uint64_t m, double shape, double scale, tessary_rng *rng,
                 bool log_tiny = false);

// A parameter given per value and recycled: value i of a request takes
// p[i % len] (len >= 1; len 1 is a scalar).
struct recycled {
    const double *p;
    size_t len;
};

// A walk through a recycled parameter from value `at` on: one element per
// value, the index wrapping without a division per value.
struct cycle {
    const double *p;
    size_t len, i;
    explicit cycle(recycled r, uint64_t at = 0) : p(r.p), len(r.len), i(size_t(at % r.len)) {}
    double next() {
        const double v = p[i];
        if (++i == len) i = 0;
        return v;
    }
    // The next count elements into out, a run of the vector at a time.
    void take(double *out, size_t count) {
        if (len == 1) {
            for (size_t k = 0; k < count; k++) out[k] = p[0];
            return;
        }
        while (count) {
            const size_t run = len - i < count ? len - i : count;
            for (size_t k = 0; k < run; k++) out[k] = p[i + k];
            i += run;
            if (i == len) i = 0;
            out += run;
            count -= run;
        }
    }
};

// gamma_batch with a law per value: shape element * shape_mul and scale from
// their walks. The words come in the scalar batch's order, so that a request
// whose values all share one law is gamma_batch's, bit for bit and word for
// word:
//   1. the normals of all m values (one fill_norm of m words);
//   2. value by value, its squeeze-and-reject loop with its own d and c (one
//      uniform word per attempt, the words of a fresh normal per rejection);
//   3. the values of shape below 1 in order, in chunks of 128 such values
//      (the last one shorter): one fill_u01 of the chunk's length each, the
//      boost of value k taking the chunk's k-th uniform.
// A value of NaN shape takes its normal in step 1 and nothing else, and is
// NaN; a NaN scale leaves the words alone and makes that value NaN.
void gamma_batch_each(double *y, uint64_t m, cycle shape, double shape_mul, cycle scale,
                      tessary_rng *rng, bool log_tiny = false);

// The per-value samplers behind the gamma family's tessary_<law>_v functions.
// No checks: the caller has refused every element that is negative (or 0
// where the scalar function refuses it) and answered the degenerate ones
// (0, and the infinite ones the scalar functions do not take) itself; every
// element is positive, finite or +inf as the scalar sampler takes it, or
// NaN. When all elements of each vector are equal, the values and the words
// consumed are those of the scalar sampler (tessary_gamma and its siblings).
//
// gamma_each, chi2_each: gamma_batch_each's order (chi-square: shape df / 2,
// scale 2). A NaN element gives NaN there.
void gamma_each(double *y, uint64_t n, recycled shape, recycled scale, tessary_rng *rng);
void chi2_each(double *y, uint64_t n, recycled df, tessary_rng *rng);

// beta_each, t_each, f_each: the scalar samplers' stages with a law per
// value. The first stage runs over the whole request (beta: gamma(a_i, 1),
// F: gamma(d1_i / 2, 1), t: n normals), then blocks of 128 values each draw
// their second stage (gamma(b_i, 1), chi-square(df_i), gamma(d2_i / 2, 1)) in
// gamma_batch_each's order for the block and combine it with the first.
// A NaN element gives NaN for its value: a NaN first-stage parameter takes
// just its normal in the first stage, the second stage of that value is
// drawn as usual (and the other way round). When every value has a NaN
// parameter (all of a or all of b, of df, of d1 or of d2 NaN) the call is the
// scalar NaN call: n normals, every value NaN.
void beta_each(double *x, uint64_t n, recycled a, recycled b, tessary_rng *rng);
void t_each(double *x, uint64_t n, recycled df, tessary_rng *rng);
void f_each(double *x, uint64_t n, recycled d1, recycled d2, tessary_rng *rng);

// One standard normal from word w by the ziggurat word conversion, the slow
// path taking further words through cur: what fill_norm does for each word.
double norm_from_word(word_cursor &cur, uint64_t w);

// The same for one standard exponential: what fill_exp does for each word.
double exp_from_word(word_cursor &cur, uint64_t w);

}  // namespace tessary_impl
