// The chacha20 refill, compiled once per instruction-set level
// (core/isa_each.h; included by chacha20.cpp only). No include guard: each
// inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

// The rounds written once for any word type W: uint32_t for one block, or
// a vector of 32-bit lanes for blocks side by side (each lane does exactly
// the scalar operations).
template <class W>
inline W rotl32(W x, int k) {
    return (x << k) | (x >> (32 - k));
}

template <class W>
inline void quarter(W &a, W &b, W &c, W &d) {
    a += b; d ^= a; d = rotl32(d, 16);
    c += d; b ^= c; b = rotl32(b, 12);
    a += b; d ^= a; d = rotl32(d, 8);
    c += d; b ^= c; b = rotl32(b, 7);
}

// The twenty rounds (ten column and diagonal pairs) on a block's sixteen words.
template <class W>
inline void chacha_rounds(W x[16]) {
    for (int r = 0; r < 10; r++) {
        quarter(x[0], x[4], x[8], x[12]);
        quarter(x[1], x[5], x[9], x[13]);
        quarter(x[2], x[6], x[10], x[14]);
        quarter(x[3], x[7], x[11], x[15]);
        quarter(x[0], x[5], x[10], x[15]);
        quarter(x[1], x[6], x[11], x[12]);
        quarter(x[2], x[7], x[8], x[13]);
        quarter(x[3], x[4], x[9], x[14]);
    }
}

// One block of sixteen 32-bit words into w.
inline void chacha_block(const uint32_t in[16], uint32_t w[16]) {
    for (int i = 0; i < 16; i++) w[i] = in[i];
    chacha_rounds(w);
    for (int i = 0; i < 16; i++) w[i] += in[i];
}

// Four consecutive blocks side by side, one per vector lane (SSE2 at the
// x86-64 baseline): lane L has block counter in[12] + L. Writes the four
// blocks' 32 words to out in block order.
typedef uint32_t v4 __attribute__((vector_size(16)));

inline void chacha_block4(const uint32_t in[16], uint64_t *out) {
    v4 x[16], start[16];
    for (int i = 0; i < 16; i++) start[i] = v4{in[i], in[i], in[i], in[i]};
    start[12] += v4{0, 1, 2, 3};  // wraps modulo 2^32 lane by lane
    for (int i = 0; i < 16; i++) x[i] = start[i];
    chacha_rounds(x);
    // Word j of block L is lo | hi << 32 from lane L of the sums of rows 2j
    // and 2j + 1, built as values so that the byte order never matters.
    for (int j = 0; j < 8; j++) {
        const v4 lo = x[2 * j] + start[2 * j], hi = x[2 * j + 1] + start[2 * j + 1];
        for (int lane = 0; lane < 4; lane++)
            out[8 * lane + j] = static_cast<uint64_t>(lo[lane]) | static_cast<uint64_t>(hi[lane]) << 32;
    }
}

// Eight words per block. A count that is not a multiple of 8 (never passed
// by the generator) writes the first words of one more block, which counts
// as used. The counter wraps at 2^32 and never touches the nonce.
void chacha20_blocks(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *s = rng->state;
    if (count == 0) return;
    uint32_t in[16] = {0x61707865u, 0x3320646eu, 0x79622d32u, 0x6b206574u};  // "expand 32-byte k"
    for (int k = 0; k < 4; k++) {
        in[4 + 2 * k] = static_cast<uint32_t>(s[k]);
        in[5 + 2 * k] = static_cast<uint32_t>(s[k] >> 32);
    }
    in[12] = static_cast<uint32_t>(s[5] >> 32);  // block counter, 32-bit word 11
    in[13] = static_cast<uint32_t>(s[4]);        // nonce, 32-bit words 8-10
    in[14] = static_cast<uint32_t>(s[4] >> 32);
    in[15] = static_cast<uint32_t>(s[5]);
    uint32_t w[16];
    size_t i = 0;
    for (; i + 32 <= count; i += 32, in[12] += 4) chacha_block4(in, out + i);
    for (; i + 8 <= count; i += 8, in[12]++) {
        chacha_block(in, w);
        for (int j = 0; j < 8; j++)
            out[i + j] = static_cast<uint64_t>(w[2 * j]) | static_cast<uint64_t>(w[2 * j + 1]) << 32;
    }
    if (i < count) {
        chacha_block(in, w);
        for (size_t j = 0; i + j < count; j++)
            out[i + j] = static_cast<uint64_t>(w[2 * j]) | static_cast<uint64_t>(w[2 * j + 1]) << 32;
        in[12]++;
    }
    s[5] = (s[5] & 0xffffffffULL) | static_cast<uint64_t>(in[12]) << 32;
}

}  // namespace TESSARY_ISA_NS
}  // namespace
