// Scalar xor/shift/rotate engines: xorshift128+, xoroshiro128++,
// xoshiro256++ and xoshiro256**. Each refill keeps the state in locals for
// the whole run and stores it back once.
#include <cstring>

#include "engines/engines.h"

namespace tessary_impl {

// xorshift128+ with shifts 23, 18, 5. The output adds s0 to t, the value of
// s1 after its left-shift step.
void refill_x128p(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t s0 = rng->state[0], s1 = rng->state[1];
    for (size_t i = 0; i < count; i++) {
        uint64_t t = s1 ^ (s1 << 23);
        out[i] = s0 + t;
        uint64_t n0 = t ^ (t >> 18) ^ s0 ^ (s0 >> 5);
        s1 = s0;
        s0 = n0;
    }
    rng->state[0] = s0;
    rng->state[1] = s1;
}

void x128p_transition(uint64_t *s) {
    uint64_t t = s[1] ^ (s[1] << 23);
    uint64_t n0 = t ^ (t >> 18) ^ s[0] ^ (s[0] >> 5);
    s[1] = s[0];
    s[0] = n0;
}

// xoroshiro128++ with constants 17; 49, 21, 28.
static inline void xoropp_step(uint64_t &s0, uint64_t &s1) {
    s1 ^= s0;
    s0 = rotl64(s0, 49) ^ s1 ^ (s1 << 21);
    s1 = rotl64(s1, 28);
}

void refill_xoropp(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t s0 = rng->state[0], s1 = rng->state[1];
    for (size_t i = 0; i < count; i++) {
        out[i] = rotl64(s0 + s1, 17) + s0;
        xoropp_step(s0, s1);
    }
    rng->state[0] = s0;
    rng->state[1] = s1;
}

void xoropp_transition(uint64_t *s) { xoropp_step(s[0], s[1]); }

// The xoshiro256 transition is xoshiro256_step (engines.h).
void xoshiro256_transition(uint64_t *s) { xoshiro256_step(s[0], s[1], s[2], s[3]); }

void refill_x256pp(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t s0 = rng->state[0], s1 = rng->state[1], s2 = rng->state[2], s3 = rng->state[3];
    for (size_t i = 0; i < count; i++) {
        out[i] = rotl64(s0 + s3, 23) + s0;
        xoshiro256_step(s0, s1, s2, s3);
    }
    rng->state[0] = s0;
    rng->state[1] = s1;
    rng->state[2] = s2;
    rng->state[3] = s3;
}

void refill_x256ss(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t s0 = rng->state[0], s1 = rng->state[1], s2 = rng->state[2], s3 = rng->state[3];
    for (size_t i = 0; i < count; i++) {
        out[i] = rotl64(s1 * 5, 7) * 9;
        xoshiro256_step(s0, s1, s2, s3);
    }
    rng->state[0] = s0;
    rng->state[1] = s1;
    rng->state[2] = s2;
    rng->state[3] = s3;
}

// ---- Rules on states and jumps ---------------------------------------------

const char msg_state_all_zero[] = "tessary set_state: all-zero state is invalid";

// The all-zero state is the one fixed point of a linear transition: the
// stream would be all zeros. Seeding makes word 0 of such a state 1.
const char *xor128_fault(const uint64_t *s, bool) { return all_zero(s, 0, 1, 2) ? msg_state_all_zero : nullptr; }

const char *xoshiro256_fault(const uint64_t *s, bool) {
    return all_zero(s, 0, 1, 4) ? msg_state_all_zero : nullptr;
}

void xor_repair(uint64_t *s) { s[0] = 1; }

void jump_by_polynomial(uint64_t *state, int state_words, const uint64_t *table, int table_words,
                        void (*step)(uint64_t *)) {
    uint64_t acc[32] = {0};
    uint64_t work[32];
    std::memcpy(work, state, sizeof(uint64_t) * state_words);
    for (int w = 0; w < table_words; w++)
        for (int b = 0; b < 64; b++) {
            if ((table[w] >> b) & 1)
                for (int i = 0; i < state_words; i++) acc[i] ^= work[i];
            step(work);
        }
    std::memcpy(state, acc, sizeof(uint64_t) * state_words);
}

const int jump_exponents[5] = {32, 64, 96, 128, 192};
const char msg_jump_to_192[] = "unsupported jump exponent (must be 32/64/96/128/192)";
const char xor_family[] = "xor-family engines";

// x^(2^p) modulo the characteristic polynomial of each linear transition,
// least significant bit first, for p = 32, 64, 96 (and 128, 192).
namespace {

const uint64_t x128p_jump_tables[3][2] = {
    {0x55fcb2d81da9d3caULL, 0x43b6c9723b2aa348ULL},  // 2^32
    {0x8a5cd789635d2dffULL, 0x121fd2155c472f96ULL},  // 2^64
    {0xea61c9f1f13962aeULL, 0xa1fe50ef79cfafb2ULL},  // 2^96
};

const uint64_t xoropp_jump_tables[3][2] = {
    {0xfcceec21d5c306d9ULL, 0x2e1bcf52f1051044ULL},  // 2^32
    {0x2bd7a6a6e99c2ddcULL, 0x0992ccaf6a6fca05ULL},  // 2^64
    {0x360fd5f2cf8d5d99ULL, 0x9c6e6877736c46e3ULL},  // 2^96
};

const char msg_jump_to_96[] = "unsupported jump exponent (must be 32/64/96)";

void x128p_jump(uint64_t *s, int, const uint64_t *table) { jump_by_polynomial(s, 2, table, 2, x128p_transition); }
void xoropp_jump(uint64_t *s, int, const uint64_t *table) { jump_by_polynomial(s, 2, table, 2, xoropp_transition); }
void xoshiro256_jump(uint64_t *s, int, const uint64_t *table) {
    jump_by_polynomial(s, 4, table, 4, xoshiro256_transition);
}

}  // namespace

const uint64_t xoshiro256_jump_tables[5][4] = {
    {0x58120d583c112f69ULL, 0x7d8d0632bd08e6acULL, 0x214fafc0fbdbc208ULL, 0x0e055d3520fdb9d7ULL},  // 2^32
    {0xb13c16e8096f0754ULL, 0xb60d6c5b8c78f106ULL, 0x34faff184785c20aULL, 0x12e4a2fbfc19bff9ULL},  // 2^64
    {0x148c356c3114b7a9ULL, 0xcdb45d7def42c317ULL, 0xb27c05962ea56a13ULL, 0x31eebb6c82a9615fULL},  // 2^96
    {0x180ec6d33cfd0abaULL, 0xd5a61266f0c9392cULL, 0xa9582618e03fc9aaULL, 0x39abdc4529b1661cULL},  // 2^128
    {0x76e15d3efefdcbbfULL, 0xc5004e441c522fb3ULL, 0x77710069854ee241ULL, 0x39109bb02acbe635ULL},  // 2^192
};

// ---- Jumps by any distance ----------------------------------------------------

// The characteristic polynomials (the minimal polynomials of the output bit
// sequences, found by Berlekamp-Massey; x^(2^p) modulo them gives the
// tables above).
const uint64_t x128p_polynomial[2] = {0x024f06fae9e61dafULL, 0x2844c5d42caf7db0ULL};
const uint64_t xoropp_polynomial[2] = {0x8dae70779760b081ULL, 0x0031bcf2f855d6e5ULL};
const uint64_t xoshiro256_polynomial[4] = {0x9d116f2bb0f0f001ULL, 0x0280002bcefd1a5eULL,
                                           0x04b4edcf26259f85ULL, 0x0003c03c3f3ecb19ULL};

namespace {

// a = a * x modulo x^(64 words) + low.
void times_x(uint64_t *a, const uint64_t *low, int words) {
    const uint64_t top = a[words - 1] >> 63;
    for (int i = words - 1; i > 0; i--) a[i] = (a[i] << 1) | (a[i - 1] >> 63);
    a[0] <<= 1;
    if (top)
        for (int i = 0; i < words; i++) a[i] ^= low[i];
}

// out = a * b modulo the same polynomial (Horner's rule over the bits of b);
// out may alias a or b.
void times(uint64_t *out, const uint64_t *a, const uint64_t *b, const uint64_t *low, int words) {
    uint64_t acc[4] = {0, 0, 0, 0};
    for (int bit = 64 * words - 1; bit >= 0; bit--) {
        times_x(acc, low, words);
        if ((b[bit >> 6] >> (bit & 63)) & 1)
            for (int i = 0; i < words; i++) acc[i] ^= a[i];
    }
    std::memcpy(out, acc, sizeof(uint64_t) * words);
}

}  // namespace

// Square and multiply from the top bit of n down.
void polynomial_power(uint64_t *out, const uint64_t *low, int words, const uint64_t n[2]) {
    uint64_t r[4] = {1, 0, 0, 0};
    for (int bit = 127; bit >= 0; bit--) {
        times(r, r, r, low, words);
        if ((n[bit >> 6] >> (bit & 63)) & 1) times_x(r, low, words);
    }
    std::memcpy(out, r, sizeof(uint64_t) * words);
}

namespace {

// One step per word: a refill of the buffer is buffer_words steps.
void skip_linear(uint64_t *s, const uint64_t m[2], const uint64_t *polynomial, int words,
                 void (*step)(uint64_t *)) {
    uint64_t steps[2], table[4];
    store_u128(steps, make_u128(m[0], m[1]) * static_cast<uint64_t>(buffer_words));
    polynomial_power(table, polynomial, words, steps);
    jump_by_polynomial(s, words, table, words, step);
}

}  // namespace

void x128p_skip_refills(uint64_t *s, const uint64_t m[2]) { skip_linear(s, m, x128p_polynomial, 2, x128p_transition); }
void xoropp_skip_refills(uint64_t *s, const uint64_t m[2]) {
    skip_linear(s, m, xoropp_polynomial, 2, xoropp_transition);
}
void xoshiro256_skip_refills(uint64_t *s, const uint64_t m[2]) {
    skip_linear(s, m, xoshiro256_polynomial, 4, xoshiro256_transition);
}

const jump_rule x128p_jumps = {3, jump_exponents, x128p_jump_tables[0], 2, x128p_jump, msg_jump_to_96,
                               xor_family};
const jump_rule xoropp_jumps = {3, jump_exponents, xoropp_jump_tables[0], 2, xoropp_jump, msg_jump_to_96,
                                xor_family};
const jump_rule xoshiro256_jumps = {5, jump_exponents, xoshiro256_jump_tables[0], 4, xoshiro256_jump,
                                    msg_jump_to_192, xor_family};

}  // namespace tessary_impl
