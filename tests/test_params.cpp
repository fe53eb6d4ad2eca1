// Engine parameter setters, explicit state loading and the mode switches.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

// A seeded generator that has drawn a few words, so that a discarded or a
// kept buffer is visible.
static rng_ptr drawn(const char *engine) {
    // An EXPECT in a helper that returns a value records a failure and carries on; the ASSERT
    // forms need a void function.
    rng_ptr g(tessary_create(engine));
    EXPECT_TRUE(tessary_seed(11, nullptr, 0, g.get()));
    // The first draw fills the buffer and the rest move pos into it, so a later pos of 144 can
    // only come from a call that threw the buffer away.
    for (int i = 0; i < 5; i++) next_word(g.get());
    // Set by hand after the draws: the word at pos now counts as partly used, so a reset of
    // byte_offset to 0 shows up too.
    g->byte_offset = 2;
    return g;
}

// Everything but the message: what a refused call must leave alone.
static bool same_generator(const tessary_rng *a, const tessary_rng *b) {
    // The whole state array is compared, also the words past the engine's own. That works for a
    // generator and its duplicate, not for two that were built separately.
    return std::memcmp(a->state, b->state, sizeof a->state) == 0 && a->engine_id == b->engine_id &&
           a->pos == b->pos && a->byte_offset == b->byte_offset && a->refill == b->refill &&
           a->full_mantissa == b->full_mantissa && a->bitexact == b->bitexact &&
           std::memcmp(a->buf, b->buf, sizeof a->buf) == 0;
}

// Expects call to fail with msg and to change nothing but the message.
static void expect_refused(tessary_rng *g, const std::function<bool(tessary_rng *)> &call, const char *msg) {
    // The copy must be taken before the call, since g itself is the generator the call might
    // change.
    rng_ptr before(tessary_duplicate(g));
    EXPECT_FALSE(call(g));
    // ASSERT ends this helper alone; the calling test goes on with its next row.
    ASSERT_NE(tessary_last_error(g), nullptr);
    EXPECT_STREQ(tessary_last_error(g), msg);
    EXPECT_TRUE(same_generator(g, before.get()));
}

// One row per setter. The lambdas capture nothing and read the file-level arrays below, so a row
// can be copied and called at any time.
struct setter_case {
    const char *engine;     // the setter's engine
    const char *wrong;      // its wrong-engine text
    const char *null_msg;   // its text for a null value pointer, or nullptr (by value)
    std::function<bool(tessary_rng *)> set;       // a valid value
    // Left empty for squares, whose key is passed by value. Calling an empty std::function throws,
    // so the test checks it first.
    std::function<bool(tessary_rng *)> set_null;  // a null value pointer
};

// Serves as increment and as key. The low word comes first and must be odd for pcg64 and cwg128; 3
// is, so these setters accept it.
static const uint64_t two[2] = {3, 5};
static const uint32_t three32[3] = {7, 8, 9};
static const uint64_t three[3] = {7, 8, 9};

static std::vector<setter_case> setters() {
    // The engine column is the name given to tessary_create, which can differ from the one in the
    // message: "squares" is created, "squares64" is reported.
    return {
        {"pcg64", "tessary pcg64_set_inc: engine is not pcg64", "tessary pcg64_set_inc: invalid arguments",
         [](tessary_rng *g) { return tessary_pcg64_set_inc(two, g); },
         [](tessary_rng *g) { return tessary_pcg64_set_inc(nullptr, g); }},
        {"cwg128", "tessary cwg128_set_weyl: engine is not cwg128", "tessary cwg128_set_weyl: invalid arguments",
         [](tessary_rng *g) { return tessary_cwg128_set_weyl(two, g); },
         [](tessary_rng *g) { return tessary_cwg128_set_weyl(nullptr, g); }},
        {"chacha20", "tessary chacha_set_nonce: engine is not chacha20",
         "tessary chacha_set_nonce: invalid arguments",
         [](tessary_rng *g) { return tessary_chacha_set_nonce(three32, g); },
         [](tessary_rng *g) { return tessary_chacha_set_nonce(nullptr, g); }},
        {"philox", "tessary philox_set_key: engine is not philox", "tessary philox_set_key: invalid arguments",
         [](tessary_rng *g) { return tessary_philox_set_key(two, g); },
         [](tessary_rng *g) { return tessary_philox_set_key(nullptr, g); }},
        {"squares", "tessary squares_set_key: engine is not squares64", nullptr,
         [](tessary_rng *g) { return tessary_squares_set_key(42, g); }, nullptr},
        {"sfc64", "tessary sfc64_set_abc: engine is not sfc64", "tessary sfc64_set_abc: invalid arguments",
         [](tessary_rng *g) { return tessary_sfc64_set_abc(three, g); },
         [](tessary_rng *g) { return tessary_sfc64_set_abc(nullptr, g); }},
    };
}

