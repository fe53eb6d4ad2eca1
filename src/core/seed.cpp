// Seeding from a seed and spawn key, randomizing from OS entropy, and the
// post-fill fix-ups both end in.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"

namespace tessary_impl {

// Fills a generator's state words, either by hashing a seed and spawn key or from an entropy
// source. Both paths write the raw words first and then run postfill_fixups, which makes them
// valid for the engine. The two public entry points also discard the buffer afterwards, so output
// made from the old state is not handed out. Failures return false and, when there is a generator,
// leave a message in it.
static const char msg_seed_invalid_rng[] = "tessary seed: invalid rng";
static const char msg_seed_bad_key[] = "tessary seed: invalid spawn_key arguments";
static const char msg_seed_alloc[] = "tessary seed: allocation failed";
static const char msg_randomize_invalid_rng[] = "tessary randomize: invalid rng";

void postfill_fixups(tessary_rng *rng) {
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) return;
    // Repair must come before spread, so that the lanes are derived from a state the engine
    // accepts.
    if (state_fault(*row, rng->state, false)) row->repair(rng->state);
    if (row->spread) row->spread(rng->state);
}

static uint64_t load_le64(const unsigned char *p) {
    uint64_t v = 0;
    // Walking down from p[7] leaves p[0] in the lowest byte, so the word is the same on hosts of
    // either byte order.
    for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

void randomize_core(tessary_rng *rng, entropy_source source) {
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) return;
    const size_t len = static_cast<size_t>(row->entropy_bytes);
    // The zero fill matters when an engine draws fewer bytes than its state holds: chacha20 draws
    // 44 for 6 words (48 bytes), so the upper half of its last word stays 0.
    unsigned char bytes[8 * TESSARY_STATE_WORDS] = {0};
    if (!source(bytes, len)) fallback_entropy(bytes, len);
    for (int k = 0; k < row->state_words; k++) rng->state[k] = load_le64(bytes + 8 * k);
    postfill_fixups(rng);
}

// NumPy's SeedSequence mixing with a pool of four 32-bit words.
bool seed_hash(int32_t seed, const uint32_t *key, int key_len, uint64_t *out, int nwords) {
    const size_t n_entropy = static_cast<size_t>(key_len) + 4;
    const size_t n_out = 2 * static_cast<size_t>(nwords);
    uint32_t *entropy = static_cast<uint32_t *>(std::malloc(n_entropy * sizeof(uint32_t)));
    uint32_t *hashed = static_cast<uint32_t *>(std::malloc(n_out * sizeof(uint32_t)));
    if (!entropy || !hashed) {
        std::free(entropy);
        std::free(hashed);
        return false;
    }
    entropy[0] = 0x12b9b0a1u;
    entropy[1] = static_cast<uint32_t>(seed);
    // The key length is hashed too, so an empty key (1 here) and the key {0} (2 here) give
    // different input.
    entropy[2] = static_cast<uint32_t>(key_len) + 1u;
    entropy[3] = 0x1033c4d6u;
    for (int i = 0; i < key_len; i++) entropy[4 + i] = key[i];

    uint32_t h = 0x43b0d7e5u;
    // Each call advances h, so equal inputs hash differently by position, and reordering the calls
    // would change every seeded stream.
    auto hashmix = [&h](uint32_t v) {
        v ^= h;
        h *= 0x931e8875u;
        v *= h;
        v ^= v >> 16;
        return v;
    };
    auto mix = [](uint32_t x, uint32_t y) {
        uint32_t r = x * 0xca01f9ddu - y * 0x4973f715u;
        return r ^ (r >> 16);
    };
    uint32_t pool[4];
    for (int i = 0; i < 4; i++) pool[i] = hashmix(entropy[i]);
    for (int src = 0; src < 4; src++)
        for (int dst = 0; dst < 4; dst++)
            if (dst != src) pool[dst] = mix(pool[dst], hashmix(pool[src]));
    for (size_t i = 4; i < n_entropy; i++)
        for (int dst = 0; dst < 4; dst++) pool[dst] = mix(pool[dst], hashmix(entropy[i]));

    uint32_t g = 0x8b51f9ddu;
    // Outputs k and k + 4 read the same pool word; the changing g keeps them apart.
    for (size_t k = 0; k < n_out; k++) {
        uint32_t v = pool[k % 4] ^ g;
        g *= 0x58f38dedu;
        v *= g;
        hashed[k] = v ^ (v >> 16);
    }
    // Low half first: hashed values 1 and 2 give 0x0000000200000001.
    for (int j = 0; j < nwords; j++)
        out[j] = static_cast<uint64_t>(hashed[2 * j]) | static_cast<uint64_t>(hashed[2 * j + 1]) << 32;
    std::free(entropy);
    std::free(hashed);
    return true;
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_seed(int32_t seed, const uint32_t *spawn_key, int spawn_key_len, tessary_rng *rng) {
    if (!rng) return false;
    if (rng->engine_id == 0) {
        rng->msg = msg_seed_invalid_rng;
        return false;
    }
    if (spawn_key_len < 0 || (spawn_key_len > 0 && !spawn_key)) {
        rng->msg = msg_seed_bad_key;
        return false;
    }
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_seed_invalid_rng;
        return false;
    }
    const int n = row->state_words < 1 ? 1 : row->state_words;
    // Hashing into a local array leaves the generator's state untouched if allocation fails.
    uint64_t words[TESSARY_STATE_WORDS];
    if (!seed_hash(seed, spawn_key, spawn_key_len, words, n)) {
        rng->msg = msg_seed_alloc;
        return false;
    }
    std::memcpy(rng->state, words, sizeof(uint64_t) * n);
    postfill_fixups(rng);
    discard_buffer(rng);
    rng->msg = nullptr;
    return true;
}

bool tessary_randomize(tessary_rng *rng) {
    if (!rng) return false;
    if (rng->engine_id == 0 || !engine_by_id(rng->engine_id)) {
        rng->msg = msg_randomize_invalid_rng;
        return false;
    }
    randomize_core(rng);
    discard_buffer(rng);
    rng->msg = nullptr;
    return true;
}

}  // extern "C"
