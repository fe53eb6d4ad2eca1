// Philox-4x64 with 10 rounds in counter mode. Only c0 counts blocks; c1, c2,
// c3 and the key never change, and c0 wraps without carrying. No state is
// refused: the block function is a bijection for each key, and the counter
// runs through 2^64 blocks.
#include "engines/engines.h"

namespace tessary_impl {

namespace {

constexpr uint64_t philox_m0 = 0xd2e7470ee14c6c93ULL;
constexpr uint64_t philox_m1 = 0xca5a826395121157ULL;
constexpr uint64_t philox_w0 = 0x9e3779b97f4a7c15ULL;  // key schedule (golden ratio)
constexpr uint64_t philox_w1 = 0xbb67ae8584caa73bULL;  // key schedule (sqrt(3) - 1)
constexpr int philox_rounds = 10;

inline void mulhilo(uint64_t a, uint64_t b, uint64_t &hi, uint64_t &lo) {
    const u128 p = static_cast<u128>(a) * b;
    hi = static_cast<uint64_t>(p >> 64);
    lo = static_cast<uint64_t>(p);
}

inline void philox_block(uint64_t x[4], const uint64_t keys[][2]) {
    for (int r = 0; r < philox_rounds; r++) {
        uint64_t hi0, lo0, hi1, lo1;
        mulhilo(philox_m0, x[0], hi0, lo0);
        mulhilo(philox_m1, x[2], hi1, lo1);
        const uint64_t n0 = hi1 ^ x[1] ^ keys[r][0];
        const uint64_t n2 = hi0 ^ x[3] ^ keys[r][1];
        x[0] = n0;
        x[1] = lo1;
        x[2] = n2;
        x[3] = lo0;
    }
}

}  // namespace

// Four words per block. A count that is not a multiple of 4 (never passed by
// the generator) writes the first words of one more block, which counts as
// used.
void refill_philox(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *s = rng->state;
    if (count == 0) return;
    // Round r uses key + r * W; computed once per refill.
    uint64_t keys[philox_rounds][2];
    uint64_t k0 = s[4], k1 = s[5];
    for (int r = 0; r < philox_rounds; r++) {
        keys[r][0] = k0;
        keys[r][1] = k1;
        k0 += philox_w0;
        k1 += philox_w1;
    }
    uint64_t c0 = s[0];
    const uint64_t c1 = s[1], c2 = s[2], c3 = s[3];
    size_t i = 0;
    for (; i + 4 <= count; i += 4, c0++) {
        uint64_t x[4] = {c0, c1, c2, c3};
        philox_block(x, keys);
        out[i] = x[0];
        out[i + 1] = x[1];
        out[i + 2] = x[2];
        out[i + 3] = x[3];
    }
    if (i < count) {
        uint64_t x[4] = {c0, c1, c2, c3};
        philox_block(x, keys);
        for (size_t j = 0; i + j < count; j++) out[i + j] = x[j];
        c0++;
    }
    s[0] = c0;
}

// Four words per block: a refill of the buffer is buffer_words / 4 blocks,
// counted in c0 modulo 2^64.
void philox_skip_refills(uint64_t *s, const uint64_t m[2]) {
    static_assert(buffer_words % 4 == 0, "a refill is whole blocks");
    s[0] += m[0] * static_cast<uint64_t>(buffer_words / 4);
}

}  // namespace tessary_impl
