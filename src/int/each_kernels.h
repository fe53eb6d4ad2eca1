// The blocks of int/each.cpp, compiled once per instruction-set level
// (core/isa_each.h; included by int/each.cpp only). No include guard: each
// inclusion is one level's copy. Every copy draws the same blocks with the
// same values.
namespace {
namespace TESSARY_ISA_NS {

#if TESSARY_ISA_LEVEL >= 1
// Eight values at once in AVX2 registers: the widths' class by compares,
// the 32-bit products in two 64-bit multiplies (even and odd lanes), the
// 16-bit ones in one 32-bit multiply; a low half below its width anywhere
// leaves the block to the one-value draws.
inline __m256i flip(__m256i x) { return _mm256_xor_si256(x, _mm256_set1_epi32(INT32_MIN)); }

// 1: every width above 1000; 2: every width in 1..1000; 0: mixed.
inline int block_class(const uint32_t *w) {
    const __m256i v = flip(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(w)));
    const __m256i above = _mm256_cmpgt_epi32(v, flip(_mm256_set1_epi32(static_cast<int>(small_width32))));
    const __m256i zero = _mm256_cmpeq_epi32(v, flip(_mm256_setzero_si256()));
    const int wide = _mm256_movemask_ps(_mm256_castsi256_ps(above));
    if (wide == 0xff) return 1;
    return wide == 0 && _mm256_movemask_ps(_mm256_castsi256_ps(zero)) == 0 ? 2 : 0;
}

template <class U>
inline bool block_values(const word_cursor &cur, uint32_t at, int32_t *out, const int32_t *m, const uint32_t *w) {
    const unsigned char *units = cur.bytes(at);
    const __m256i vw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(w));
    __m256i hi, lo;
    if constexpr (sizeof(U) == 4) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(units));
        const __m256i even = _mm256_mul_epu32(x, vw);
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), _mm256_srli_epi64(vw, 32));
        hi = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xaa);
        lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xaa);
    } else {
        const __m256i x = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(units)));
        const __m256i p = _mm256_mullo_epi32(x, vw);
        hi = _mm256_srli_epi32(p, 16);
        lo = _mm256_and_si256(p, _mm256_set1_epi32(0xffff));
    }
    if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(flip(vw), flip(lo)))) != 0) return false;
    const __m256i vm = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(m));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_add_epi32(vm, hi));
    return true;
}
#else
inline int block_class(const uint32_t *w) {
    bool wide = true, narrow = true;
    for (size_t j = 0; j < each_block; j++) {
        wide &= w[j] > small_width32;
        narrow &= w[j] - 1u < small_width32;
    }
    return wide ? 1 : narrow ? 2 : 0;
}

template <class U>
inline bool block_values(const word_cursor &cur, uint32_t at, int32_t *out, const int32_t *m, const uint32_t *w) {
    using W = typename unit_math<U>::wide;
    constexpr int bits = 8 * sizeof(U);
    int32_t v[each_block];
    bool low = false;
    for (size_t j = 0; j < each_block; j++) {
        const W p = static_cast<W>(cur.unit_at<U>(at + static_cast<uint32_t>(j * sizeof(U)))) * static_cast<U>(w[j]);
        v[j] = static_cast<int32_t>(static_cast<uint32_t>(m[j]) + static_cast<uint32_t>(p >> bits));
        low |= static_cast<U>(p) < static_cast<U>(w[j]);
    }
    if (low) return false;
    std::memcpy(out, v, sizeof v);
    return true;
}
#endif

// Draws out[0..count) in blocks of eight while every block's widths take
// one unit, the block lies inside the buffer and no unit is in doubt;
// returns the number of values drawn (a multiple of eight), the cursor after
// them (aligned to the unit of the block that stopped, if any).
inline size_t each_blocks(word_cursor &cur, int32_t *out, const int32_t *m, const uint32_t *w, size_t count) {
    size_t i = 0;
    for (; count - i >= each_block; i += each_block) {
        const int c = block_class(w + i);
        if (c == 1) {
            cur.align<uint32_t>();
            if (cur.units_left<uint32_t>() < each_block || !block_values<uint32_t>(cur, cur.c, out + i, m + i, w + i))
                break;
            cur.c += static_cast<uint32_t>(each_block * sizeof(uint32_t));
        } else if (c == 2) {
            cur.align<uint16_t>();
            if (cur.units_left<uint16_t>() < each_block || !block_values<uint16_t>(cur, cur.c, out + i, m + i, w + i))
                break;
            cur.c += static_cast<uint32_t>(each_block * sizeof(uint16_t));
        } else {
            break;
        }
    }
    return i;
}

}  // namespace TESSARY_ISA_NS
}  // namespace
