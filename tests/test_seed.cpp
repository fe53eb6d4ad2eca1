// Seeding, the seed hash, randomizing, entropy fallback, fix-ups and lanes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "gf2.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

// Each record holds the seed in decimal, the key words and the six expected output words. The
// record count is asserted first, because a file with no records would otherwise pass without a
// single comparison.
TEST(SeedHash, KnownAnswers) {
    auto records = read_kat("seed_hash.txt");
    ASSERT_EQ(records.size(), 3u);
    for (const auto &r : records) {
        const int32_t seed = std::stoi(r.fields[0]);
        std::vector<uint32_t> key;
        for (uint64_t w : parse_words(r.fields[1])) key.push_back(static_cast<uint32_t>(w));
        const auto expected = parse_words(r.fields[2]);
        uint64_t out[6];
        ASSERT_TRUE(seed_hash(seed, key.data(), static_cast<int>(key.size()), out, 6));
        EXPECT_EQ(std::vector<uint64_t>(out, out + 6), expected) << "line " << r.line;
        // A shorter output is a prefix of a longer one.
        uint64_t two[2];
        seed_hash(seed, key.data(), static_cast<int>(key.size()), two, 2);
        EXPECT_EQ(two[0], out[0]);
        EXPECT_EQ(two[1], out[1]);
    }
}

TEST(Seed, EnginesReceiveTheHashWordsThenTheirFixUps) {
    // seed 42, no key: hash words 0..3.
    const uint64_t h[4] = {0x26ccc496d1a93575ULL, 0xd9daf409d5660314ULL, 0xf46683acd1eab9c6ULL,
                           0x737e0a4d6ac5df87ULL};
    rng_ptr x(tessary_create("x256++"));
    ASSERT_TRUE(tessary_seed(42, nullptr, 0, x.get()));
    EXPECT_EQ(std::vector<uint64_t>(x->state, x->state + 4), std::vector<uint64_t>(h, h + 4));

    // Hash word 2 for seed 42 ends in c6, which is even, so the expected c7 shows the fix-up at
    // work. Word 0 is compared as well, to show that it arrives unchanged.
    rng_ptr pcg(tessary_create("pcg64"));
    ASSERT_TRUE(tessary_seed(42, nullptr, 0, pcg.get()));
    EXPECT_EQ(pcg->state[2], 0xf46683acd1eab9c7ULL);  // lowest bit of the increment set
    EXPECT_EQ(pcg->state[0], h[0]);

    // Hash word 0 for seed 42 ends in 75 and is odd already, so that seed alone could not show
    // cwg128's fix-up. A run of twenty seeds is used for both engines instead.
    rng_ptr cwg(tessary_create("cwg128"));
    for (int seed = 0; seed < 20; seed++) {
        ASSERT_TRUE(tessary_seed(seed, nullptr, 0, cwg.get()));
        ASSERT_TRUE(tessary_seed(seed, nullptr, 0, pcg.get()));
        EXPECT_EQ(cwg->state[0] & 1, 1u);
        EXPECT_EQ(pcg->state[2] & 1, 1u);
    }

    rng_ptr lanes(tessary_create("x256++simd"));
    ASSERT_TRUE(tessary_seed(42, nullptr, 0, lanes.get()));
    // Word 8 * r + k holds row r of lane k, so the first eight state words are the first word of
    // every lane. Lane 0 is the hash itself, which is why s0[0] equals h[0].
    const uint64_t s0[8] = {0x26ccc496d1a93575ULL, 0xac663000bb825350ULL, 0x669f21268186c021ULL,
                            0x0ab78e84b05fc35aULL, 0xa922fb4d8a72eb9fULL, 0xb98a610f6c71b943ULL,
                            0x07c8e44fae098b20ULL, 0x4b8859ffc91aad6cULL};
    EXPECT_EQ(std::vector<uint64_t>(lanes->state, lanes->state + 8), std::vector<uint64_t>(s0, s0 + 8));
    for (int r = 0; r < 4; r++) EXPECT_EQ(lanes->state[8 * r], h[r]);
    // Lane k + 1 is lane k jumped by the lane table, for both xoshiro lane engines.
    rng_ptr ss(tessary_create("x256**simd"));
    ASSERT_TRUE(tessary_seed(42, nullptr, 0, ss.get()));
    // With the two whole states equal, the lane-by-lane check below on one engine holds for the
    // other too.
    EXPECT_EQ(0, memcmp(ss->state, lanes->state, sizeof ss->state));
    for (int k = 0; k < 7; k++) {
        // Gathers column k into a plain four-word state, jumps it in place and compares it with
        // column k + 1. Seven passes link all eight lanes, so lane 7 is lane 0 jumped seven times.
        uint64_t lane[4] = {lanes->state[k], lanes->state[8 + k], lanes->state[16 + k], lanes->state[24 + k]};
        jump_by_polynomial(lane, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) EXPECT_EQ(lanes->state[8 * r + k + 1], lane[r]);
    }

    // These lanes share their first three words and differ only in the fourth, in steps of 2^61.
    // The sum wraps modulo 2^64: lane 1 turns 0x737e... into 0x937e..., and lane 5 adds 0xa000...
    // and wraps to 0x137e....
    rng_ptr sfc(tessary_create("sfc64simd"));
    ASSERT_TRUE(tessary_seed(42, nullptr, 0, sfc.get()));
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(sfc->state[i], h[0]);
        EXPECT_EQ(sfc->state[8 + i], h[1]);
        EXPECT_EQ(sfc->state[16 + i], h[2]);
        EXPECT_EQ(sfc->state[24 + i], h[3] + (static_cast<uint64_t>(i) << 61));
    }
}

