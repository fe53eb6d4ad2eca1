// The engines: one refill function each, plus the bare transitions that
// seeding fix-ups and jumps need. A refill writes count words to out, one
// engine step per word (per lane for the eight-lane engines), and stores the
// advanced state back into the generator's state area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/wide.h"
#include "tessary.h"

inline uint64_t rotl64(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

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
