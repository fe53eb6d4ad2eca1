// The bounded draw of the integer samplers, on the word cursor
// (core/internal.h): full-range values, multiply-shift with rejection for
// fills and single draws, and the unit widths for 32-bit ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/internal.h"
#include "core/wide.h"

// Full-range values of type U: align, then the little-endian reading of the
// next n * sizeof(U) bytes (a plain copy on little-endian targets).
template <class U, class T>
inline void full_range_units(word_cursor &cur, T *out, size_t n) {
    static_assert(sizeof(T) == sizeof(U), "full-range values have the unit's width");
    cur.align<U>();
    if constexpr (little_endian) {
        cur.copy(out, n * sizeof(U));
    } else {
        for (size_t i = 0; i < n; i++) out[i] = static_cast<T>(cur.take<U>());
    }
}

// ---- Multiply-shift with rejection -----------------------------------------
//
// A unit x of w bits and a bound b give the 2w-bit product m = x * b, whose
// high half lies in 0..b-1. Over all 2^w units each high half comes up
// floor(2^w / b) times or once more; the t = 2^w mod b surplus units are
// exactly those whose low half falls below t, so rejecting them leaves every
// value equally likely (Lemire's method). Since t < b, a low half of at least
// b is always accepted, which lets a single draw skip the division.

template <class U>
struct unit_math;
// wide: holds the 2w-bit product; alias: the unit type read through a
// pointer into the 64-bit buffer words.
template <>
struct unit_math<uint8_t> {
    using wide = uint32_t;
    typedef uint8_t __attribute__((may_alias)) alias;
};
template <>
struct unit_math<uint16_t> {
    using wide = uint32_t;
    typedef uint16_t __attribute__((may_alias)) alias;
};
template <>
struct unit_math<uint32_t> {
    using wide = uint64_t;
    typedef uint32_t __attribute__((may_alias)) alias;
};
template <>
struct unit_math<uint64_t> {
    using wide = u128;
    typedef uint64_t __attribute__((may_alias)) alias;
};

// 2^w mod b for b >= 1, computed as (2^w - b) mod b in w-bit arithmetic.
template <class U>
inline U rejection_threshold(U b) {
    using W = typename unit_math<U>::wide;
    if constexpr (sizeof(U) < sizeof(uint32_t)) {
        return static_cast<U>((W(1) << (8 * sizeof(U))) % b);
    } else {
        return static_cast<U>(static_cast<U>(0 - b) % b);
    }
}

// Units per block of the speculative pass below.
constexpr uint32_t block_units = 64;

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
inline void bounded_units(word_cursor &cur, T *out, size_t n, U b, T offset) {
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

// One value below b from units of type U at an aligned cursor; the threshold
// is only needed (and computed at most once) when the low half is below b.
template <class U>
inline U bounded_one(word_cursor &cur, U b) {
    using W = typename unit_math<U>::wide;
    constexpr int bits = 8 * sizeof(U);
    W m = static_cast<W>(cur.take<U>()) * b;
    if (static_cast<U>(m) < b) {
        const U t = rejection_threshold(b);
        while (static_cast<U>(m) < t) m = static_cast<W>(cur.take<U>()) * b;
    }
    return static_cast<U>(m >> bits);
}

// ---- 32-bit widths ------------------------------------------------------------
//
// Widths up to 1000 take 16-bit units, four values per engine word; wider
// ones take 32-bit units. Each fill aligns the cursor once to its unit.

constexpr uint32_t small_width32 = 1000;
constexpr uint64_t small_width64 = 10000;

// out[0..n) = m + x, x uniform in 0..w-1 (w >= 1), in 32-bit wrap-around.
inline void bounded_fill32(word_cursor &cur, int32_t *out, size_t n, int32_t m, uint32_t w) {
    if (w <= small_width32) {
        cur.align<uint16_t>();
        bounded_units<uint16_t>(cur, out, n, static_cast<uint16_t>(w), m);
    } else {
        cur.align<uint32_t>();
        bounded_units<uint32_t>(cur, out, n, w, m);
    }
}

// One draw in 0..w-1: the fill with count 1 and offset 0, alignment included.
inline uint32_t draw_below(word_cursor &cur, uint32_t w) {
    if (w <= small_width32) {
        cur.align<uint16_t>();
        return bounded_one<uint16_t>(cur, static_cast<uint16_t>(w));
    }
    cur.align<uint32_t>();
    return bounded_one<uint32_t>(cur, w);
}
