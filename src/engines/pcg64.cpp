// PCG64-DXSM: a 128-bit LCG with the 64-bit "cheap" multiplier, output by
// the double-xorshift-multiply permutation of the state before the step.
#include "engines/engines.h"

void refill_pcg64(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *s = rng->state;
    u128 state = make_u128(s[0], s[1]);
    const u128 inc = make_u128(s[2], s[3]);
    for (size_t i = 0; i < count; i++) {
        uint64_t hi = static_cast<uint64_t>(state >> 64);
        uint64_t lo = static_cast<uint64_t>(state);
        uint64_t h = hi ^ (hi >> 32);
        h *= pcg64_multiplier;
        h ^= h >> 48;
        out[i] = h * (lo | 1);
        // 128-bit state times a 64-bit constant: one widening multiply of the
        // low word plus one ordinary multiply of the high word.
        state = state * pcg64_multiplier + inc;
    }
    s[0] = static_cast<uint64_t>(state);
    s[1] = static_cast<uint64_t>(state >> 64);
}