TEST(Setters, FailureTableAndCommonFrame) {
    // An unknown name still gives an object that can be duplicated and can hold a message. One is
    // enough for all rows, because a refused call changes nothing else in it.
    rng_ptr invalid(tessary_create("no such engine"));
    for (const auto &c : setters()) {
        SCOPED_TRACE(c.engine);
        // Without a generator there is nowhere to leave a message, so the return value is the
        // whole report.
        EXPECT_FALSE(c.set(nullptr));
        // Wrong engine (another engine, and an invalid generator).
        rng_ptr other = drawn(std::strcmp(c.engine, "sfc64") ? "sfc64" : "pcg64");
        // other is an sfc64 generator, except in the sfc64 row, where it is pcg64; strcmp gives
        // non-zero for different names.
        expect_refused(other.get(), c.set, c.wrong);
        expect_refused(invalid.get(), c.set, c.wrong);
        // Null value pointer: refused before the engine is looked at.
        rng_ptr own = drawn(c.engine);
        if (c.set_null) {
            expect_refused(own.get(), c.set_null, c.null_msg);
            expect_refused(other.get(), c.set_null, c.null_msg);
        }
        // Success: buffer discarded, message cleared.
        EXPECT_TRUE(c.set(own.get()));
        // Where the row has a null case, the refusal just above left its message on own, so
        // nullptr here shows that success clears it. The squares row has no such earlier refusal.
        EXPECT_EQ(tessary_last_error(own.get()), nullptr);
        // pos 144 means that no buffered word is left: the next draw refills from the new state
        // instead of serving words of the old one.
        EXPECT_EQ(own->pos, 144);
        EXPECT_EQ(own->byte_offset, 0);
    }
}

TEST(Setters, OddIncrementsRequired) {
    rng_ptr pcg = drawn("pcg64");
    // even is {2, 9}: its high word is odd and its low word is not, so a check that looked at the
    // wrong word would let it pass.
    const uint64_t one[2] = {1, 0}, even[2] = {2, 9};
    ASSERT_TRUE(tessary_pcg64_set_inc(one, pcg.get()));
    EXPECT_EQ(pcg->state[2], 1u);
    EXPECT_EQ(pcg->state[3], 0u);
    // The accepted call emptied the buffer. This draw fills it again, so that a refused call which
    // discarded it would be noticed.
    next_word(pcg.get());
    expect_refused(pcg.get(), [&](tessary_rng *g) { return tessary_pcg64_set_inc(even, g); },
                   "tessary pcg64_set_inc: increment must be odd");
    rng_ptr cwg = drawn("cwg128");
    expect_refused(cwg.get(), [&](tessary_rng *g) { return tessary_cwg128_set_weyl(even, g); },
                   "tessary cwg128_set_weyl: Weyl increment must be odd");
}

