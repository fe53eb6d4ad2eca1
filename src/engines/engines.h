// The engines: one refill function each, plus the bare transitions that
// seeding fix-ups and jumps need. A refill writes count words to out, one
// engine step per word (per lane for the eight-lane engines), and stores the
// advanced state back into the generator's state area.
#pragma once

#include <cstddef>
#include <cstdint>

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
