// Engine known answers and the identities every engine satisfies.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

// Each record is run twice from the same starting state: once with a single refill for all its
// words, then in small steps on a second generator. Both must give the recorded words and finish
// in the same state.
TEST(EngineWords, KnownAnswersInOneRefillAndWordByWord) {
    auto records = read_kat("engine_words.txt");
    ASSERT_FALSE(records.empty());
    for (const auto &r : records) {
        SCOPED_TRACE("line " + std::to_string(r.line) + " " + r.fields[0]);
        const auto state = parse_words(r.named.at("state"));
        const auto words = parse_words(r.named.at("words"));
        rng_ptr one(rng_with_state(r.fields[0].c_str(), state));
        ASSERT_NE(one->refill, nullptr);
        std::vector<uint64_t> got(words.size());
        one->refill(got.data(), got.size(), one.get());
        EXPECT_EQ(got, words);
        if (r.named.count("after")) {
            // A record may list fewer words than the state array holds, so just that leading part
            // is compared.
            const auto after = parse_words(r.named.at("after"));
            EXPECT_EQ(std::vector<uint64_t>(one->state, one->state + after.size()), after);
        }
        // Group by group (one word at a time for scalar engines): same words.
        const engine_row *row = engine_by_id(one->engine_id);
        const bool lanes = row->state_words == 4 && std::strstr(row->name, "simd");
        // A record's own "group" value wins; otherwise the step is 8 words for the lane case above
        // and 1 for the rest.
        const size_t step = r.named.count("group") ? std::stoul(r.named.at("group")) : lanes ? 8 : 1;
        // The loop below passes a full step on each call, so a remainder would make the last
        // refill write past the end of got2.
        ASSERT_EQ(words.size() % step, 0u);
        rng_ptr piecewise(rng_with_state(r.fields[0].c_str(), state));
        std::vector<uint64_t> got2(words.size());
        for (size_t i = 0; i < got2.size(); i += step) piecewise->refill(&got2[i], step, piecewise.get());
        EXPECT_EQ(got2, words);
        EXPECT_EQ(0, std::memcmp(one->state, piecewise->state, sizeof one->state));
    }
}

// The parameter is an index into engine_table.
class EveryEngine : public ::testing::TestWithParam<int> {};

TEST_P(EveryEngine, TwoRefillsOf144EqualOneOf288AndCountZeroChangesNothing) {
    const engine_row &row = engine_table[GetParam()];
    SCOPED_TRACE(row.name);
    rng_ptr a(tessary_create(row.name));
    ASSERT_TRUE(tessary_seed(7, nullptr, 0, a.get()));
    // The copy is taken before a produces anything, so b can replay the same 288 words in one
    // call.
    rng_ptr b(tessary_duplicate(a.get()));
    uint64_t before[TESSARY_STATE_WORDS];
    std::memcpy(before, a->state, sizeof before);
    uint64_t sentinel = 0x5a5a5a5a5a5a5a5aULL;
    a->refill(&sentinel, 0, a.get());
    EXPECT_EQ(sentinel, 0x5a5a5a5a5a5a5a5aULL);
    EXPECT_EQ(0, std::memcmp(before, a->state, sizeof before));

    std::vector<uint64_t> x(288), y(288);
    a->refill(x.data(), 144, a.get());
    a->refill(x.data() + 144, 144, a.get());
    b->refill(y.data(), 288, b.get());
    EXPECT_EQ(x, y);
    EXPECT_EQ(0, std::memcmp(a->state, b->state, sizeof a->state));
}

INSTANTIATE_TEST_SUITE_P(Table, EveryEngine, ::testing::Range(0, engine_count),
                         [](const ::testing::TestParamInfo<int> &i) {
                             // Test names may hold just letters, digits and underscores, so the
                             // operators in engine names are replaced: "x256++simd" becomes
                             // "x256ppsimd" and "x256**" becomes "x256ss".
                             std::string n = engine_table[i.param].name;
                             for (char &c : n)
                                 c = c == '+' ? 'p' : c == '*' ? 's' : c;
                             return n;
                         });

// Each lane of an eight-lane engine is its scalar engine run alone.
static void sfc64_step(uint64_t *s, uint64_t *out) {
    // The order matters: the output uses the counter s[3] before its increment, s[0] needs the old
    // s[1], and s[1] needs the old s[2], which is overwritten last.
    uint64_t tmp = s[0] + s[1] + s[3];
    s[3] += 1;
    s[0] = s[1] ^ (s[1] >> 11);
    s[1] = s[2] + (s[2] << 3);
    s[2] = rotl64(s[2], 24) + tmp;
    *out = tmp;
}

// State and output are interleaved by lane: state word r of a lane sits at 8 * r + lane, and its
// k-th output at 8 * k + lane. The 144 words therefore give 18 to each lane.
TEST(LaneEngines, EachLaneEqualsItsScalarEngine) {
    struct pair { const char *lanes, *scalar; } cases[] = {
        {"x256++simd", "x256++"}, {"x256**simd", "x256**"}, {"sfc64simd", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lanes);
        rng_ptr g(tessary_create(c.lanes));
        ASSERT_TRUE(tessary_seed(99, nullptr, 0, g.get()));
        // The refill advances the state in place, so the starting words are saved first.
        uint64_t start[32];
        std::memcpy(start, g->state, sizeof start);
        std::vector<uint64_t> out(144);
        g->refill(out.data(), 144, g.get());
        for (int lane = 0; lane < 8; lane++) {
            // Lane 3, for example, starts from words 3, 11, 19 and 27.
            uint64_t s[4] = {start[lane], start[8 + lane], start[16 + lane], start[24 + lane]};
            std::vector<uint64_t> expect(18);
            // A null scalar name selects the local sfc64_step as the reference.
            if (c.scalar) {
                rng_ptr sc(rng_with_state(c.scalar, {s[0], s[1], s[2], s[3]}));
                sc->refill(expect.data(), 18, sc.get());
                // Copying the final state back into s lets the state check below serve both
                // branches.
                for (int r = 0; r < 4; r++) s[r] = sc->state[r];
            } else {
                for (auto &e : expect) sfc64_step(s, &e);
            }
            for (int k = 0; k < 18; k++) EXPECT_EQ(out[8 * k + lane], expect[k]) << "lane " << lane;
            for (int r = 0; r < 4; r++) EXPECT_EQ(g->state[8 * r + lane], s[r]);
        }
    }
}
