// Standard normal and exponential variates by 256-layer ziggurats.
//
// One word makes one candidate: the low 8 bits pick the layer, the normal
// takes a sign from bit 8 and a 52-bit magnitude from bits 9-60, the
// exponential a 53-bit magnitude from bits 8-60. A magnitude below the
// layer's threshold is accepted at once (about 98 % of words). The rest go to
// the slow paths, which draw further words through the word cursor: an integer
// squeeze against the chord of the layer's wedge decides nearly every point,
// and only points within S units of the curve pay for an exp.
//
// The fills copy the whole block of words first (the cursor's run copy,
// into the output array) and then convert it from the last element down,
// so word i of the block always starts element i and the slow paths' extra
// words are exactly the words after the block, taken for the elements in
// descending index order. The output depends on the word
// stream alone: the slow paths always use the library's own exp and log1p
// and the 53-bit uniform conversion, whatever bitexact and full_mantissa say.
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/wide.h"
#include "dist/dist.h"
#include "dist/ziggurat_tables.h"

namespace {

const char msg_norm[] = "invalid arguments to tessary_norm";
const char msg_normal[] = "invalid arguments to tessary_normal";
const char msg_exp[] = "invalid arguments to tessary_exp";

constexpr uint64_t norm_range = 1ULL << 52;  // M of the normal
constexpr uint64_t exp_range = 1ULL << 53;   // M of the exponential

inline double u53(uint64_t w) { return static_cast<double>(w >> 11) * 0x1p-53; }

// High 64 bits of a * b: a uniform integer in [0, a) from a uniform word b.
inline uint64_t mul_high(uint64_t a, uint64_t b) { return mul64_high(a, b); }

// The fills hold each element's word in its 8-byte slot of the output until
// the element's value replaces it: words are read with memcpy, and a value
// is a new double object in the slot.
inline uint64_t word_of(const double *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void put_value(double *x, size_t i, double v) { ::new (static_cast<void *>(x + i)) double(v); }

// The normal candidate of a word. The sign is applied to the integer, so a
// zero magnitude gives +0.0 with either sign bit.
struct norm_candidate {
    int j;
    int sign;
    uint64_t m;
    uint64_t k;
    double x;
};

inline norm_candidate norm_convert(uint64_t w) {
    norm_candidate c;
    c.j = static_cast<int>(w & 0xFF);
    c.sign = static_cast<int>((w >> 8) & 1);
    c.m = (w >> 9) & (norm_range - 1);
    const zig_layer &l = zig_norm.layer[c.j];
    c.k = l.k;
    const int64_t neg = -static_cast<int64_t>(c.sign);
    c.x = static_cast<double>((static_cast<int64_t>(c.m) ^ neg) - neg) * l.w;
    return c;
}

// Base layer of the normal, beyond r: x exponential of rate r, y standard
// exponential, accepted when 2y > x^2. The first y comes from u_y.
double norm_tail(word_cursor &cur, double u_y, int sign) {
    for (;;) {
        const double u_x = u53(cur.word());
        const double xx = bitexact_log1p(-u_x) * (-zig_rn_inv);
        const double yy = -bitexact_log1p(-u_y);
        if (yy + yy > xx * xx) {
            const double v = xx + zig_rn;
            return sign ? -v : v;
        }
        u_y = u53(cur.word());
    }
}

}  // namespace

double norm_slow(word_cursor &cur, double x, int j, uint64_t m, uint64_t k, int sign) {
    const uint64_t M = norm_range;
    for (;;) {
        const uint64_t U = cur.word();
        if (j == 0) return norm_tail(cur, u53(U), sign);

        // The point's height in the wedge, in the units of the magnitude, and
        // the chord at m.
        const uint64_t h = mul_high(M - k, U);
        const uint64_t e = M - m;
        // 1 = accept, 0 = reject, -1 = too close to call: exact test.
        int verdict;
        if (j <= 51) {  // concave: the curve lies above the chord
            verdict = h < e ? 1 : (h > e + zig_norm.s[j] ? 0 : -1);
        } else if (j == 52) {  // the inflection point: curve on both sides
            verdict = h > e + zig_norm_s52_upper ? 0 : (h + zig_norm.s[52] < e ? 1 : -1);
        } else {  // convex: the curve lies below the chord
            verdict = h > e ? 0 : (h + zig_norm.s[j] < e ? 1 : -1);
        }
        if (verdict < 0) {
            const double u = u53(U);
            const double y = (zig_norm.f[j - 1] - zig_norm.f[j]) * u + zig_norm.f[j];
            const double t = (x * (-x)) * 0.5;
            verdict = bitexact_exp(t) > y ? 1 : 0;
        }
        if (verdict) return x;

        const norm_candidate c = norm_convert(cur.word());
        if (c.m < c.k) return c.x;
        j = c.j;
        sign = c.sign;
        m = c.m;
        k = c.k;
        x = c.x;
    }
}

double exp_slow(word_cursor &cur, double x, int j, uint64_t m) {
    const uint64_t M = exp_range;
    for (;;) {
        const uint64_t U = cur.word();
        const double u = u53(U);
        if (j == 0) return zig_re - bitexact_log1p(-u);  // the tail needs no rejection

        const uint64_t h = mul_high(M - zig_exp.layer[j].k, U);
        const uint64_t e = M - m;
        if (h <= e) {  // on or below the chord, which lies above the curve
            if (h + zig_exp.s[j] < e) return x;
            if (bitexact_exp(-x) > u * (zig_exp.f[j - 1] - zig_exp.f[j]) + zig_exp.f[j]) return x;
        }

        const uint64_t w = cur.word();
        j = static_cast<int>(w & 0xFF);
        m = (w >> 8) & (M - 1);
        x = static_cast<double>(m) * zig_exp.layer[j].w;
        if (m < zig_exp.layer[j].k) return x;
    }
}

double norm_from_word(word_cursor &cur, uint64_t w) {
    const norm_candidate c = norm_convert(w);
    if (c.m < c.k) return c.x;
    return norm_slow(cur, c.x, c.j, c.m, c.k, c.sign);
}

namespace {

// One element of the second pass: the word stored in x[i] becomes a value.
inline void norm_element(double *x, size_t i, word_cursor &cur) {
    const norm_candidate c = norm_convert(word_of(x + i));
    if (__builtin_expect(c.m < c.k, 1))
        put_value(x, i, c.x);
    else
        put_value(x, i, norm_slow(cur, c.x, c.j, c.m, c.k, c.sign));
}

inline void exp_element(double *x, size_t i, word_cursor &cur) {
    const uint64_t w = word_of(x + i);
    const int j = static_cast<int>(w & 0xFF);
    const uint64_t m = (w >> 8) & (exp_range - 1);
    const zig_layer &l = zig_exp.layer[j];
    const double v = static_cast<double>(m) * l.w;
    if (__builtin_expect(m < l.k, 1))
        put_value(x, i, v);
    else
        put_value(x, i, exp_slow(cur, v, j, m));
}

inline int low_byte(const double *p) { return reinterpret_cast<const unsigned char *>(p)[0]; }

#if defined(__SSE2__) && defined(__x86_64__)
// A pair of the second passes with a slow element: v holds both fast values,
// fast says which of them stand (bit 1: x[i + 1], bit 0: x[i]); the others
// take the slow path, the higher index first.
template <class Element>
inline void finish_pair(double *x, size_t i, __m128d v, int fast, word_cursor &cur, Element element) {
    if (fast & 2)
        put_value(x, i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
    else
        element(x, i + 1, cur);
    if (fast & 1)
        put_value(x, i, _mm_cvtsd_f64(v));
    else
        element(x, i, cur);
}
#endif

// Second passes, from the last element down. On x86-64 two words are
// converted at a time in SSE2 registers, with the same exact operations as
// the scalar code: the magnitude becomes a double through the exponent of
// 2^52 (an or and a subtraction, exact below 2^53), its product with W is
// the one rounded operation, and the sign is applied to the product (round
// to nearest is symmetric), then 0.0 is added so that a zero magnitude gives
// +0.0 whatever the sign bit. The fast test compares the magnitude with K as
// doubles, both exact. A pair with a slow element is finished one element at
// a time, the higher index first.
void convert_norm(double *x, size_t len, word_cursor &cur) {
    size_t i = len;
#if defined(__SSE2__) && defined(__x86_64__)
    if (i & 1) norm_element(x, --i, cur);
    const __m128i mask = _mm_set1_epi64x(static_cast<int64_t>(norm_range - 1));
    const __m128i exponent52 = _mm_set1_epi64x(0x4330000000000000LL);
    const __m128d two52 = _mm_set1_pd(0x1p52);
    const __m128i sign_bit = _mm_set1_epi64x(static_cast<int64_t>(0x8000000000000000ULL));
    const __m128d zero = _mm_setzero_pd();
    while (i >= 2) {
        i -= 2;
        const int j0 = low_byte(x + i), j1 = low_byte(x + i + 1);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + i));
        const __m128i m = _mm_and_si128(_mm_srli_epi64(w, 9), mask);
        const __m128d md = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(m, exponent52)), two52);
        const __m128d W = _mm_loadh_pd(_mm_load_sd(&zig_norm.w[j0]), &zig_norm.w[j1]);
        const __m128d K = _mm_loadh_pd(_mm_load_sd(&zig_norm.kd[j0]), &zig_norm.kd[j1]);
        const __m128d s = _mm_castsi128_pd(_mm_and_si128(_mm_slli_epi64(w, 55), sign_bit));
        const __m128d v = _mm_add_pd(_mm_xor_pd(_mm_mul_pd(md, W), s), zero);
        const int fast = _mm_movemask_pd(_mm_cmplt_pd(md, K));
        if (__builtin_expect(fast == 3, 1))
            _mm_storeu_pd(x + i, v);
        else
            finish_pair(x, i, v, fast, cur, norm_element);
    }
