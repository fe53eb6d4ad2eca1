// Internal contract between the generator core, the engines and the samplers.
// Samplers take words only through the word cursor here; engines only see
// the state words through their refill function and their rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "tessary.h"

namespace tessary_impl {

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
    // The name under which tessary_jump's refusal of the other engines lists
    // this one (a family of engines shares one); nullptr: the engine's name.
    const char *listed_as;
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
    // Moves the state on as m refills of the whole buffer would (m * 144
    // words; m a 128-bit count below 2^121, low word first), without
    // computing their words; nullptr: tessary_advance_words refuses the
    // engine (one whose steps cannot be composed: sfc64, sfc64simd, cwg128).
    void (*skip_refills)(uint64_t *state, const uint64_t m[2]);
};

// The constant engine table, in lookup and listing order; its rows are
// counted by engine_count (core/rng.cpp checks that they agree).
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

// ---- Argument checks ---------------------------------------------------------

// The one argument check of the exported functions that draw, made before
// anything is drawn or written: with ok it clears the message and gives
// true, without it stores msg and gives false. A null generator gives false
// and has no message. Checks with messages of their own follow one another.
inline bool check_args(bool ok, const char *msg, tessary_rng *rng) {
    if (!rng) return false;
    rng->msg = ok ? nullptr : msg;
    return ok;
}

// The check every sampler starts with: an output array, a generator that
// can draw, and the sampler's own conditions on its parameters (ok).
inline bool sampler_entry(const void *out, bool ok, const char *msg, tessary_rng *rng) {
    return rng && check_args(out && ok && can_draw(rng), msg, rng);
}

// ---- The word cursor -----------------------------------------------------------
//
// Every sampler takes engine output through this cursor. The buffer reads as
// 1152 bytes, least significant byte of each word first, whatever the host's
// byte order; the cursor c = 8 * pos + byte_offset is the next unread byte.
// A sampler takes units of 1, 2, 4 or 8 bytes, and a unit always starts at a
// multiple of its width, so it never straddles two words. A call aligns the
// cursor once to its unit (samplers of whole words so drop a partly used
// word), refills only when a unit is needed and the buffer is exhausted, and
// stores the cursor back when it ends. A cursor is a local copy, which hot
// loops keep in registers.

#if !defined(__BYTE_ORDER__) || (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__ && \
                                 __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__)
#error "byte order of the target is unknown"
#endif
constexpr bool little_endian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr uint32_t buffer_bytes = 8u * buffer_words;  // 1152

struct word_cursor {
    tessary_rng *rng;
    uint32_t c;  // 0..1152; 1152 means the buffer is exhausted

    explicit word_cursor(tessary_rng *r)
        : rng(r), c(8u * static_cast<uint32_t>(r->pos) + static_cast<uint32_t>(r->byte_offset)) {
        if (c > buffer_bytes) c = buffer_bytes;
    }

    // Writes the cursor back as buffer position and byte offset.
    void store() const {
        rng->pos = static_cast<int32_t>(c >> 3);
        rng->byte_offset = static_cast<int32_t>(c & 7);
    }

    // Rounds the cursor up to a multiple of the unit width. Offsets past the
    // last unit of a word move to the next word; 1152 stays 1152.
    template <class U>
    void align() {
        c = (c + (sizeof(U) - 1)) & ~static_cast<uint32_t>(sizeof(U) - 1);
    }

    void refill_if_empty() {
        if (c >= buffer_bytes) {
            refill_buffer(rng);
            c = 0;
        }
    }

    // Units left in the current buffer (the cursor is aligned to U).
    template <class U>
    uint32_t units_left() const {
        return (buffer_bytes - c) / static_cast<uint32_t>(sizeof(U));
    }

    // The buffer's bytes from byte `at` on, in memory order (the byte view
    // on little-endian targets).
    const unsigned char *bytes(uint32_t at) const { return reinterpret_cast<const unsigned char *>(rng->buf) + at; }

    // The little-endian value of the unit that starts at byte `at`.
    template <class U>
    U unit_at(uint32_t at) const {
        if constexpr (little_endian) {
            U x;
            std::memcpy(&x, bytes(at), sizeof(U));
            return x;
        } else {
            return static_cast<U>(rng->buf[at >> 3] >> (8 * (at & 7)));
        }
    }

    template <class U>
    U take() {
        refill_if_empty();
        U x = unit_at<U>(c);
        c += sizeof(U);
        return x;
    }

    // The next whole word (the cursor is aligned to words).
    uint64_t word() {
        refill_if_empty();
        const uint64_t w = rng->buf[c >> 3];
        c += 8;
        return w;
    }

    // The next run of whole words inside the buffer (the cursor is aligned to
    // words), refilling an exhausted buffer first: its first word, with n
    // cut down to its length (n >= 1 asks for at most n).
    const uint64_t *run(size_t &n) {
        refill_if_empty();
        const size_t left = (buffer_bytes - c) / 8;
        if (n > left) n = left;
        const uint64_t *w = rng->buf + (c >> 3);
        c += static_cast<uint32_t>(8 * n);
        return w;
    }

    // Full-range bytes: the next n bytes of the byte view into dst, whole
    // runs of the buffer at a time.
    void copy(void *dst, size_t n) {
        unsigned char *out = static_cast<unsigned char *>(dst);
        while (n > 0) {
            refill_if_empty();
            size_t run_bytes = buffer_bytes - c;
            if (run_bytes > n) run_bytes = n;
            if constexpr (little_endian) {
                std::memcpy(out, bytes(c), run_bytes);
            } else {
                for (size_t i = 0; i < run_bytes; i++) out[i] = unit_at<uint8_t>(c + static_cast<uint32_t>(i));
            }
            out += run_bytes;
            n -= run_bytes;
            c += static_cast<uint32_t>(run_bytes);
        }
    }

    // The run copy of whole words (the cursor is aligned to words): the next
    // n words into the 8-byte slots of dst as words of the host's byte order,
    // for a sampler that converts them in place. A refill whose 144 words all
    // belong to the run is written straight into dst, into a word array
    // started there (the slots' earlier objects end, whatever their type); when
    // the last refill went there, its words are copied into the buffer at the
    // end, so buffer, cursor and engine state are exactly as if every word had
    // passed through the buffer. The cursor ends just after the last word
    // copied (1152 when the run ends with a buffer: the next word then comes
    // from a refill).
    void copy_words(void *dst, size_t n) {
        unsigned char *out = static_cast<unsigned char *>(dst);
        bool direct = false;
        for (size_t done = 0; done < n;) {
            if (c >= buffer_bytes && n - done >= static_cast<size_t>(buffer_words)) {
                rng->refill(::new (static_cast<void *>(out + 8 * done)) uint64_t[buffer_words], buffer_words, rng);
                done += buffer_words;
                direct = true;
                continue;
            }
            size_t k = n - done;
            const uint64_t *w = run(k);
            std::memcpy(out + 8 * done, w, 8 * k);
            done += k;
            direct = false;
        }
        if (direct) std::memcpy(rng->buf, out + 8 * (n - buffer_words), 8 * static_cast<size_t>(buffer_words));
    }
};

// For tests and tools: what a sampler of whole words does before it starts,
// and one word taken the way it takes them.
inline void skip_partial_word(tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    cur.store();
}

inline uint64_t next_word(tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    const uint64_t w = cur.word();
    cur.store();
    return w;
}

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

}  // namespace tessary_impl