TEST(Setters, CwgWeylRuns96StepsFromTheCurrentState) {
    rng_ptr g = drawn("cwg128");
    const uint64_t s[2] = {0x9e3779b97f4a7c15ULL, 0xf39cc0605cedc835ULL};
    // Reference: the same state with the new increment, 96 steps of the refill.
    rng_ptr ref(tessary_duplicate(g.get()));
    // Words 0 and 1 of a cwg128 state are the increment, low word first. The rest of ref stays as
    // duplicated from g.
    ref->state[0] = s[0];
    ref->state[1] = s[1];
    // Each step gives one 128-bit output, two words, so 96 steps fill 192 words.
    std::vector<uint64_t> sink(192);
    ref->refill(sink.data(), sink.size(), ref.get());
    // Words 6 and 7 are the Weyl sequence; they must be read before the setter advances them.
    const u128 weyl_before = make_u128(g->state[6], g->state[7]);
    ASSERT_TRUE(tessary_cwg128_set_weyl(s, g.get()));
    EXPECT_EQ(0, std::memcmp(g->state, ref->state, sizeof g->state));
    // Counts the steps without relying on refill: each adds the increment once, modulo 2^128, so
    // 96 steps add 96 times s.
    EXPECT_TRUE(make_u128(g->state[6], g->state[7]) == weyl_before + 96 * make_u128(s[0], s[1]));
}

TEST(Setters, Sfc64AbcRuns18StepsAndKeepsTheCounter) {
    rng_ptr g = drawn("sfc64");
    const uint64_t abc[3] = {1, 2, 3};
    // The reference starts from the new a, b, c and the counter g has now, so it must be built
    // before the setter runs.
    rng_ptr ref(rng_with_state("sfc64", {1, 2, 3, g->state[3]}));
    // sfc64 gives one word per step, hence 18 words for 18 steps.
    std::vector<uint64_t> sink(18);
    ref->refill(sink.data(), sink.size(), ref.get());
    const uint64_t counter = g->state[3];
    ASSERT_TRUE(tessary_sfc64_set_abc(abc, g.get()));
    EXPECT_EQ(g->state[3], counter + 18);
    // Only the four words of an sfc64 state are compared, as ref was built separately and not
    // duplicated from g.
    EXPECT_EQ(0, std::memcmp(g->state, ref->state, 4 * sizeof(uint64_t)));
}

TEST(Setters, KeysAndNonceLeaveCountersAlone) {
    rng_ptr ch = drawn("chacha20");
    const uint64_t key_words[4] = {ch->state[0], ch->state[1], ch->state[2], ch->state[3]};
    // The upper half of word 5 is the block counter; the lower half is the last nonce word, which
    // the setter replaces.
    const uint32_t counter = static_cast<uint32_t>(ch->state[5] >> 32);
    const uint32_t nonce[3] = {0x11111111u, 0x22222222u, 0x33333333u};
    ASSERT_TRUE(tessary_chacha_set_nonce(nonce, ch.get()));
    EXPECT_EQ(ch->state[4], 0x2222222211111111ULL);
    // The counter is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The shift binds tighter than the |.
    EXPECT_EQ(ch->state[5], static_cast<uint64_t>(counter) << 32 | 0x33333333u);
    EXPECT_EQ(0, std::memcmp(ch->state, key_words, sizeof key_words));

    rng_ptr ph = drawn("philox");
    // philox keeps its counter in words 0 to 3 and its key in words 4 and 5.
    const std::vector<uint64_t> ctr(ph->state, ph->state + 4);
    const uint64_t key[2] = {0xaaaa, 0xbbbb};
    ASSERT_TRUE(tessary_philox_set_key(key, ph.get()));
    EXPECT_EQ(std::vector<uint64_t>(ph->state, ph->state + 6),
              (std::vector<uint64_t>{ctr[0], ctr[1], ctr[2], ctr[3], 0xaaaa, 0xbbbb}));

    rng_ptr sq = drawn("squares");
    const uint64_t sq_counter = sq->state[0];
    ASSERT_TRUE(tessary_squares_set_key(0x1234, sq.get()));
    EXPECT_EQ(sq->state[0], sq_counter);
    EXPECT_EQ(sq->state[1], 0x1234u);
}

