// The ziggurats' second passes and their fills, compiled once per
// instruction-set level (core/isa_each.h; included by ziggurat.cpp only). No
// include guard: each inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

// The two kinds of ziggurat, each as one element of the second pass (the
// word stored in x[i] becomes a value) and, on x86-64, as a pair of elements
// converted together in SSE2 registers: pair() gives both fast values and
// sets fast (bit 1: p[1], bit 0: p[0]) for those that stand.
//
// The pairs do the same exact operations as the scalar code: the magnitude
// becomes a double through the exponent of 2^52 (an or and a subtraction,
// exact below 2^53), its product with W is the one rounded operation, and
// the normal's sign is applied to the product (round to nearest is
// symmetric), then 0.0 is added so that a zero magnitude gives +0.0 whatever
// the sign bit. The fast test compares the magnitude with K as doubles, both
// exact.
struct norm_kind {
    // The fast test alone: the value when it stands (true), else the word
    // stays.
    static bool try_fast(double *x, size_t i) {
        const norm_candidate c = norm_convert(word_of(x + i));
        if (__builtin_expect(c.m < c.k, 1)) {
            put_value(x, i, c.x);
            return true;
        }
        return false;
    }
    static void element(double *x, size_t i, word_cursor &cur) {
        const norm_candidate c = norm_convert(word_of(x + i));
        if (__builtin_expect(c.m < c.k, 1))
            put_value(x, i, c.x);
        else
            put_value(x, i, norm_slow(cur, c.x, c.j, c.m, c.k, c.sign));
    }
#if defined(__SSE2__) && defined(__x86_64__)
    static __m128d pair(const double *p, int &fast) {
        const __m128i mask = _mm_set1_epi64x(static_cast<int64_t>(norm_range - 1));
        const __m128i exponent52 = _mm_set1_epi64x(0x4330000000000000LL);
        const __m128d two52 = _mm_set1_pd(0x1p52);
        const __m128i sign_bit = _mm_set1_epi64x(static_cast<int64_t>(0x8000000000000000ULL));
        const __m128d zero = _mm_setzero_pd();
        const int j0 = low_byte(p), j1 = low_byte(p + 1);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i m = _mm_and_si128(_mm_srli_epi64(w, 9), mask);
        const __m128d md = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(m, exponent52)), two52);
        const __m128d W = _mm_loadh_pd(_mm_load_sd(&zig_norm.w[j0]), &zig_norm.w[j1]);
        const __m128d K = _mm_loadh_pd(_mm_load_sd(&zig_norm.kd[j0]), &zig_norm.kd[j1]);
        const __m128d s = _mm_castsi128_pd(_mm_and_si128(_mm_slli_epi64(w, 55), sign_bit));
        fast = _mm_movemask_pd(_mm_cmplt_pd(md, K));
        return _mm_add_pd(_mm_xor_pd(_mm_mul_pd(md, W), s), zero);
    }
#endif
};

// The exponential's magnitude has 53 bits: in the pair its low 52 bits go
// through the exponent of 2^52 as for the normal, giving 2^52 + low exactly,
// and 2^52 is subtracted only when bit 52 is clear (the subtrahend's bit
// pattern is masked by that bit, spread over the high half by an arithmetic
// shift).
struct exp_kind {
    static bool try_fast(double *x, size_t i) {
        const uint64_t w = word_of(x + i);
        const int j = static_cast<int>(w & 0xFF);
        const uint64_t m = (w >> 8) & (exp_range - 1);
        const zig_layer &l = zig_exp.layer[j];
        if (__builtin_expect(m < l.k, 1)) {
            put_value(x, i, static_cast<double>(m) * l.w);
            return true;
        }
        return false;
    }
    static void element(double *x, size_t i, word_cursor &cur) {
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
    static __m128d pair(const double *p, int &fast) {
        const __m128i mask = _mm_set1_epi64x(static_cast<int64_t>(norm_range - 1));
        const __m128i exponent52 = _mm_set1_epi64x(0x4330000000000000LL);
        const int j0 = low_byte(p), j1 = low_byte(p + 1);
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i t = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(w, 8), mask), exponent52);
        // All ones in the high 32 bits when bit 60 (bit 52 of m) is set; the
        // low 32 bits of 2^52's pattern are zero, so theirs do not matter.
        const __m128i top = _mm_srai_epi32(_mm_slli_epi64(w, 3), 31);
        const __m128i sub = _mm_andnot_si128(top, exponent52);
        const __m128d md = _mm_sub_pd(_mm_castsi128_pd(t), _mm_castsi128_pd(sub));
        const __m128d W = _mm_loadh_pd(_mm_load_sd(&zig_exp.w[j0]), &zig_exp.w[j1]);
        const __m128d K = _mm_loadh_pd(_mm_load_sd(&zig_exp.kd[j0]), &zig_exp.kd[j1]);
        fast = _mm_movemask_pd(_mm_cmplt_pd(md, K));
        return _mm_mul_pd(md, W);
    }
