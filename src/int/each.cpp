// Integers whose bounds change from value to value (R's recycled bounds):
// each value is one bounded draw at the cursor, the draw a one-value call of
// tessary_int makes, so a run of equal bounds gives the values of one call
// for the run and the bounds can change at every value at the cost of a
// single draw.
//
// Eight values whose widths all take the same unit are drawn side by side
// from eight consecutive units: a one-value draw aligns the cursor to its
// unit, which after the first is already done, and takes the next unit, so
// the block's values are those of eight one-value draws unless a unit falls
// in a rejection zone. A low half of at least the width is always accepted;
// a block with a lower one is left to the one-value draw (which rejects
// exactly when needed), as is a block that would cross a refill.
#include <cstring>

#include "int/bounded.h"
#include "int/int.h"

namespace {

constexpr size_t each_block = 8;

// The block at the cursor, aligned to U: true with out and the cursor
// advanced when every unit was accepted, else false with nothing written
// (the cursor aligned, as the first one-value draw would leave it).
template <class U>
inline bool each_block_units(word_cursor &cur, int32_t *out, const int32_t *m, const uint32_t *w) {
    using W = typename unit_math<U>::wide;
    constexpr int bits = 8 * sizeof(U);
    cur.align<U>();
    if (cur.units_left<U>() < each_block) return false;
    int32_t v[each_block];
    bool low = false;
    for (size_t j = 0; j < each_block; j++) {
        const W p = static_cast<W>(cur.unit_at<U>(cur.c + static_cast<uint32_t>(j * sizeof(U)))) * static_cast<U>(w[j]);
        v[j] = static_cast<int32_t>(static_cast<uint32_t>(m[j]) + static_cast<uint32_t>(p >> bits));
        low |= static_cast<U>(p) < static_cast<U>(w[j]);
    }
    if (low) return false;
    std::memcpy(out, v, sizeof v);
    cur.c += static_cast<uint32_t>(each_block * sizeof(U));
    return true;
}

}  // namespace

void int_each(int32_t *out, size_t n, const int32_t *m, const uint32_t *w, size_t period, size_t first,
              tessary_rng *rng) {
    word_cursor cur(rng);
    size_t k = first % period;
    for (size_t i = 0; i < n;) {
        if (n - i >= each_block && period - k >= each_block) {
            bool wide = true, narrow = true;  // every width above 1000; every width in 1..1000
            for (size_t j = 0; j < each_block; j++) {
                wide &= w[k + j] > small_width32;
                narrow &= w[k + j] - 1u < small_width32;
            }
            if ((wide && each_block_units<uint32_t>(cur, out + i, m + k, w + k)) ||
                (narrow && each_block_units<uint16_t>(cur, out + i, m + k, w + k))) {
                i += each_block;
                k += each_block;
                if (k == period) k = 0;
                continue;
            }
        }
        // The width wraps to 0 only for the full 32-bit range.
        if (w[k] == 0)
            full_range_units<uint32_t>(cur, out + i, 1);
        else
            out[i] = static_cast<int32_t>(static_cast<uint32_t>(m[k]) + draw_below(cur, w[k]));
        i++;
        if (++k == period) k = 0;
    }
    cur.store();
}