TEST(SetState, FailureTableInOrder) {
    // All words are 2: not zero, yet even, so the rows for cwg128 and pcg64 get as far as the
    // check for an odd increment.
    const uint64_t w[9] = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    const uint64_t zero[9] = {0};
    rng_ptr invalid(tessary_create("bogus"));
    EXPECT_FALSE(tessary_set_state(w, 2, nullptr));
    struct row {
        tessary_rng *g;
        const uint64_t *words;
        int n;
        const char *msg;
    };
    // The rows hold plain pointers, so these owners must outlive the table.
    rng_ptr x128 = drawn("x128+"), cwg = drawn("cwg128"), pcg = drawn("pcg64"), simd = drawn("x256++simd");
    // The rows fix the order of the checks: arguments, then the generator, then the word count,
    // then the words. The last row shows it: zeros with 4 words for x128+, which takes 2, are
    // refused for the count. A lane engine takes one lane's 4 words, not all 32.
    const std::vector<row> rows = {
        {x128.get(), nullptr, 2, "tessary set_state: invalid arguments"},
        {x128.get(), w, -1, "tessary set_state: invalid arguments"},
        {invalid.get(), nullptr, 2, "tessary set_state: invalid arguments"},
        {invalid.get(), w, 2, "tessary set_state: invalid rng"},
        {x128.get(), w, 4, "tessary set_state: wrong nstate for this engine"},
        {x128.get(), w, 0, "tessary set_state: wrong nstate for this engine"},
        {simd.get(), w, 32, "tessary set_state: wrong nstate for this engine"},
        {cwg.get(), w, 8, "tessary set_state: cwg128 increment must be odd"},
        {pcg.get(), w, 4, "tessary set_state: pcg64 increment must be odd"},
        {x128.get(), zero, 4, "tessary set_state: wrong nstate for this engine"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.msg);
        expect_refused(r.g, [&](tessary_rng *g) { return tessary_set_state(r.words, r.n, g); }, r.msg);
    }
    for (const char *name : {"x128+", "xoro++", "x256**", "x256++", "x256**simd", "ranlux++", "x256++simd"}) {
        SCOPED_TRACE(name);
        rng_ptr g = drawn(name);
        const int n = engine_by_id(g->engine_id)->state_words;
        expect_refused(g.get(), [&](tessary_rng *t) { return tessary_set_state(zero, n, t); },
                       "tessary set_state: all-zero state is invalid");
    }
    // Engines without a zero check take zeros as given (squares refuses a zero
    // key, see test_fuzz_regressions.cpp).
    for (const char *name : {"sfc64simd", "sfc64", "philox", "chacha20"}) {
        rng_ptr g = drawn(name);
        EXPECT_TRUE(tessary_set_state(zero, engine_by_id(g->engine_id)->state_words, g.get())) << name;
    }
}

