// The bulk bounded pass, compiled once per instruction-set level
// (core/isa_each.h; included by int/bounded.h only). No include guard: each
// inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

// Speculative pass over one full block of units at byte `at`: writes every
// candidate value and reports whether all were accepted. Straight-line with
// a fixed trip count, so it vectorises (16-bit units: pmullw/pmulhuw); the
// caller redoes the block unit by unit when one was rejected. Kept out of
// line: inlined into a caller that knows the bound is a narrowed 32-bit
// value, GCC widens the product to 32 bits and the fast 16-bit multiplies
// are lost.
template <class U, class T>
__attribute__((noinline)) bool accept_block(const word_cursor &cur, uint32_t at, U b, U t, T *out,
                                            std::make_unsigned_t<T> base) {
    using W = typename unit_math<U>::wide;
    using UT = std::make_unsigned_t<T>;
    constexpr int bits = 8 * sizeof(U);
    using unit_alias = typename unit_math<U>::alias;
    const unit_alias *x = reinterpret_cast<const unit_alias *>(cur.bytes(at));
    U rejected = 0;  // in the unit's width, so the flags stay in the unit's lanes
    for (uint32_t k = 0; k < block_units; k++) {
        W m = static_cast<W>(x[k]) * b;
        out[k] = static_cast<T>(static_cast<UT>(base + static_cast<UT>(m >> bits)));
        rejected |= static_cast<U>(static_cast<U>(m) < t);
    }
    return rejected == 0;
}

#if defined(__SSE2__)
// The same pass for 16-bit units into 32-bit values (widths up to 1000, the
// common case), written with SSE2 so that it stays vectorised where the
// compiler does not vectorise on its own (-O2, as R builds packages): eight
// units per step, pmulhuw for the values, pmullw for the low halves, and a
// saturating t - low that is nonzero exactly when low < t.
template <>
__attribute__((noinline)) inline bool accept_block<uint16_t, int32_t>(const word_cursor &cur, uint32_t at,
                                                                    uint16_t b, uint16_t t, int32_t *out,
                                                                    uint32_t base) {
    const unsigned char *p = cur.bytes(at);
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b)), vt = _mm_set1_epi16(static_cast<short>(t));
    const __m128i vbase = _mm_set1_epi32(static_cast<int>(base)), zero = _mm_setzero_si128();
    __m128i rejected = zero;
    for (uint32_t k = 0; k < block_units; k += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 2 * k));
        __m128i hi = _mm_mulhi_epu16(x, vb);
        rejected = _mm_or_si128(rejected, _mm_subs_epu16(vt, _mm_mullo_epi16(x, vb)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), _mm_add_epi32(vbase, _mm_unpacklo_epi16(hi, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k + 4), _mm_add_epi32(vbase, _mm_unpackhi_epi16(hi, zero)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi16(rejected, zero)) == 0xffff;
}
#endif

// Fills out[0..n) with offset + (value below b), each value from units of
// type U taken at an already aligned cursor. The threshold is computed once.
// The loop per unit is a multiply, a compare and a store: the store always
// happens and the output index only advances when the unit is accepted, so a
// rejected unit is overwritten by the next one. A run inside the current
// buffer takes at most n - i units, so no store (speculative ones included)
// passes n, and needs no refill check per unit. When rejections are rare,
// blocks of 64 units are first tried speculatively (all accepted: done).
template <class U, class T>
void bounded_pass(word_cursor &cur, T *out, size_t n, U b, T offset) {
    using W = typename unit_math<U>::wide;
    using UT = std::make_unsigned_t<T>;
    constexpr int bits = 8 * sizeof(U);
    const U t = rejection_threshold(b);
    const UT base = static_cast<UT>(offset);
    // A block of 64 units then fails with probability below 1/8.
    const bool speculate = t <= (static_cast<U>(~U(0)) >> 9);
    size_t i = 0;
    while (i < n) {
        cur.refill_if_empty();
        size_t units = cur.units_left<U>();
        if (units > n - i) units = n - i;
        uint32_t at = cur.c;
        while (units > 0) {
            size_t k = units < block_units ? units : block_units;
            if (little_endian && speculate && k == block_units && accept_block(cur, at, b, t, out + i, base)) {
                i += k;
            } else {
                for (size_t j = 0; j < k; j++) {
                    W m = static_cast<W>(cur.unit_at<U>(at + static_cast<uint32_t>(j * sizeof(U)))) * b;
                    out[i] = static_cast<T>(static_cast<UT>(base + static_cast<UT>(m >> bits)));
                    i += static_cast<U>(m) >= t;
                }
            }
            at += static_cast<uint32_t>(k * sizeof(U));
            units -= k;
        }
        cur.c = at;
    }
}

}  // namespace TESSARY_ISA_NS
}  // namespace
