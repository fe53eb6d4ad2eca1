// The engines: one refill function each, the bare transitions that seeding
// fix-ups and jumps need, and the rules the engine table points to (states
// an engine refuses and their repair, lane spreading, jumps and advance).
// A refill writes count words to out, one engine step per word (per lane for
// the eight-lane engines), and stores the advanced state back into the
// generator's state area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/internal.h"
#include "core/wide.h"
#include "tessary.h"

namespace tessary_impl {

inline uint64_t rotl64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// Steps written once for any word type W: uint64_t for the scalar engines
// and their jump tables, or a GNU vector of uint64_t lanes for the
// eight-lane engines (simd_lanes_kernels.h), which make each lane do exactly
// the scalar operations. Being templates, they are instantiated inside each
// instruction-set copy that uses them.

// The xoshiro256 transition (shift 17, rotation 45). s1 and s0 take the
// already updated s2 and s3.
template <class W>
inline void xoshiro256_step(W &s0, W &s1, W &s2, W &s3) {
    const W t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = (s3 << 45) | (s3 >> 19);
}

// One sfc64 step: out gets the output; a, b, c and the counter advance.
// (The output is not returned: a baseline template returning a wide vector
// would change the calling convention.)
template <class W>
inline void sfc64_step(W &a, W &b, W &c, W &ctr, W &out) {
    const W tmp = a + b + ctr;
    ctr += 1;
    a = b ^ (b >> 11);
    b = c + (c << 3);
    c = ((c << 24) | (c >> 40)) + tmp;
    out = tmp;
}

// Scalar xor family.
void refill_x128p(uint64_t *out, size_t count, tessary_rng *rng);
void refill_xoropp(uint64_t *out, size_t count, tessary_rng *rng);
void refill_x256pp(uint64_t *out, size_t count, tessary_rng *rng);
void refill_x256ss(uint64_t *out, size_t count, tessary_rng *rng);

// Eight-lane engines (structure of arrays: word 8k + L is row k of lane L).
void refill_x256pp_simd(uint64_t *out, size_t count, tessary_rng *rng);
void refill_x256ss_simd(uint64_t *out, size_t count, tessary_rng *rng);
void refill_sfc64_simd(uint64_t *out, size_t count, tessary_rng *rng);

// Multiply- and counter-based engines.
void refill_pcg64(uint64_t *out, size_t count, tessary_rng *rng);
void refill_sfc64(uint64_t *out, size_t count, tessary_rng *rng);
void refill_squares(uint64_t *out, size_t count, tessary_rng *rng);
void refill_cwg128(uint64_t *out, size_t count, tessary_rng *rng);
void refill_philox(uint64_t *out, size_t count, tessary_rng *rng);
void refill_chacha20(uint64_t *out, size_t count, tessary_rng *rng);
void refill_ranluxpp(uint64_t *out, size_t count, tessary_rng *rng);

// Transitions without output, as the refill functions apply them.
void x128p_transition(uint64_t *s);      // 2 words
void xoropp_transition(uint64_t *s);     // 2 words
void xoshiro256_transition(uint64_t *s); // 4 words

// ---- Multiply-, counter-based and ranlux++ engines -----------------------

// 128-bit values (u128, make_u128, store_u128, mul64_wide) come from
// core/wide.h: the native type where the compiler has one, two words
// elsewhere.

// The PCG64-DXSM multiplier: both the LCG's and the output permutation's.
constexpr uint64_t pcg64_multiplier = 0xda942042e4dd58b5ULL;

void sfc64_transition(uint64_t *s);                 // 4 words: a, b, c, counter
uint64_t squares64_word(uint64_t counter, uint64_t key);
void cwg128_steps(uint64_t *state, uint64_t steps);  // 8 words; output discarded

// ranlux++: x = a * x reduced below 2^576, congruent modulo m = 2^576 - 2^240 + 1
// (nine words each, least significant first). The engine step and the jump
// share it; out may alias x or a.
void ranluxpp_mulmod(uint64_t *out, const uint64_t *a, const uint64_t *x);
extern const uint64_t ranluxpp_multiplier[9];          // A = a^2048 mod m
extern const uint64_t ranluxpp_jump_table[5][9];       // A^(2^p) mod m, p = 32, 64, 96, 128, 192
extern const int ranluxpp_jump_exponents[5];

// ---- Rules of the engine table (see engine_row) ----------------------------
// Engines without a rule on states: sfc64 and sfc64simd (the counter), philox
// (a bijection per key, 2^64 counter blocks) and chacha20 (2^32 keystream
// blocks per key and nonce).

// s[first + i * stride] == 0 for i in 0..n-1.
inline bool all_zero(const uint64_t *s, int first, int stride, int n) {
    for (int i = 0; i < n; i++)
        if (s[first + i * stride] != 0) return false;
    return true;
}

extern const char msg_state_all_zero[];

const char *xor128_fault(const uint64_t *s, bool stored);       // x128+, xoro++
const char *xoshiro256_fault(const uint64_t *s, bool stored);   // x256++, x256**
const char *xoshiro_lanes_fault(const uint64_t *s, bool stored);  // their eight-lane forms
void xor_repair(uint64_t *s);                                   // all of them: word 0 = 1
const char *ranluxpp_fault(const uint64_t *s, bool stored);
void ranluxpp_repair(uint64_t *s);
const char *pcg64_fault(const uint64_t *s, bool stored);
void pcg64_repair(uint64_t *s);
const char *cwg128_fault(const uint64_t *s, bool stored);
void cwg128_repair(uint64_t *s);
const char *squares_fault(const uint64_t *s, bool stored);
void squares_repair(uint64_t *s);

// A squares key other than 0 and the multiples of 2^57 (tessary_squares_set_key).
bool squares_key_usable(uint64_t key);

// Lane spreading of the eight-lane engines: lanes 1-7 from lane 0.
void spread_xoshiro_lanes(uint64_t *state);
void spread_sfc64_lanes(uint64_t *state);

// Jump by polynomial: table holds x^(2^e) mod the characteristic polynomial
// as table_words words, least significant bit first; step advances a state
// of state_words words by one transition.
void jump_by_polynomial(uint64_t *state, int state_words, const uint64_t *table,
                        int table_words, void (*step)(uint64_t *));

extern const uint64_t xoshiro256_lane_jump[4];  // 2^253 steps

// The exponents of the jump tables (2^p steps: 32, 64, 96, 128, 192; the
// 128-bit xor engines have the first three) and the xoshiro256 tables.
extern const int jump_exponents[5];
extern const char msg_jump_to_192[];
extern const char xor_family[];  // how messages name the xor engines together
extern const uint64_t xoshiro256_jump_tables[5][4];

extern const jump_rule x128p_jumps, xoropp_jumps, xoshiro256_jumps, xoshiro_lanes_jumps;
extern const jump_rule ranluxpp_jumps, pcg64_jumps;

// The pcg64 LCG moved 2^p steps (the table is unused) or delta steps.
void pcg64_jump(uint64_t *state, int p, const uint64_t *table);
void pcg64_advance(uint64_t *state, const uint64_t delta[2]);

// ---- Skipping whole refills (tessary_advance_words) -------------------------

// x^n modulo the polynomial x^(64 words) + low (low: words words, least
// significant bit first), n a 128-bit count, low word first: the table that
// jump_by_polynomial needs to move a linear engine n steps.
void polynomial_power(uint64_t *out, const uint64_t *low, int words, const uint64_t n[2]);

// The characteristic polynomials of the linear transitions, without their
// leading term (x^128, x^256), least significant bit first.
extern const uint64_t x128p_polynomial[2];
extern const uint64_t xoropp_polynomial[2];
extern const uint64_t xoshiro256_polynomial[4];

// The state moved as m refills of the whole buffer (m * buffer_words words)
// would move it, m a 128-bit count below 2^121, low word first.
void x128p_skip_refills(uint64_t *state, const uint64_t m[2]);
void xoropp_skip_refills(uint64_t *state, const uint64_t m[2]);
void xoshiro256_skip_refills(uint64_t *state, const uint64_t m[2]);
void xoshiro_lanes_skip_refills(uint64_t *state, const uint64_t m[2]);
void pcg64_skip_refills(uint64_t *state, const uint64_t m[2]);
void squares_skip_refills(uint64_t *state, const uint64_t m[2]);
void philox_skip_refills(uint64_t *state, const uint64_t m[2]);
void chacha20_skip_refills(uint64_t *state, const uint64_t m[2]);
void ranluxpp_skip_refills(uint64_t *state, const uint64_t m[2]);

}  // namespace tessary_impl
