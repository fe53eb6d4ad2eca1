// Eight-lane engines: xoshiro256++, xoshiro256** and sfc64 run side by side
// on a structure-of-arrays state (word 8k + L is row k of lane L). Each row
// of eight lanes is one GNU vector of 512 bits; at the x86-64 baseline the
// compiler splits it into four SSE2 registers, with wider targets it uses
// AVX2 or AVX-512. Lane L's output goes to out[8g + L], so the written words
// are the same whatever instructions compute them.
#include <cstring>

#include "engines/engines.h"

// The helpers below are inlined; the vector ABI of a call never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

typedef uint64_t lanes __attribute__((vector_size(64)));

static inline lanes load_row(const uint64_t *p) {
    lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static inline void store_row(uint64_t *p, lanes v) { std::memcpy(p, &v, sizeof v); }

static inline lanes rotl_lanes(lanes x, int k) { return (x << k) | (x >> (64 - k)); }

namespace {

// Whole groups only: a count that is not a multiple of 8 writes the whole
// groups it holds and nothing beyond count.
template <bool starstar>
inline void xoshiro_lanes(uint64_t *out, size_t count, uint64_t *state) {
    lanes s0 = load_row(state), s1 = load_row(state + 8), s2 = load_row(state + 16),
          s3 = load_row(state + 24);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        lanes r;
        if (starstar) {
            lanes x5 = (s1 << 2) + s1;   // s1 * 5 without a vector multiply
            lanes y = rotl_lanes(x5, 7);
            r = (y << 3) + y;            // * 9
        } else {
            r = rotl_lanes(s0 + s3, 23) + s0;
        }
        store_row(out + g, r);
        lanes t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = rotl_lanes(s3, 45);
    }
    store_row(state, s0);
    store_row(state + 8, s1);
    store_row(state + 16, s2);
    store_row(state + 24, s3);
}

}  // namespace

void refill_x256pp_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    xoshiro_lanes<false>(out, count, rng->state);
}

void refill_x256ss_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    xoshiro_lanes<true>(out, count, rng->state);
}

void refill_sfc64_simd(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *st = rng->state;
    lanes a = load_row(st), b = load_row(st + 8), c = load_row(st + 16),
          ctr = load_row(st + 24);
    const lanes one = {1, 1, 1, 1, 1, 1, 1, 1};
    for (size_t g = 0; g + 8 <= count; g += 8) {
        lanes tmp = a + b + ctr;
        ctr += one;
        a = b ^ (b >> 11);
        b = c + (c << 3);
        c = rotl_lanes(c, 24) + tmp;
        store_row(out + g, tmp);
    }
    store_row(st, a);
    store_row(st + 8, b);
    store_row(st + 16, c);
    store_row(st + 24, ctr);
}
