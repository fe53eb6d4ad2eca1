// Seeding from a seed and spawn key, randomizing from OS entropy, and the
// post-fill fix-ups both end in.
#include <cstdlib>
#include <cstring>

#include "core/internal.h"
#include "engines/engines.h"

// x^(2^253) modulo the characteristic polynomial of xoshiro256: the lane
// table jumps 2^253 steps, so eight lanes split the period 2^256 - 1 evenly.
const uint64_t xoshiro256_lane_jump[4] = {0xdfca68648b28c5afULL, 0xb56437fb2b753802ULL,
                                          0xebb82aacdf6ca80dULL, 0xa170e108788db093ULL};

static const char msg_seed_invalid_rng[] = "tessary seed: invalid rng";
static const char msg_seed_bad_key[] = "tessary seed: invalid spawn_key arguments";
static const char msg_seed_alloc[] = "tessary seed: allocation failed";
static const char msg_randomize_invalid_rng[] = "tessary randomize: invalid rng";

void jump_by_polynomial(uint64_t *state, int state_words, const uint64_t *table,
                        int table_words, void (*step)(uint64_t *)) {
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

void spread_xoshiro_lanes(uint64_t *state) {
    state[24] = state[3];
    state[16] = state[2];
    state[8] = state[1];
    for (int k = 0; k < 7; k++) {
        uint64_t lane[4] = {state[k], state[8 + k], state[16 + k], state[24 + k]};
        jump_by_polynomial(lane, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) state[8 * r + k + 1] = lane[r];
    }
}

// All lanes share a, b and c; their counters start 2^61 apart.
void spread_sfc64_lanes(uint64_t *state) {
    const uint64_t a = state[0], b = state[1], c = state[2], counter = state[3];
    for (int i = 0; i < 8; i++) {
        state[i] = a;
        state[8 + i] = b;
        state[16 + i] = c;
        state[24 + i] = counter + (static_cast<uint64_t>(i) << 61);
    }
}

void postfill_fixups(tessary_rng *rng) {
    if (!engine_by_id(rng->engine_id)) return;
    uint64_t *s = rng->state;
    // Zero guard, odd increments, squares key: the engine's rules on states.
    repair_state(rng->engine_id, s);
    switch (rng->engine_id) {
    case eng_x256pp_simd: case eng_x256ss_simd: spread_xoshiro_lanes(s); break;
    case eng_sfc64_simd: spread_sfc64_lanes(s); break;
    default: break;
    }
}

static uint64_t load_le64(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

void randomize_core(tessary_rng *rng, entropy_source source) {
    if (rng->engine_id == eng_chacha20) {
        // Key and nonce from the source; the block counter starts at 0.
        unsigned char bytes[48] = {0};
        if (!source(bytes, 44)) fallback_entropy(bytes, 44);
        for (int k = 0; k < 6; k++) rng->state[k] = load_le64(bytes + 8 * k);
        return;
    }
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) return;
    const size_t len = 8 * static_cast<size_t>(row->state_words);
    unsigned char bytes[8 * TESSARY_STATE_WORDS];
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
    entropy[2] = static_cast<uint32_t>(key_len) + 1u;
    entropy[3] = 0x1033c4d6u;
    for (int i = 0; i < key_len; i++) entropy[4 + i] = key[i];

    uint32_t h = 0x43b0d7e5u;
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
    for (size_t k = 0; k < n_out; k++) {
        uint32_t v = pool[k % 4] ^ g;
        g *= 0x58f38dedu;
        v *= g;
        hashed[k] = v ^ (v >> 16);
    }
    for (int j = 0; j < nwords; j++)
        out[j] = static_cast<uint64_t>(hashed[2 * j]) | static_cast<uint64_t>(hashed[2 * j + 1]) << 32;
    std::free(entropy);
    std::free(hashed);
    return true;
}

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