#endif
    while (i > 0) norm_element(x, --i, cur);
}

// The exponential's magnitude has 53 bits: its low 52 bits go through the
// exponent of 2^52 as for the normal, giving 2^52 + low exactly, and 2^52 is
// subtracted only when bit 52 is clear (the subtrahend's bit pattern is
// masked by that bit, spread over the high half by an arithmetic shift).
void convert_exp(double *x, size_t len, word_cursor &cur) {
    size_t i = len;
#if defined(__SSE2__) && defined(__x86_64__)
    if (i & 1) exp_element(x, --i, cur);
    const __m128i mask = _mm_set1_epi64x(static_cast<int64_t>(norm_range - 1));
    const __m128i exponent52 = _mm_set1_epi64x(0x4330000000000000LL);
    while (i >= 2) {
        i -= 2;
        const int j0 = low_byte(x + i), j1 = low_byte(x + i + 1);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + i));
        const __m128i t = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(w, 8), mask), exponent52);
        // All ones in the high 32 bits when bit 60 (bit 52 of m) is set; the
        // low 32 bits of 2^52's pattern are zero, so theirs do not matter.
        const __m128i top = _mm_srai_epi32(_mm_slli_epi64(w, 3), 31);
        const __m128i sub = _mm_andnot_si128(top, exponent52);
        const __m128d md = _mm_sub_pd(_mm_castsi128_pd(t), _mm_castsi128_pd(sub));
        const __m128d W = _mm_loadh_pd(_mm_load_sd(&zig_exp.w[j0]), &zig_exp.w[j1]);
        const __m128d K = _mm_loadh_pd(_mm_load_sd(&zig_exp.kd[j0]), &zig_exp.kd[j1]);
        const __m128d v = _mm_mul_pd(md, W);
        const int fast = _mm_movemask_pd(_mm_cmplt_pd(md, K));
        if (__builtin_expect(fast == 3, 1))
            _mm_storeu_pd(x + i, v);
        else
            finish_pair(x, i, v, fast, cur, exp_element);
    }
#endif
    while (i > 0) exp_element(x, --i, cur);
}

}  // namespace

void fill_norm(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.copy_words(x, len);
    convert_norm(x, len, cur);
    cur.store();
}

void fill_exp(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.copy_words(x, len);
    convert_exp(x, len, cur);
    cur.store();
}

extern "C" {

bool tessary_norm(double *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_norm, rng)) return false;
    fill_norm(x, len, rng);
    return true;
}

bool tessary_normal(double *x, size_t len, double mu, double sigma, tessary_rng *rng) {
    if (!sampler_entry(x, !(sigma <= 0.0), msg_normal, rng)) return false;
    fill_norm(x, len, rng);
    if (mu == 0.0 && sigma == 1.0) return true;
    for (size_t i = 0; i < len; i++) x[i] = x[i] * sigma + mu;
    return true;
}

bool tessary_exp(double *x, size_t len, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, !(scale <= 0.0), msg_exp, rng)) return false;
    fill_exp(x, len, rng);
    if (scale == 1.0) return true;
    for (size_t i = 0; i < len; i++) x[i] = x[i] * scale;
    return true;
}

}  // extern "C"
