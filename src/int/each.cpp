// Integers whose bounds change from value to value (R's recycled bounds):
// each value is one bounded draw at the cursor, the draw a one-value call of
// tessary_int makes, so a run of equal bounds gives the values of one call
// for the run and the bounds can change at every value at the cost of a
// single draw.
#include "int/bounded.h"
#include "int/int.h"

void int_each(int32_t *out, size_t n, const int32_t *lo, size_t nlo, const int32_t *hi, size_t nhi,
              size_t first, tessary_rng *rng) {
    word_cursor cur(rng);
    size_t a = first % nlo, b = first % nhi;
    for (size_t i = 0; i < n; i++) {
        const int32_t m = lo[a];
        // The width wraps to 0 only for the full 32-bit range.
        const uint32_t w = static_cast<uint32_t>(hi[b]) - static_cast<uint32_t>(m) + 1u;
        if (w == 0)
            full_range_units<uint32_t>(cur, out + i, 1);
        else
            out[i] = static_cast<int32_t>(static_cast<uint32_t>(m) + draw_below(cur, w));
        if (++a == nlo) a = 0;
        if (++b == nhi) b = 0;
    }
    cur.store();
}
