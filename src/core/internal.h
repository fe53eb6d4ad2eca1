// Internal contract between the generator core, the engines and the samplers.
// Samplers take words only through the accessors here; engines only see the
// state words through their refill function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessary.h"

constexpr int buffer_words = TESSARY_BUFFER_WORDS;  // 144 = 18 groups of 8 lanes
constexpr int engine_count = 14;

// The jumps an engine supports: 2^p steps for each p of exponents, with
// the table of table_words words that belongs to it (tables holds them one
// after another); or, with exponents null, for every p in 0..count-1,
// computed without a table.
struct jump_rule {
    int count;
    const int *exponents;
    const uint64_t *tables;
    int table_words;
    void (*jump)(uint64_t *state, int p, const uint64_t *table);
    const char *unsupported;  // the message for any other exponent
};

// Everything the core knows of an engine is in its row; the rules behind
// the pointers live in the engine's own file (engines/*.cpp). A state comes
// in two forms: "given", as set_state takes it and seeding fills it
// (state_words words; lane 0 of the eight-lane engines), and "stored", the
// whole state area as a generator holds it (every lane).
struct engine_row {
    const char *name;
    const char *description;
    int32_t engine_id;
    int32_t state_words;    // words that seeding fills and set_state expects
    int32_t entropy_bytes;  // bytes of them randomizing draws; the rest start at 0
    tessary_refill_fn refill;
    // nullptr when the engine can run from s, else why not, in the words of
    // tessary_set_state; a null rule: every state is usable. An engine
    // refuses a state on which its stream is constant or repeats within a
    // few words (bounded draws would reject such words for ever) and one its
    // recurrence is not defined for; every state seeding leaves is usable,
    // so the images the library writes stay loadable.
    const char *(*fault)(const uint64_t *s, bool stored);
    // The seeding fix-up: makes a refused given state usable with the
    // smallest change. Present exactly when fault is.
    void (*repair)(uint64_t *s);
    // Eight-lane engines: lanes 1-7 from lane 0 (seeding and set_state).
    void (*spread)(uint64_t *state);
    const jump_rule *jumps;  // nullptr: tessary_jump refuses the engine
    // Moves the state on by a 128-bit step count, low word first; nullptr:
    // tessary_advance refuses the engine.
    void (*advance)(uint64_t *state, const uint64_t delta[2]);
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

// The row's rule on s (given or stored form): nullptr when usable.
inline const char *state_fault(const engine_row &row, const uint64_t *s, bool stored) {
    return row.fault ? row.fault(s, stored) : nullptr;
}

// The same by engine code; nullptr for a code not in the table.
const char *state_fault(int32_t engine_id, const uint64_t *s, bool stored);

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

// The engine's seeding fix-up (a refused state repaired), then its lane
// spreading: what every freshly filled given state goes through.
void postfill_fixups(tessary_rng *rng);

// The seed hash: fills out[0..nwords) with 64-bit state words from the seed
// and spawn key. False only when its work areas cannot be allocated.
bool seed_hash(int32_t seed, const uint32_t *key, int key_len, uint64_t *out, int nwords);
