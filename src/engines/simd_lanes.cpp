// Eight-lane engines: xoshiro256++, xoshiro256** and sfc64 run side by side
// on a structure-of-arrays state (word 8k + L is row k of lane L). Lanes are
// stepped with GNU vectors, so the compiler emits SSE2 at the x86-64
// baseline and AVX2 or AVX-512 when the target has them. Lane L's output
// always goes to out[8g + L]: the written words and the stored state are the
// same whatever instructions compute them.
//
// GCC keeps generic vectors wider than the hardware's registers in memory,
// so each pass works on two native vectors per row (four lanes with SSE2,
// eight with AVX2 or wider), stepped side by side for instruction-level
// parallelism, with the whole state in registers.
#include <cstring>

#include "engines/engines.h"

// The helpers below are inlined; the vector ABI of a call never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

#if defined(__AVX2__)
constexpr int vec_lanes = 4;
#else
constexpr int vec_lanes = 2;
#endif
constexpr int pass_lanes = 2 * vec_lanes;

typedef uint64_t vec __attribute__((vector_size(8 * vec_lanes)));

inline vec load(const uint64_t *p) {
    vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(uint64_t *p, vec v) { std::memcpy(p, &v, sizeof v); }

inline vec rotl_vec(vec x, int k) { return (x << k) | (x >> (64 - k)); }

struct xoshiro_vec {
    vec s0, s1, s2, s3;
    void load_from(const uint64_t *st) {
        s0 = load(st);
        s1 = load(st + 8);
        s2 = load(st + 16);
        s3 = load(st + 24);
    }
    void store_to(uint64_t *st) const {
        store(st, s0);
        store(st + 8, s1);
        store(st + 16, s2);
        store(st + 24, s3);
    }
    template <bool starstar>
    vec output() const {
        if (starstar) {
            vec x5 = (s1 << 2) + s1;  // s1 * 5 without a vector multiply
            vec y = rotl_vec(x5, 7);
            return (y << 3) + y;      // * 9
        }
        return rotl_vec(s0 + s3, 23) + s0;
    }
    void transition() {
        vec t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = rotl_vec(s3, 45);
    }
};

// Whole groups only: a count that is not a multiple of 8 writes the whole
// groups it holds and nothing beyond count.
template <bool starstar>
inline void xoshiro_pass(uint64_t *out, size_t count, uint64_t *state) {
    xoshiro_vec a, b;
    a.load_from(state);
    b.load_from(state + vec_lanes);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        store(out + g, a.output<starstar>());
        store(out + g + vec_lanes, b.output<starstar>());
        a.transition();
        b.transition();
    }
    a.store_to(state);
    b.store_to(state + vec_lanes);
}

struct sfc64_vec {
    vec a, b, c, ctr;
    void load_from(const uint64_t *st) {
        a = load(st);
        b = load(st + 8);
        c = load(st + 16);
        ctr = load(st + 24);
    }
    void store_to(uint64_t *st) const {
        store(st, a);
        store(st + 8, b);
        store(st + 16, c);
        store(st + 24, ctr);
    }
    vec step() {
        vec tmp = a + b + ctr;
        ctr += 1;
        a = b ^ (b >> 11);
        b = c + (c << 3);
        c = rotl_vec(c, 24) + tmp;
        return tmp;
    }
};

inline void sfc64_pass(uint64_t *out, size_t count, uint64_t *state) {
    sfc64_vec x, y;
    x.load_from(state);
    y.load_from(state + vec_lanes);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        store(out + g, x.step());
        store(out + g + vec_lanes, y.step());
    }
    x.store_to(state);
    y.store_to(state + vec_lanes);
}

}  // namespace

// The tests compile this file a second time for a wider instruction set,
// under other names, to prove that the output does not depend on it.
#ifdef TESSARY_LANES_ALT
#define refill_x256pp_simd refill_x256pp_simd_alt
#define refill_x256ss_simd refill_x256ss_simd_alt
#define refill_sfc64_simd refill_sfc64_simd_alt
#endif

void refill_x256pp_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) xoshiro_pass<false>(out + l, count, rng->state + l);
}

void refill_x256ss_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) xoshiro_pass<true>(out + l, count, rng->state + l);
}

void refill_sfc64_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) sfc64_pass(out + l, count, rng->state + l);
}

// ---- Rules on states, lane spreading and jumps -------------------------------
// (not part of the instruction-set copy the tests build)
#ifndef TESSARY_LANES_ALT

// x^(2^253) modulo the characteristic polynomial of xoshiro256: the lane
// table jumps 2^253 steps, so eight lanes split the period 2^256 - 1 evenly.
const uint64_t xoshiro256_lane_jump[4] = {0xdfca68648b28c5afULL, 0xb56437fb2b753802ULL,
                                          0xebb82aacdf6ca80dULL, 0xa170e108788db093ULL};

// Given: lane 0's four words, the scalar rule. Stored: every lane (row k of
// lane L is word 8k + L) must be usable on its own.
const char *xoshiro_lanes_fault(const uint64_t *s, bool stored) {
    if (!stored) return xoshiro256_fault(s, false);
    for (int lane = 0; lane < 8; lane++)
        if (all_zero(s, lane, 8, 4)) return msg_state_all_zero;
    return nullptr;
}

// Lane L + 1 is lane L moved 2^253 steps.
void spread_xoshiro_lanes(uint64_t *state) {
    state[24] = state[3];
    state[16] = state[2];
    state[8] = state[1];
    for (int k = 0; k < 7; k++) {
        uint64_t lane[4] = {state[k], state[8 + k], state[16 + k], state[24 + k]};
        jump_by_polynomial(lane, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) state[8 * r + k + 1] = lane[r];
    }
}

// All lanes share a, b and c; their counters start 2^61 apart.
void spread_sfc64_lanes(uint64_t *state) {
    const uint64_t a = state[0], b = state[1], c = state[2], counter = state[3];
    for (int i = 0; i < 8; i++) {
        state[i] = a;
        state[8 + i] = b;
        state[16 + i] = c;
        state[24 + i] = counter + (static_cast<uint64_t>(i) << 61);
    }
}

namespace {

// Every lane moves 2^p steps of its own; they stay 2^253 apart.
void xoshiro_lanes_jump(uint64_t *state, int, const uint64_t *table) {
    for (int lane = 0; lane < 8; lane++) {
        uint64_t s[4] = {state[lane], state[8 + lane], state[16 + lane], state[24 + lane]};
        jump_by_polynomial(s, 4, table, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) state[8 * r + lane] = s[r];
    }
}

}  // namespace

const jump_rule xoshiro_lanes_jumps = {5, jump_exponents, xoshiro256_jump_tables[0], 4, xoshiro_lanes_jump,
                                       msg_jump_to_192};

#endif  // TESSARY_LANES_ALT
