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

#include "core/isa.h"
#include "int/bounded.h"
#include "int/int.h"

#if TESSARY_ISA_DISPATCH
#include <immintrin.h>
#endif

namespace tessary_impl {

namespace {
constexpr size_t each_block = 8;
}  // namespace

#define TESSARY_KERNELS "int/each_kernels.h"
#include "core/isa_each.h"

void int_each(int32_t *out, size_t n, const int32_t *m, const uint32_t *w, size_t period, size_t first,
              tessary_rng *rng) {
    using blocks_fn = size_t (*)(word_cursor &, int32_t *, const int32_t *, const uint32_t *, size_t);
    const blocks_fn blocks = TESSARY_ISA_PICK(each_blocks);
    word_cursor cur(rng);
    size_t k = first % period;
    for (size_t i = 0; i < n;) {
        const size_t run = n - i < period - k ? n - i : period - k;
        const size_t done = blocks(cur, out + i, m + k, w + k, run);
        i += done;
        k += done;
        if (done < run) {
            // The value the blocks stopped at, drawn alone; the width wraps
            // to 0 only for the full 32-bit range.
            if (w[k] == 0)
                full_range_units<uint32_t>(cur, out + i, 1);
            else
                out[i] = static_cast<int32_t>(static_cast<uint32_t>(m[k]) + draw_below(cur, w[k]));
            i++;
            k++;
        }
        if (k == period) k = 0;
    }
    cur.store();
}

}  // namespace tessary_impl
