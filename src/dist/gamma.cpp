// Gamma variates by Marsaglia and Tsang's squeeze-and-reject method on a
// batch: all normals of the request first (one bulk fill), then the
// rejection loop reading uniform words (and fresh normals for rejected
// attempts) through the word cursor, then, for shapes below 1, the boost by
// u^(1/shape) in chunks of 128 with the array kernels. Chi-square is gamma
// with half the degrees of freedom and scale 2. The same batch runs with one
// law for the whole request or with a shape and a scale per value (recycled
// vectors); dist.h gives the order of the words for mixed shapes.
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/isa.h"
#include "core/parallel.h"
#include "dist/dist.h"

// The laws of per-value shapes, as wide as the instruction-set level in
// force allows (core/isa.h).

namespace tessary_impl {

#define TESSARY_KERNELS "dist/gamma_kernels.h"
#include "core/isa_each.h"

namespace {

constexpr double one_third = 0x1.5555555555555p-2;   // 0x3FD5555555555555
constexpr double squeeze_c = 0x1.0f27bb2fec56dp-5;   // 0.0331
constexpr double nine = 9.0;
constexpr double half = 0.5;
constexpr double u53_step = 0x1p-53;
constexpr int boost_chunk = 128;
constexpr double smallest_normal = 0x1p-1022;

// What the rejection loop needs of one value's law: d and c of the method,
// f = scale * d, and 1 / shape for the boost of shapes below 1.
struct gamma_law {
    double shape, scale, d, c, f, inv;
};

inline gamma_law law_of(double shape, double scale) {
    gamma_law g;
    g.shape = shape;
    g.scale = scale;
    g.inv = 0;
    if (!(shape < 1)) {
        g.d = shape - one_third;
    } else {
        g.inv = 1 / shape;
        g.d = (shape + 1) - one_third;
    }
    g.c = 1 / std::sqrt(nine * g.d);
    g.f = scale * g.d;  // with scale 2 this is d + d exactly
    return g;
}

// The two ways a batch reads its parameters: one law for the whole request
// (made once), or a shape and a scale per value from recycled vectors (the
// laws made block by block). A pass over the values takes a copy.
struct one_law {
    static constexpr bool each = false;
    gamma_law g;
};

struct each_law {
    static constexpr bool each = true;
    cycle shape, scale;
    double mul;  // shape = element * mul (1, or 1/2 for degrees of freedom)
    void raw(double &s, double &sc) {
        s = shape.next() * mul;
        sc = scale.next();
    }
    // The elements (not yet times mul) and scales of the next b values.
    void take(double *s, double *sc, size_t b) {
        shape.take(s, b);
        scale.take(sc, b);
    }
};

// The boost of one chunk of g values: u[0..g) holds their uniforms; value i
// of the chunk is y[at(i)], of shape shape(i), 1 / shape inv(i) and scale
// scale(i). Each becomes (V f) * exp(log(u) * (1 / shape)); a uniform of 0
// gives 0.
template <class At, class Shape, class Inv, class Scale>
inline void boost_chunk_of(double *y, double *u, double *lu, size_t g, At at, Shape shape, Inv inv,
                           Scale scale, bool overflowed, bool log_tiny, bool own) {
    log_kernel(u, g, own);
    if (log_tiny)
        for (size_t i = 0; i < g; i++) lu[i] = u[i];
    for (size_t i = 0; i < g; i++) u[i] = u[i] * inv(i);
    exp_kernel(u, g, own);
    if (overflowed) {  // never with log_tiny: its scales are 1 and 2
        for (size_t i = 0; i < g; i++) {
            double &v = y[at(i)];
            if (v < 0) v = (-v * u[i]) * scale(i);
            else v = v * u[i];
        }
    } else if (!log_tiny) {
        for (size_t i = 0; i < g; i++) y[at(i)] = y[at(i)] * u[i];
    } else {
        for (size_t i = 0; i < g; i++) {
            double &v = y[at(i)];
            const double p = v * u[i];
            if (p < smallest_normal) {
                double l = v;
                log_kernel(&l, 1, own);
                v = lu[i] + shape(i) * l;  // shape * log(value), negative
            } else {
                v = p;
            }
        }
    }
}

// The squeeze-and-reject loop of one value from its normal x: V of the
// accepted attempt, reading a uniform word per attempt and a fresh normal
// per rejection through cur.
inline double accepted(word_cursor &cur, double x, double c, double d) {
    for (;;) {
        double v = c * x + 1;
        if (v > 0) {
            const double V = (v * v) * v;
            double q = x * x;
            double r = q * q;
            // The 53-bit conversion whatever full_mantissa says.
            double u = double(int64_t(cur.word() >> 11)) * u53_step;
            if (1 - r * squeeze_c > u) return V;
            if (q * half + ((1 - V) + bitexact_log(V)) * d > bitexact_log(u)) return V;
        }
        x = norm_from_word(cur, cur.word());  // a fresh normal
    }
}

// The loop over one block of values with their own laws (d, c, f, scale):
// what the loop of one law does, a NaN d (a NaN shape) giving NaN. True
// when a product overflowed (kept as -(V d), as there).
// Kept out of line: the walks of the caller stay out of its registers.
__attribute__((noinline)) bool law_block_loop(word_cursor &cur, double *y, size_t b, const double *d,
                                              const double *c, const double *f, const double *scale) {
    bool overflowed = false;
    for (size_t k = 0; k < b; k++) {
        if (std::isnan(d[k])) {
            y[k] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        const double V = accepted(cur, y[k], c[k], d[k]);
        y[k] = V * f[k];
        if (std::isinf(y[k]) && std::isfinite(scale[k]) && std::isfinite(d[k])) {
            y[k] = -(V * d[k]);
            overflowed = true;
        }
    }
    return overflowed;
}

// Termination. Every rejected attempt is followed by a fresh, independent
// normal, so the loop ends with probability 1 whenever an attempt can be
// accepted with positive probability. That holds for every shape that is not
// NaN: for finite shapes both tests work as usual; for shape +inf, c = 0 so
// v = V = 1 and the log test is 0 * inf = NaN (always rejecting), but the
// squeeze 1 - x^4 * 0.0331 > u still accepts every normal with |x| < 2.3
// against most uniforms. A NaN shape makes v NaN in every attempt, so it is
// answered without a loop: its normal is drawn as usual and its value is
// NaN (with one law, every value).
template <class Src>
void gamma_core(double *y, uint64_t m, const Src &src, tessary_rng *rng, bool log_tiny) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    fill_norm_threads(y, m, rng);
    if constexpr (!Src::each) {
        if (std::isnan(src.g.shape)) {
            for (uint64_t i = 0; i < m; i++) y[i] = nan;
            return;
        }
    }

    // A product V f that overflows (a scale near the top of the range) is
    // kept as -(V d) and takes the scale last, after the boost, so that only
    // values beyond the double range become infinite.
    bool overflowed = false;
    bool any_boost = false;
    word_cursor cur(rng);  // aligned to words: fill_norm took whole words
    if constexpr (!Src::each) {
        const gamma_law g = src.g;
        for (uint64_t j = 0; j < m; j++) {
            const double V = accepted(cur, y[j], g.c, g.d);
            y[j] = V * g.f;
            if (std::isinf(y[j]) && std::isfinite(g.scale) && std::isfinite(g.d)) {
                y[j] = -(V * g.d);
                overflowed = true;
            }
        }
    } else {
        // The laws of a block of values are made first, in a pass of their
        // own (as wide vectors as the level in force allows), so that the
        // loop does not wait for them: the operations of law_of.
        const auto laws = TESSARY_ISA_PICK(gamma_laws);
        constexpr size_t law_block = 256;
        double shape[law_block], scale[law_block], d[law_block], c[law_block], f[law_block];
        Src walk = src;
        for (uint64_t j0 = 0; j0 < m; j0 += law_block) {
            const size_t b = m - j0 < law_block ? size_t(m - j0) : law_block;
            walk.take(shape, scale, b);
            any_boost |= laws(shape, scale, walk.mul, b, d, c, f);
            overflowed |= law_block_loop(cur, y + j0, b, d, c, f, scale);
        }
    }
    cur.store();

    const bool own = rng->bitexact;
    double u[boost_chunk];
    double lu[boost_chunk];  // log(u), kept for log_tiny
    if constexpr (!Src::each) {
        const gamma_law &g = src.g;
        if (!(g.shape < 1)) {
            if (overflowed)
                for (uint64_t j = 0; j < m; j++)
                    if (y[j] < 0) y[j] = -y[j] * g.scale;
            return;
        }
        // Value j takes the j-th uniform word: on the generator's threads
        // for a large request, each part boosting its values in chunks.
        const auto boost_range = [&](double *yr, uint64_t len, tessary_rng *g_rng) {
            double ur[boost_chunk], lur[boost_chunk];
            for (uint64_t done = 0; done < len;) {
                size_t n = len - done < uint64_t(boost_chunk) ? size_t(len - done) : size_t(boost_chunk);
                fill_u01(ur, n, g_rng);
                boost_chunk_of(
                    yr, ur, lur, n, [done](size_t i) { return done + i; }, [&g](size_t) { return g.shape; },
                    [&g](size_t) { return g.inv; }, [&g](size_t) { return g.scale; }, overflowed, log_tiny, own);
                done += n;
            }
        };
        if (!fill_words(rng, m, [&](tessary_rng *g_rng, size_t lo, size_t hi) { boost_range(y + lo, hi - lo, g_rng); }))
            boost_range(y, m, rng);
    } else {
        if (overflowed) {  // the values that are not boosted take their scale now
            Src w = src;
            for (uint64_t j = 0; j < m; j++) {
                double s, sc;
                w.raw(s, sc);
                if (!(s < 1) && y[j] < 0) y[j] = -y[j] * sc;
            }
        }
        if (!any_boost) return;
        // The values of shape below 1, in order, in chunks of 128 of them.
        // The values are read a chunk's length at a time; a chunk is boosted
        // when it is full (and the last one at the end).
        uint64_t at[boost_chunk];
        double shape[boost_chunk], inv[boost_chunk], scale[boost_chunk];
        double sv[boost_chunk], scv[boost_chunk];
        size_t n = 0;
        auto boost = [&] {
            for (size_t i = 0; i < n; i++) inv[i] = 1 / shape[i];  // a vector loop
            fill_u01(u, n, rng);
            boost_chunk_of(
                y, u, lu, n, [&at](size_t i) { return at[i]; }, [&shape](size_t i) { return shape[i]; },
                [&inv](size_t i) { return inv[i]; }, [&scale](size_t i) { return scale[i]; }, overflowed,
                log_tiny, own);
            n = 0;
        };
        Src w = src;
        for (uint64_t j0 = 0; j0 < m; j0 += boost_chunk) {
            const size_t b = m - j0 < uint64_t(boost_chunk) ? size_t(m - j0) : size_t(boost_chunk);
            w.take(sv, scv, b);
            for (size_t k = 0; k < b; k++) {
                const double s = sv[k] * w.mul;
                if (!(s < 1)) continue;
                at[n] = j0 + k;
                shape[n] = s;
                scale[n] = scv[k];
                if (++n == size_t(boost_chunk)) boost();
            }
        }
        if (n) boost();
    }
}

const double chi2_scale = 2.0;

}  // namespace

void gamma_batch(double *y, uint64_t m, double shape, double scale, tessary_rng *rng, bool log_tiny) {
    gamma_core(y, m, one_law{law_of(shape, scale)}, rng, log_tiny);
}

void gamma_batch_each(double *y, uint64_t m, cycle shape, double shape_mul, cycle scale, tessary_rng *rng,
                      bool log_tiny) {
    gamma_core(y, m, each_law{shape, scale, shape_mul}, rng, log_tiny);
}

void gamma_each(double *y, uint64_t n, recycled shape, recycled scale, tessary_rng *rng) {
    gamma_batch_each(y, n, cycle(shape), 1.0, cycle(scale), rng);
}

void chi2_each(double *y, uint64_t n, recycled df, tessary_rng *rng) {
    gamma_batch_each(y, n, cycle(df), half, cycle(recycled{&chi2_scale, 1}), rng);
}

}  // namespace tessary_impl

using namespace tessary_impl;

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
