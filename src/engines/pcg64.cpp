// PCG64-DXSM: a 128-bit LCG with the 64-bit "cheap" multiplier, output by
// the double-xorshift-multiply permutation of the state before the step.
#include "engines/engines.h"

namespace tessary_impl {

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

// ---- Rules on states, jump and advance -------------------------------------

// With an odd increment the LCG has the full period 2^128; an even one is
// refused, and seeding sets its low bit.
const char *pcg64_fault(const uint64_t *s, bool) {
    return (s[2] & 1) == 0 ? "tessary set_state: pcg64 increment must be odd" : nullptr;
}

void pcg64_repair(uint64_t *s) { s[2] |= 1; }

// The LCG moved 2^p steps: square the step's affine map p times.
void pcg64_jump(uint64_t *s, int p, const uint64_t *) {
    u128 cur_mult = pcg64_multiplier;
    u128 cur_plus = make_u128(s[2], s[3]);
    for (int i = 0; i < p; i++) {
        cur_plus = (cur_mult + 1) * cur_plus;
        cur_mult *= cur_mult;
    }
    store_u128(s, cur_mult * make_u128(s[0], s[1]) + cur_plus);
}

const jump_rule pcg64_jumps = {128, nullptr, nullptr, 0, pcg64_jump,
                               "unsupported jump exponent (must be in [0,127])", nullptr};

// The LCG moved delta steps: the affine maps of the set bits of delta,
// composed in O(log delta).
void pcg64_advance(uint64_t *s, const uint64_t delta[2]) {
    u128 d = make_u128(delta[0], delta[1]);
    if (d == 0) return;
    u128 acc_mult = 1, acc_plus = 0;
    u128 cur_mult = pcg64_multiplier;
    u128 cur_plus = make_u128(s[2], s[3]);
    while (d != 0) {
        if (d & 1) {
            acc_mult *= cur_mult;
            acc_plus = acc_plus * cur_mult + cur_plus;
        }
        cur_plus = (cur_mult + 1) * cur_plus;
        cur_mult *= cur_mult;
        d >>= 1;
    }
    store_u128(s, acc_mult * make_u128(s[0], s[1]) + acc_plus);
}

// One LCG step per word.
void pcg64_skip_refills(uint64_t *s, const uint64_t m[2]) {
    uint64_t delta[2];
    store_u128(delta, make_u128(m[0], m[1]) * static_cast<uint64_t>(buffer_words));
    pcg64_advance(s, delta);
}

}  // namespace tessary_impl