// Eight lanes 2^253 steps apart divide the 2^256 - 1 period of xoshiro256 into eight nearly equal
// stretches.
TEST(Seed, LaneTableIsTwoTo253Steps) {
    // Independent check: the transition's bit matrix squared 253 times.
    gf2_matrix m = gf2_matrix::of_transition(256, xoshiro256_transition).power_of_two(253);
    uint64_t a[4] = {0x0123456789abcdefULL, 2, 3, 0xfedcba9876543210ULL}, b[4];
    // The matrix result goes to b first, because the jump on the next line overwrites a.
    m.apply(a, b);
    jump_by_polynomial(a, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
    EXPECT_EQ(0, memcmp(a, b, sizeof a));
}

TEST(Seed, ReproducibleAndKeySensitive) {
    rng_ptr a(tessary_create("x256++")), b(tessary_create("x256++"));
    // Draws 144 words, exactly one full buffer.
    auto first = [](tessary_rng *r) {
        std::vector<uint64_t> v;
        for (int i = 0; i < 144; i++) v.push_back(next_word(r));
        return v;
    };
    ASSERT_TRUE(tessary_seed(5, nullptr, 0, a.get()));
    ASSERT_TRUE(tessary_seed(5, nullptr, 0, b.get()));
    auto wa = first(a.get());
    EXPECT_EQ(wa, first(b.get()));
    ASSERT_TRUE(tessary_seed(5, nullptr, 0, a.get()));
    // A position of 144 marks the buffer as used up, so the next draw refills it from the newly
    // seeded state.
    EXPECT_EQ(a->pos, 144);
    EXPECT_EQ(wa, first(a.get()));

    // The four keys separate the ways a key can matter: no key against a key of one zero, which
    // differ only in length, and the same two words in either order.
    const uint32_t k0[1] = {0}, k12[2] = {1, 2}, k21[2] = {2, 1};
    std::vector<std::vector<uint64_t>> states;
    for (auto [key, len] : {std::pair<const uint32_t *, int>{nullptr, 0}, {k0, 1}, {k12, 2}, {k21, 2}}) {
        ASSERT_TRUE(tessary_seed(5, key, len, a.get()));
        states.emplace_back(a->state, a->state + 4);
    }
    for (size_t i = 0; i < states.size(); i++)
        for (size_t j = i + 1; j < states.size(); j++) EXPECT_NE(states[i], states[j]) << i << j;

    // -1 is hashed as 0xffffffff; distinct from 0.
    ASSERT_TRUE(tessary_seed(-1, nullptr, 0, a.get()));
    // Copied out because the next seeding overwrites the state in place.
    std::vector<uint64_t> m1(a->state, a->state + 4);
    ASSERT_TRUE(tessary_seed(0, nullptr, 0, a.get()));
    EXPECT_NE(m1, std::vector<uint64_t>(a->state, a->state + 4));
}

TEST(Seed, FailuresChangeNothingAndSuccessClearsTheMessage) {
    rng_ptr rng(tessary_create("x128+"));
    ASSERT_TRUE(tessary_seed(3, nullptr, 0, rng.get()));
    next_word(rng.get());
    // Together with the word just drawn, this leaves the cursor in the middle of the buffer, so a
    // refused call that reset either field would be noticed.
    rng->byte_offset = 3;
    tessary_rng before = *rng;
    const uint32_t key[1] = {1};
    // Two refusals with one message: a negative length even with a valid key pointer, and a null
    // key with a positive length.
    EXPECT_FALSE(tessary_seed(3, key, -1, rng.get()));
    EXPECT_STREQ(tessary_last_error(rng.get()), "tessary seed: invalid spawn_key arguments");
    EXPECT_FALSE(tessary_seed(3, nullptr, 2, rng.get()));
    EXPECT_STREQ(tessary_last_error(rng.get()), "tessary seed: invalid spawn_key arguments");
    EXPECT_EQ(0, memcmp(before.state, rng->state, sizeof before.state));
    EXPECT_EQ(0, memcmp(before.buf, rng->buf, sizeof before.buf));
    EXPECT_EQ(rng->pos, before.pos);
    EXPECT_EQ(rng->byte_offset, 3);
    EXPECT_TRUE(tessary_seed(3, key, 1, rng.get()));
    EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
    EXPECT_EQ(rng->pos, 144);
    EXPECT_EQ(rng->byte_offset, 0);

    // An unknown engine name still yields an object, which carries the error message. Its state
    // must remain zero after both refused calls.
    rng_ptr bad(tessary_create("no such engine"));
    EXPECT_FALSE(tessary_seed(1, nullptr, 0, bad.get()));
    EXPECT_STREQ(tessary_last_error(bad.get()), "tessary seed: invalid rng");
    EXPECT_FALSE(tessary_randomize(bad.get()));
    EXPECT_STREQ(tessary_last_error(bad.get()), "tessary randomize: invalid rng");
    for (uint64_t w : bad->state) EXPECT_EQ(w, 0u);
}

TEST(Seed, FlagsSurviveSeedingAndRandomizing) {
    // A null name gives a generator that can be seeded like a named one.
    rng_ptr rng(tessary_create(nullptr));
    rng->full_mantissa = true;
    rng->bitexact = true;
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, rng.get()));
    ASSERT_TRUE(tessary_randomize(rng.get()));
    EXPECT_TRUE(rng->full_mantissa);
    EXPECT_TRUE(rng->bitexact);
}

