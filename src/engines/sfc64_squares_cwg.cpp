// Small multiply- and counter-based engines: sfc64, squares64 (counter
// mode) and the 128-bit Collatz-Weyl generator cwg128.
#include "core/isa.h"
#include "engines/engines.h"

namespace tessary_impl {

// ---- sfc64 -----------------------------------------------------------------
// No state is refused: the counter makes the state period at least 2^64,
// whatever a, b and c are (each lane's, for the eight-lane sfc64).

// The step is sfc64_step (engines.h).
void sfc64_transition(uint64_t *s) {
    uint64_t out;
    sfc64_step(s[0], s[1], s[2], s[3], out);
}

// Two steps per round. An odd count (never passed by the generator) ends
// with one single step, so any split of a run gives the same words.
void refill_sfc64(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *s = rng->state;
    uint64_t a = s[0], b = s[1], c = s[2], ctr = s[3];
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        sfc64_step(a, b, c, ctr, out[i]);
        sfc64_step(a, b, c, ctr, out[i + 1]);
    }
    if (i < count) sfc64_step(a, b, c, ctr, out[i]);
    s[0] = a;
    s[1] = b;
    s[2] = c;
    s[3] = ctr;
}

// ---- squares64 -------------------------------------------------------------

static inline uint64_t swap_halves(uint64_t x) { return (x >> 32) | (x << 32); }

// The word for counter t under key k: four squaring rounds with half swaps,
// the last one folded into the output.
static inline uint64_t squares64(uint64_t t, uint64_t k) {
    const uint64_t y = t * k;
    const uint64_t z = y + k;
    uint64_t x = swap_halves(y * y + y);
    x = swap_halves(x * x + z);
    x = swap_halves(x * x + y);
    const uint64_t u = x * x + z;
    x = swap_halves(u);
    return u ^ ((x * x + y) >> 32);
}

uint64_t squares64_word(uint64_t counter, uint64_t key) { return squares64(counter, key); }

#define TESSARY_KERNELS "engines/squares_kernels.h"
#include "core/isa_each.h"

// The refill runs the copy of the level in force (engines/squares_kernels.h,
// core/isa.h): eight counters per vector with AVX-512, the baseline's scalar
// code below it. Every copy gives the same words.
void refill_squares(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *s = rng->state;
    const auto words = TESSARY_ISA_PICK(squares_words);
    s[0] = words(out, count, s[0], s[1]);
}

// The squares64 words depend on the counter t only through t * key modulo
// 2^64, so a key with z trailing zero bits repeats its words every 2^(64-z)
// counters. A key that is a multiple of 2^57 repeats within 128 words, less
// than one refill of the buffer (key 2^63 alternates two words, and 1268
// bounds of tessary_uint16 then reject for ever); from 256 words on the
// chance that some bound rejects every word is nil. Key 0 makes every word 0.
bool squares_key_usable(uint64_t key) { return (key & ((uint64_t(1) << 57) - 1)) != 0; }

const char *squares_fault(const uint64_t *s, bool) {
    if (s[1] == 0) return "tessary set_state: squares key must be non-zero";
    return squares_key_usable(s[1]) ? nullptr : "tessary set_state: squares key must not be a multiple of 2^57";
}

void squares_repair(uint64_t *s) { s[1] |= 1; }  // an odd key has the full period 2^64

// One counter per word, modulo 2^64.
void squares_skip_refills(uint64_t *s, const uint64_t m[2]) { s[0] += m[0] * static_cast<uint64_t>(buffer_words); }

// ---- cwg128 ----------------------------------------------------------------

// State words: 0-1 Weyl increment s, 2-3 x, 4-5 a, 6-7 Weyl sum.
static inline u128 cwg128_next(u128 &x, u128 &a, u128 &weyl, u128 s) {
    a += x;
    weyl += s;
    x = ((x >> 1) * (a | 1)) ^ weyl;
    return (a >> 96) ^ x;
}

void cwg128_steps(uint64_t *st, uint64_t steps) {
    const u128 s = make_u128(st[0], st[1]);
    u128 x = make_u128(st[2], st[3]), a = make_u128(st[4], st[5]), weyl = make_u128(st[6], st[7]);
    for (uint64_t i = 0; i < steps; i++) cwg128_next(x, a, weyl, s);
    store_u128(st + 2, x);
    store_u128(st + 4, a);
    store_u128(st + 6, weyl);
}

// One step gives two words, low half first. An odd count (never passed by
// the generator) keeps only the low half of the last step.
void refill_cwg128(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t *st = rng->state;
    const u128 s = make_u128(st[0], st[1]);
    u128 x = make_u128(st[2], st[3]), a = make_u128(st[4], st[5]), weyl = make_u128(st[6], st[7]);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const u128 r = cwg128_next(x, a, weyl, s);
        out[i] = static_cast<uint64_t>(r);
        out[i + 1] = static_cast<uint64_t>(r >> 64);
    }
    if (i < count) out[i] = static_cast<uint64_t>(cwg128_next(x, a, weyl, s));
    store_u128(st + 2, x);
    store_u128(st + 4, a);
    store_u128(st + 6, weyl);
}

// With an odd Weyl increment the Weyl sum runs through all 2^128 values; an
// even one is refused, and seeding sets its low bit.
const char *cwg128_fault(const uint64_t *s, bool) {
    return (s[0] & 1) == 0 ? "tessary set_state: cwg128 increment must be odd" : nullptr;
}

void cwg128_repair(uint64_t *s) { s[0] |= 1; }

}  // namespace tessary_impl
