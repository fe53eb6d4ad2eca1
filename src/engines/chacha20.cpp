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

}  // namespace tessary_impl