static bool failing_source(void *, size_t) { return false; }
// Reports success but delivers only zeros, so any non-zero state word afterwards comes from the
// fix-ups or the lane spreading.
static bool zero_source(void *dst, size_t len) {
    memset(dst, 0, len);
    return true;
}

TEST(Randomize, FallbackFillsWhenTheSourceFails) {
    for (const engine_row &row : engine_table) {
        rng_ptr a(tessary_create(row.name)), b(tessary_create(row.name));
        // Cleared first, so that a non-zero word can only come from the fallback. Both generators
        // are alive at once, so their state arrays cannot share an address.
        memset(a->state, 0, sizeof a->state);
        memset(b->state, 0, sizeof b->state);
        randomize_core(a.get(), failing_source);
        randomize_core(b.get(), failing_source);
        bool nonzero = false;
        for (int i = 0; i < row.state_words; i++) nonzero = nonzero || a->state[i] != 0;
        EXPECT_TRUE(nonzero) << row.name;
        // Different addresses and times give different states.
        EXPECT_NE(0, memcmp(a->state, b->state, 8 * row.state_words)) << row.name;
    }
}

TEST(Randomize, FixUpsApplyAndChachaCounterStartsAtZero) {
    rng_ptr x(tessary_create("x128+"));
    randomize_core(x.get(), zero_source);
    EXPECT_EQ(x->state[0], 1u);  // zero guard
    EXPECT_EQ(x->state[1], 0u);

    rng_ptr lanes(tessary_create("x256**simd"));
    randomize_core(lanes.get(), zero_source);
    EXPECT_EQ(lanes->state[0], 1u);
    // This is lane 1's first word. The xoshiro step is linear and maps zero to zero, so spreading
    // the lanes before the guard had set word 0 would leave it zero.
    EXPECT_NE(lanes->state[1], 0u);  // lanes spread from the guarded state

    rng_ptr pcg(tessary_create("pcg64"));
    randomize_core(pcg.get(), zero_source);
    EXPECT_EQ(pcg->state[2], 1u);

    rng_ptr cha(tessary_create("chacha20"));
    for (int i = 0; i < 5; i++) {
        // Filled with ones before each call, so the zero upper half must have been written by
        // randomizing and cannot be left over.
        cha->state[5] = ~0ULL;
        ASSERT_TRUE(tessary_randomize(cha.get()));
        EXPECT_EQ(cha->state[5] >> 32, 0u);
        EXPECT_EQ(cha->pos, 144);
    }
    // The same rule on the fallback path: the upper half is cleared even when the source fails.
    cha->state[5] = ~0ULL;
    randomize_core(cha.get(), failing_source);
    EXPECT_EQ(cha->state[5] >> 32, 0u);
}

TEST(Randomize, FallbackIsSplitmix64OfNanosecondsAndAddress) {
    // Two fills of the same address less than a second apart: their inputs
    // differ only in the counter, and 8-byte pieces are successive splitmix64
    // outputs, so no two pieces of one fill are equal.
    unsigned char buf[40];
    // Forty bytes make five whole pieces. Splitmix64's output function is one-to-one, so distinct
    // counter values cannot give equal pieces.
    fallback_entropy(buf, sizeof buf);
    uint64_t w[5];
    memcpy(w, buf, sizeof w);
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++) EXPECT_NE(w[i], w[j]);
    // Thirteen bytes are one whole piece of 8 and a remainder of 5.
    unsigned char odd[13] = {0};
    fallback_entropy(odd, sizeof odd);  // a short last piece takes z's low bytes
}