// States whose stream is constant or repeats within a few words: ranlux++ at
// the modulus m = 2^576 - 2^240 + 1 (residue 0: only zeros), squares keys
// that are multiples of 2^57 (words repeat within 128 counters; with key 2^63
// tessary_uint16 below 8960 never finished). State setting and image loading
// refuse them, the key setter refuses the keys, seeding repairs them; their
// neighbours stay accepted.
TEST(SetState, RefusesStatesWhoseStreamCannotServeABoundedDraw) {
    // m in words, low first: 2^576 - 2^240 sets bits 240 to 575. Bit 240 is bit 48 of word 3,
    // which gives top, and words 4 to 8 are all ones. The + 1 makes word 0 equal to 1.
    const uint64_t ones = ~0ULL, top = 0xffff000000000000ULL;
    const char *ranlux_msg = "tessary set_state: ranlux++ state must not be a multiple of the modulus";
    const char *squares_msg = "tessary set_state: squares key must not be a multiple of 2^57";
    struct row {
        const char *engine;
        std::vector<uint64_t> words;
        const char *msg;  // nullptr: accepted
    };
    const std::vector<row> rows = {
        {"ranlux++", {1, 0, 0, top, ones, ones, ones, ones, ones}, ranlux_msg},
        {"ranlux++", {0, 0, 0, 0, 0, 0, 0, 0, 0}, "tessary set_state: all-zero state is invalid"},
        {"ranlux++", {2, 0, 0, top, ones, ones, ones, ones, ones}, nullptr},     // m + 1
        {"ranlux++", {0, 0, 0, top, ones, ones, ones, ones, ones}, nullptr},     // m - 1
        {"ranlux++", {1, 0, 0, top, ones, ones, ones, ones, ones >> 1}, nullptr},
        {"squares", {5, 1ULL << 63}, squares_msg},
        {"squares", {5, 3ULL << 57}, squares_msg},
        {"squares", {5, 0}, "tessary set_state: squares key must be non-zero"},
        {"squares", {5, 1ULL << 56}, nullptr},
        {"squares", {5, (1ULL << 63) | 1}, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.engine) + " word 1 " + std::to_string(r.words[1]));
        const int n = static_cast<int>(r.words.size());
        rng_ptr g = drawn(r.engine);
        // The same state in an image, and seeding's fix-up of it.
        rng_ptr src = drawn(r.engine);
        // Written straight into the state, because tessary_set_state would refuse some of these
        // rows.
        std::memcpy(src->state, r.words.data(), sizeof(uint64_t) * r.words.size());
        unsigned char img[TESSARY_IMAGE_BYTES];
        int len = TESSARY_IMAGE_BYTES;
        ASSERT_TRUE(tessary_serialize(img, &len, src.get()));
        // Must follow the serialization: the image has to keep the words of the row, while src
        // gets the repaired ones.
        postfill_fixups(src.get());
        if (!r.msg) {
            EXPECT_TRUE(tessary_set_state(r.words.data(), n, g.get()));
            EXPECT_TRUE(tessary_deserialize(img, len, g.get()));
            // The fix-up must leave an accepted state as it is, or seeding would change good
            // streams.
            EXPECT_EQ(0, std::memcmp(src->state, r.words.data(), sizeof(uint64_t) * r.words.size()));
            uint16_t x[64];
            // The check is that the call returns at all; a stream that repeats too soon can keep
            // the rejection loop running for ever.
            EXPECT_TRUE(tessary_uint16(x, 64, 8960, g.get()));
            continue;
        }
        expect_refused(g.get(), [&](tessary_rng *t) { return tessary_set_state(r.words.data(), n, t); }, r.msg);
        expect_refused(g.get(), [&](tessary_rng *t) { return tessary_deserialize(img, len, t); },
                       "tessary deserialize: corrupt state buffer");
        EXPECT_EQ(state_fault(src->engine_id, src->state, false), nullptr);
        EXPECT_EQ(src->state[0], r.engine[0] == 'r' ? 1u : 5u);  // ranlux++: x = 1
        // Setting the lowest bit is enough, as no odd number is a multiple of 2^57: key 2^63
        // becomes 2^63 + 1, and key 0 becomes 1.
        if (r.engine[0] == 's') EXPECT_EQ(src->state[1], r.words[1] | 1);  // an odd key
        else
            for (int i = 1; i < 9; i++) EXPECT_EQ(src->state[i], 0u);
    }
    rng_ptr sq = drawn("squares");
    // 2^57 and 127 * 2^57 are the smallest and largest non-zero multiples that fit in 64 bits, as
    // 128 * 2^57 is 2^64.
    for (uint64_t key : {1ULL << 63, 1ULL << 57, 127ULL << 57})
        expect_refused(sq.get(), [&](tessary_rng *t) { return tessary_squares_set_key(key, t); },
                       "tessary squares_set_key: key must not be a multiple of 2^57");
    EXPECT_TRUE(tessary_squares_set_key(1ULL << 56, sq.get()));
}

