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
#include "core/parallel.h"
#include "core/isa.h"
#include "core/wide.h"

namespace tessary_impl {

// Full-range values of type U: align, then the little-endian reading of the
// next n * sizeof(U) bytes (a plain copy on little-endian targets).
template <class U, class T>
inline void full_range_units(word_cursor &cur, T *out, size_t n) {
    static_assert(sizeof(T) == sizeof(U), "full-range values have the unit's width");
    cur.align<U>();
    if constexpr (sizeof(U) == 8) {
        // Whole words: the run copy, whose whole refills go straight into out
        // (the words as values, so on either byte order).
        cur.copy_words(out, n);
    } else if constexpr (little_endian) {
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

// For a unit type U of w bits: wide holds the 2w-bit product (at least 32
// bits), alias is U read through a pointer into the 64-bit buffer words.
template <class U>
struct unit_math {
    static_assert(std::is_unsigned<U>::value && sizeof(U) <= sizeof(uint64_t),
                  "a unit is an unsigned type of 8 to 64 bits");
    using wide = std::conditional_t<(sizeof(U) < sizeof(uint32_t)), uint32_t,
                                    std::conditional_t<sizeof(U) == sizeof(uint32_t), uint64_t, u128>>;
    typedef U __attribute__((may_alias)) alias;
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

// Units per block of the speculative pass (int/bounded_kernels.h).
constexpr uint32_t block_units = 64;

#define TESSARY_KERNELS "int/bounded_kernels.h"
#include "core/isa_each.h"

// ---- On the generator's threads ---------------------------------------------
//
// The values of a bounded fill are the accepted units in order, so a large
// request is drawn in rounds: a round looks at as many units as values are
// still wanted, cut into parts of whole words (part 0 also takes the units
// left in a partly used word). Each part first counts its accepted units on
// a copy of the generator, which fixes where its values go; then each part
// draws them with the plain pass on a copy standing at its first unit, and
// the generator takes the position of the last part's copy, which stands
// after the round's last accepted unit. The round's rejected units cost no
// value, so the next round starts where one thread would be. Rounds go on
// while the rest is large enough for threads; the caller draws what is left
// on its own cursor. Gives the number of values drawn (0: none, the cursor
// untouched).
template <class U>
inline bool unit_accepted(U x, U b, U t) {
    if constexpr (sizeof(U) == 8) {
        return static_cast<U>(x * b) >= t;  // the low half of the product
    } else {
        using W = typename unit_math<U>::wide;
        return static_cast<U>(static_cast<W>(x) * b) >= t;
    }
}

// The accepted units among the units of n words (the buffer's view of the
// words' units, so that the count runs as a vector loop).
template <class U>
inline size_t accepted_units(const uint64_t *w, size_t n, U b, U t) {
    constexpr size_t per_word = 8 / sizeof(U);
    size_t accepted = 0;
    if constexpr (little_endian) {
        const typename unit_math<U>::alias *x = reinterpret_cast<const typename unit_math<U>::alias *>(w);
        for (size_t k = 0; k < n * per_word; k++) accepted += unit_accepted<U>(x[k], b, t);
    } else {
        for (size_t k = 0; k < n; k++)
            for (size_t u = 0; u < per_word; u++)
                accepted += unit_accepted<U>(static_cast<U>(w[k] >> (8 * sizeof(U) * u)), b, t);
    }
    return accepted;
}

template <class U, class T>
size_t bounded_units_threads(word_cursor &cur, T *out, size_t n, U b, T offset) {
    constexpr size_t per_word = 8 / sizeof(U);
    using pass_fn = void (*)(word_cursor &, T *, size_t, U, T);
    const pass_fn pass = TESSARY_ISA_PICK(bounded_pass<U, T>);
    tessary_rng *rng = cur.rng;
    if (parts_for(rng, n / per_word) < 2) return 0;
    const U t = rejection_threshold(b);
    size_t done = 0;
    cur.store();
    for (;;) {
        const size_t want = n - done;
        const word_cursor at(rng);
        const size_t offset_bytes = at.c & 7;
        size_t head = offset_bytes ? (8 - offset_bytes) / sizeof(U) : 0;
        if (head > want) head = want;
        const size_t words = (want - head) / per_word;
        const int parts = parts_for(rng, words);
        if (parts < 2) break;
        uint64_t before[threads_max];
        for (int p = 0; p < parts; p++) before[p] = part_begin(words, parts, p);
        tessary_rng *copies[threads_max] = {};
        if (!make_copies(rng, parts, copies)) break;
        size_t count[threads_max] = {};
        bool counted[threads_max] = {};
        run_threads(parts, [&](int p) {
            if (p > 0) {
                const uint64_t k[2] = {before[p], 0};
                tessary_advance_words(k, copies[p]);
            }
            tessary_rng *g = tessary_duplicate(p == 0 ? rng : copies[p]);
            if (!g) return;
            word_cursor c(g);
            size_t accepted = 0;
            if (p == 0)
                for (size_t k = 0; k < head; k++) accepted += unit_accepted(c.take<U>(), b, t);
            const size_t end = p + 1 < parts ? before[p + 1] : words;
            for (size_t left = end - before[p]; left > 0;) {
                size_t run = left;
                const uint64_t *w = c.run(run);
                accepted += accepted_units<U>(w, run, b, t);
                left -= run;
            }
            count[p] = accepted;
            counted[p] = true;
            tessary_free(g);
        });
        bool all_counted = true;
        for (int p = 0; p < parts; p++) all_counted = all_counted && counted[p];
        if (!all_counted) {
            free_copies(parts, copies);
            break;
        }
        size_t start[threads_max];
        size_t total = 0;
        for (int p = 0; p < parts; p++) {
            start[p] = done + total;
            total += count[p];
        }
        run_threads(parts, [&](int p) {
            word_cursor c(p == 0 ? rng : copies[p]);
            pass(c, out + start[p], count[p], b, offset);
            c.store();
        });
        take_position(rng, copies[parts - 1]);
        free_copies(parts, copies);
        done += total;
        if (total == 0 || done == n) break;
    }
    cur = word_cursor(rng);
    return done;
}

// Fills out[0..n) with offset + (value below b), each value from units of
// type U taken at an already aligned cursor (int/bounded_kernels.h), with
// the pass of the instruction-set level in force (core/isa.h); large
// requests on the generator's threads.
template <class U, class T>
inline void bounded_units(word_cursor &cur, T *out, size_t n, U b, T offset) {
    using pass_fn = void (*)(word_cursor &, T *, size_t, U, T);
    const pass_fn pass = TESSARY_ISA_PICK(bounded_pass<U, T>);
    const size_t done = bounded_units_threads<U, T>(cur, out, n, b, offset);
    pass(cur, out + done, n - done, b, offset);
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

}  // namespace tessary_impl
