// Internal contract between the generator core, the engines and the samplers.
// Samplers take words only through the accessors here; engines only see the
// state words through their refill function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessary.h"

constexpr int buffer_words = TESSARY_BUFFER_WORDS;  // 144 = 18 groups of 8 lanes
constexpr int engine_count = 14;

struct engine_row {
    const char *name;
    const char *description;
    int32_t engine_id;
    int32_t state_words;  // words that seeding fills and set_state expects
    tessary_refill_fn refill;
};

// The constant engine table, in lookup and listing order.
extern const engine_row engine_table[engine_count];

// Row of an engine code, or nullptr for a code not in the table (0 included).
const engine_row *engine_by_id(int32_t engine_id);

// Engine codes stored in images; they never change.
enum engine_code : int32_t {
    eng_invalid = 0,
    eng_x128p = 1,
    eng_xoropp = 2,
    eng_x256ss = 3,
    eng_x256pp = 4,
    eng_x256ss_simd = 5,
    eng_ranluxpp = 6,
    eng_squares = 7,
    eng_sfc64 = 8,
    eng_pcg64 = 9,
    eng_philox = 10,
    eng_chacha20 = 11,
    eng_cwg128 = 12,
    eng_sfc64_simd = 13,
    eng_x256pp_simd = 14,
};

// ---- States an engine cannot run from (engines/state_rules.cpp) -----------

// nullptr when the engine can run from s, else why not, in the words of
// tessary_set_state. s is the state as set_state takes it and seeding fills
// it (the row's state_words; lane 0 of the eight-lane engines) or, with
// stored, the whole state area as a generator holds it (every lane).
const char *state_fault(int32_t engine_id, const uint64_t *s, bool stored);

// The seeding fix-up: makes a refused state (the set_state form) usable with
// the smallest change (an all-zero state gets word 0 = 1, an even increment
// its low bit); a usable state stays as it is.
void repair_state(int32_t engine_id, uint64_t *s);

// A squares key other than 0 and the multiples of 2^57 (tessary_squares_set_key).
bool squares_key_usable(uint64_t key);

// Every operation that changes the engine state discards buffered output.
inline void discard_buffer(tessary_rng *rng) {
    rng->pos = buffer_words;
    rng->byte_offset = 0;
}

inline void refill_buffer(tessary_rng *rng) {
    rng->refill(rng->buf, buffer_words, rng);
}

// Samplers never call the missing refill function of an invalid generator:
// this is the one check they all share before touching the buffer.
inline bool can_draw(const tessary_rng *rng) { return rng->refill != nullptr; }

// Next whole word; refills when the buffer is exhausted.
inline uint64_t next_word(tessary_rng *rng) {
    if (rng->pos >= buffer_words) {
        rng->pos = 0;
        rng->byte_offset = 0;
        refill_buffer(rng);
    }
    return rng->buf[rng->pos++];
}

// Samplers of whole words first drop a partly used word.
inline void skip_partial_word(tessary_rng *rng) {
    if (rng->byte_offset > 0) {
        rng->byte_offset = 0;
        rng->pos += 1;
    }
}

// A local copy of the buffer position, advanced by slow paths that take extra
// words; written back by the caller when it is done.
struct draw_cursor {
    tessary_rng *rng;
    int pos;
    uint64_t next() {
        if (pos >= buffer_words) {
            rng->refill(rng->buf, buffer_words, rng);
            pos = 0;
        }
        return rng->buf[pos++];
    }
};

// ---- Seeding and entropy -------------------------------------------------

// A cryptographic byte source: fills len bytes, false when it fails.
using entropy_source = bool (*)(void *dst, size_t len);

// The operating system's source (getrandom on Linux).
bool os_entropy(void *dst, size_t len);

// Counter-and-splitmix64 fallback used when the source fails.
void fallback_entropy(void *dst, size_t len);

// Fills the state from the source (or the fallback) and applies the post-fill
// fix-ups. Tests pass a failing source to exercise the fallback.
void randomize_core(tessary_rng *rng, entropy_source source = os_entropy);

// Zero guard, odd increments, lane spreading: repairs a freshly filled state.
void postfill_fixups(tessary_rng *rng);

// Lane spreading of the eight-lane engines (also used by set_state).
void spread_xoshiro_lanes(uint64_t *state);
void spread_sfc64_lanes(uint64_t *state);

// The seed hash: fills out[0..nwords) with 64-bit state words from the seed
// and spawn key. False only when its work areas cannot be allocated.
bool seed_hash(int32_t seed, const uint32_t *key, int key_len, uint64_t *out, int nwords);

// Jump by polynomial: table holds x^(2^e) mod the characteristic polynomial
// as table_words words, least significant bit first; step advances a state
// of state_words words by one transition.
void jump_by_polynomial(uint64_t *state, int state_words, const uint64_t *table,
                        int table_words, void (*step)(uint64_t *));

extern const uint64_t xoshiro256_lane_jump[4];  // 2^253 steps