TEST(SetState, CopiesTheWordsAndDiscardsTheBuffer) {
    // The values pass the check of every engine: word 0 (11) is an odd cwg128 increment, word 2
    // (13) an odd pcg64 one, and word 1 (12) a valid squares key.
    const uint64_t w[9] = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    for (const engine_row &row : engine_table) {
        // Lane engines expand the words given instead of copying them; the next test covers them.
        if (std::strstr(row.name, "simd")) continue;
        SCOPED_TRACE(row.name);
        rng_ptr g = drawn(row.name);
        tessary_full_mantissa(g.get(), true);
        // Set after tessary_full_mantissa, which clears the message itself when it succeeds.
        g->msg = "stale";
        ASSERT_TRUE(tessary_set_state(w, row.state_words, g.get()));
        EXPECT_EQ(tessary_last_error(g.get()), nullptr);
        EXPECT_EQ(0, std::memcmp(g->state, w, sizeof(uint64_t) * row.state_words));
        EXPECT_EQ(g->pos, 144);
        EXPECT_EQ(g->byte_offset, 0);
        EXPECT_TRUE(g->full_mantissa);
    }
    // chacha20: word k carries 32-bit words 2k (low half) and 2k + 1.
    rng_ptr ch = drawn("chacha20");
    const uint64_t cw[6] = {0, 0, 0, 0, 0x0000000200000001ULL, 0x0000000700000003ULL};
    ASSERT_TRUE(tessary_set_state(cw, 6, ch.get()));
    uint32_t words32[12];
    for (int k = 0; k < 6; k++) {
        words32[2 * k] = static_cast<uint32_t>(ch->state[k]);
        words32[2 * k + 1] = static_cast<uint32_t>(ch->state[k] >> 32);
    }
    EXPECT_EQ(words32[8], 1u);
    EXPECT_EQ(words32[9], 2u);
    EXPECT_EQ(words32[10], 3u);
    EXPECT_EQ(words32[11], 7u);  // block counter
}

TEST(SetState, LaneEnginesSpreadLaneZero) {
    const uint64_t w[4] = {1, 2, 3, 4};
    for (const char *name : {"x256++simd", "x256**simd"}) {
        SCOPED_TRACE(name);
        rng_ptr g = drawn(name);
        ASSERT_TRUE(tessary_set_state(w, 4, g.get()));
        // The expected lane, starting as lane 0 and jumped once after each comparison, so lane k
        // is k jumps ahead of the words given.
        uint64_t lane[4] = {1, 2, 3, 4};
        for (int k = 0; k < 8; k++) {
            // The state is stored by word, then by lane: word 2 of lane 3 is state[19].
            for (int r = 0; r < 4; r++) EXPECT_EQ(g->state[8 * r + k], lane[r]) << "lane " << k;
            jump_by_polynomial(lane, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
        }
    }
    rng_ptr s = drawn("sfc64simd");
    ASSERT_TRUE(tessary_set_state(w, 4, s.get()));
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(s->state[i], 1u);
        EXPECT_EQ(s->state[8 + i], 2u);
        EXPECT_EQ(s->state[16 + i], 3u);
        // The lanes share a, b and c and differ in the counter alone, spaced 2^61 apart: lane 1
        // starts at 2^61 + 4, and eight such steps go once round 2^64.
        EXPECT_EQ(s->state[24 + i], 4 + (static_cast<uint64_t>(i) << 61));
    }
}

TEST(ModeSwitches, FlagsSetWithoutTouchingTheBuffer) {
    rng_ptr g = drawn("x256++");
    const int pos = g->pos;
    g->msg = "stale";
    ASSERT_TRUE(tessary_full_mantissa(g.get(), true));
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);
    ASSERT_TRUE(tessary_bitexact(g.get(), true));
    EXPECT_TRUE(g->full_mantissa);
    EXPECT_TRUE(g->bitexact);
    EXPECT_EQ(g->pos, pos);
    EXPECT_EQ(g->byte_offset, 2);
    // byte_offset is 2, so the word at pos is partly used; this drops the rest of it, and the next
    // whole word is the one at pos + 1.
    skip_partial_word(g.get());
    // Getting that word from the old buffer shows that the switches caused no refill.
    EXPECT_EQ(next_word(g.get()), g->buf[pos + 1]);
    ASSERT_TRUE(tessary_full_mantissa(g.get(), false));
    EXPECT_FALSE(g->full_mantissa);

    EXPECT_FALSE(tessary_full_mantissa(nullptr, true));
    EXPECT_FALSE(tessary_bitexact(nullptr, true));
    rng_ptr invalid(tessary_create("bogus"));
    expect_refused(invalid.get(), [](tessary_rng *t) { return tessary_full_mantissa(t, true); },
                   "tessary full_mantissa: invalid rng");
    expect_refused(invalid.get(), [](tessary_rng *t) { return tessary_bitexact(t, true); },
                   "tessary bitexact: invalid rng");
}
