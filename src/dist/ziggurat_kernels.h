// The ziggurats' second passes and their fills, compiled once per
// instruction-set level (core/isa_each.h; included by ziggurat.cpp only). No
// include guard: each inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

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

void norm_fill(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.copy_words(x, len);
    convert_norm(x, len, cur);
    cur.store();
}

void exp_fill(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.copy_words(x, len);
    convert_exp(x, len, cur);
    cur.store();
}

}  // namespace TESSARY_ISA_NS
}  // namespace
