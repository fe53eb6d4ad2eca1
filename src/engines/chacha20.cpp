// ChaCha20 block function (20 rounds, 256-bit key, 96-bit nonce, 32-bit
// block counter) as a keystream generator, four blocks at a time in vector
// lanes where a refill allows, one block at a time for the rest. The twelve 32-bit state words
// (key 0-7, nonce 8-10, counter 11) lie in the first six state words, low
// half first; each block's 64 keystream bytes become eight words read
// little-endian. The refill is built per instruction-set level
// (engines/chacha20_kernels.h, core/isa.h).
#include "core/isa.h"
#include "engines/engines.h"

namespace tessary_impl {

#define TESSARY_KERNELS "engines/chacha20_kernels.h"
#include "core/isa_each.h"

void refill_chacha20(uint64_t *out, size_t count, tessary_rng *rng) { TESSARY_ISA_PICK(chacha20_blocks)(out, count, rng); }

// Eight words per block: a refill of the buffer is buffer_words / 8 blocks,
// counted in the 32-bit block counter (the high half of state word 5)
// modulo 2^32.
void chacha20_skip_refills(uint64_t *s, const uint64_t m[2]) {
    static_assert(buffer_words % 8 == 0, "a refill is whole blocks");
    const uint32_t blocks = static_cast<uint32_t>(m[0]) * static_cast<uint32_t>(buffer_words / 8);
    const uint32_t counter = static_cast<uint32_t>(s[5] >> 32) + blocks;
    s[5] = (s[5] & 0xffffffffULL) | static_cast<uint64_t>(counter) << 32;
}

}  // namespace tessary_impl
