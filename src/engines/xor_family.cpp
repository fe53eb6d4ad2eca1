// Scalar xor/shift/rotate engines: xorshift128+, xoroshiro128++,
// xoshiro256++ and xoshiro256**. Each refill keeps the state in locals for
// the whole run and stores it back once.
#include "engines/engines.h"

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

// The xoshiro256 transition (shift 17, rotation 45). s1 and s0 take the
// already updated s2 and s3.
static inline void xoshiro256_step(uint64_t &s0, uint64_t &s1, uint64_t &s2, uint64_t &s3) {
    uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = rotl64(s3, 45);
}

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