#endif
};

// The fill of either kind: the whole block of words is copied into x, then
// converted from the last element down, two at a time where the pair
// conversion is built. A pair with a slow element is finished one element at
// a time, the higher index first.
template <class Kind>
inline void ziggurat_fill(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.copy_words(x, len);
    size_t i = len;
#if defined(__SSE2__) && defined(__x86_64__)
    if (i & 1) Kind::element(x, --i, cur);
    while (i >= 2) {
        i -= 2;
        int fast;
        const __m128d v = Kind::pair(x + i, fast);
        if (__builtin_expect(fast == 3, 1)) {
            _mm_storeu_pd(x + i, v);
            continue;
        }
        if (fast & 2)
            put_value(x, i + 1, _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)));
        else
            Kind::element(x, i + 1, cur);
        if (fast & 1)
            put_value(x, i, _mm_cvtsd_f64(v));
        else
            Kind::element(x, i, cur);
    }
#endif
    while (i > 0) Kind::element(x, --i, cur);
    cur.store();
}

void norm_fill(double *x, size_t len, tessary_rng *rng) { ziggurat_fill<norm_kind>(x, len, rng); }

void exp_fill(double *x, size_t len, tessary_rng *rng) { ziggurat_fill<exp_kind>(x, len, rng); }

// The fast pass alone over elements lo..hi-1, whose words are in x, from the
// highest down: an element whose fast test stands gets its value; one whose
// test fails keeps its word and its index goes to slow (descending order),
// *listed of them. Stops at a failing element when slow already holds cap
// indices, and gives the number of elements not examined (lo up to that
// one, which keeps its word), 0 when it went through.
template <class Kind>
size_t ziggurat_fast(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed) {
    size_t n = 0;
    size_t i = hi;
    const auto one = [&](size_t k) {
        if (Kind::try_fast(x, k)) return true;
        if (n == cap) return false;
        slow[n++] = k;
        return true;
    };
#if defined(__SSE2__) && defined(__x86_64__)
    if ((i - lo) & 1) {
        --i;
        if (!one(i)) return *listed = n, i + 1 - lo;
    }
    while (i - lo >= 2) {
        i -= 2;
        int fast;
        const __m128d v = Kind::pair(x + i, fast);
        if (__builtin_expect(fast == 3, 1)) {
            _mm_storeu_pd(x + i, v);
            continue;
        }
        if (!one(i + 1)) return *listed = n, i + 2 - lo;
        if (!one(i)) return *listed = n, i + 1 - lo;
    }
#endif
    while (i > lo) {
        --i;
        if (!one(i)) return *listed = n, i + 1 - lo;
    }
    *listed = n;
    return 0;
}

size_t norm_fast(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed) {
    return ziggurat_fast<norm_kind>(x, lo, hi, slow, cap, listed);
}

size_t exp_fast(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed) {
    return ziggurat_fast<exp_kind>(x, lo, hi, slow, cap, listed);
}

}  // namespace TESSARY_ISA_NS
}  // namespace
