// Advancing by words: the same generator as drawing the words one by one,
// for every engine that can, near the buffer's and the lanes' boundaries and
// from partly used buffers; far distances by composition and against
// independent moves (jumps of 2^p steps, the pcg64 advance, counters).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

namespace {

const std::set<std::string> cannot_advance = {"sfc64", "sfc64simd", "cwg128"};

std::vector<unsigned char> image(tessary_rng *g) {
    std::vector<unsigned char> out(TESSARY_IMAGE_BYTES);
    int len = TESSARY_IMAGE_BYTES;
    EXPECT_TRUE(tessary_serialize(out.data(), &len, g));
    return out;
}

std::vector<uint64_t> next_words(tessary_rng *g, size_t n = 300) {
    std::vector<uint64_t> out(n);
    EXPECT_TRUE(tessary_uint64(out.data(), n, 0, g));
    return out;
}

// The starts: freshly seeded (buffer empty), in the middle of the buffer,
// and with a partly used word.
struct start {
    const char *what;
    size_t words;
    size_t bytes;
};
const start starts[] = {{"seeded", 0, 0}, {"61 words drawn", 61, 0}, {"61 words and 3 bytes drawn", 61, 3}};

rng_ptr started(const std::string &engine, const start &s) {
    rng_ptr g(tessary_create(engine.c_str()));
    EXPECT_TRUE(tessary_seed(77, nullptr, 0, g.get()));
    std::vector<uint64_t> w(s.words + 1);
    EXPECT_TRUE(tessary_uint64(w.data(), s.words, 0, g.get()));
    std::vector<uint8_t> b(s.bytes + 1);
    EXPECT_TRUE(tessary_uint8(b.data(), s.bytes, 0, g.get()));
    return g;
}

// Equal generators: the same image, then the same words.
void expect_same(tessary_rng *a, tessary_rng *b) {
    EXPECT_EQ(image(a), image(b));
    EXPECT_EQ(next_words(a), next_words(b));
}

}  // namespace

TEST(AdvanceWords, EqualsDrawingTheWordsOneByOne) {
    const uint64_t ks[] = {0, 1, 7, 8, 9, 82, 83, 84, 143, 144, 145, 287, 288, 289, 1000, 144 * 8 + 3};
    for (const std::string &name : engine_names()) {
        if (cannot_advance.count(name)) continue;
        for (const start &s : starts)
            for (uint64_t k : ks) {
                SCOPED_TRACE(name + ", " + s.what + ", k=" + std::to_string(k));
                rng_ptr a = started(name, s), b = started(name, s);
                const uint64_t kk[2] = {k, 0};
                ASSERT_TRUE(tessary_advance_words(kk, a.get()));
                EXPECT_EQ(tessary_last_error(a.get()), nullptr);
                uint64_t w;
                for (uint64_t i = 0; i < k; i++) tessary_uint64(&w, 1, 0, b.get());
                if (k == 0) skip_partial_word(b.get());  // what tessary_uint64(&w, 0, 0, b) does
                expect_same(a.get(), b.get());
            }
    }
}

// Far distances: advancing by a and then by b is advancing by a + b, with
// both parts ending inside a buffer.
TEST(AdvanceWords, FarDistancesCompose) {
    struct split {
        uint64_t a[2], b[2], sum[2];
    } splits[] = {
        {{(1ULL << 39) + 1000, 0}, {(1ULL << 39) - 995, 0}, {(1ULL << 40) + 5, 0}},
        {{(1ULL << 63) + 77, 0}, {(1ULL << 63) - 74, 0}, {3, 1}},
        {{~0ULL - 10, 0}, {(1ULL << 62) + 14, 0}, {(1ULL << 62) + 3, 1}},
        {{123456789, 5}, {~0ULL - 123456000, 0}, {788, 6}},
    };
    for (const std::string &name : engine_names()) {
        if (cannot_advance.count(name)) continue;
        for (const start &s : starts)
            for (const split &p : splits) {
                SCOPED_TRACE(name + ", " + s.what + ", k=" + std::to_string(p.sum[0]) + " + 2^64 * " +
                             std::to_string(p.sum[1]));
                rng_ptr a = started(name, s), b = started(name, s);
                ASSERT_TRUE(tessary_advance_words(p.a, a.get()));
                ASSERT_TRUE(tessary_advance_words(p.b, a.get()));
                ASSERT_TRUE(tessary_advance_words(p.sum, b.get()));
                expect_same(a.get(), b.get());
            }
    }
}

// Far distances against moves computed otherwise: from a seeded generator
// (buffer empty), advancing by k words and moving the engine by the steps
// of k words, then drawing `extra` words, give the same words.
TEST(AdvanceWords, FarDistancesMatchIndependentMoves) {
    auto jump = [](int p) { return [p](tessary_rng *g) { ASSERT_TRUE(tessary_jump(p, g)); }; };
    auto counter = [](int word, int shift, uint64_t add) {
        return [=](tessary_rng *g) { g->state[word] += add << shift; };
    };
    struct row {
        const char *engine;
        uint64_t k[2];
        std::function<void(tessary_rng *)> move;
        size_t extra;
    } rows[] = {
        // One step per word: 2^p words are a jump of 2^p.
        {"x256++", {3, 1}, jump(64), 3},
        {"x256**", {0, 1ULL << 32}, jump(96), 0},
        {"x128+", {(1ULL << 32) + 150, 0}, jump(32), 150},
        {"xoro++", {200, 1}, jump(64), 200},
        // Eight lanes: 8 * 2^p words move every lane 2^p steps.
        {"x256++simd", {(1ULL << 35) + 5, 0}, jump(32), 5},
        {"x256**simd", {1000, 8}, jump(64), 1000},
        // Nine words per ranlux++ step.
        {"ranlux++", {4, 9}, jump(64), 4},
        {"pcg64",
         {12345, 1},
         [](tessary_rng *g) {
             const uint64_t d[2] = {12345, 1};
             ASSERT_TRUE(tessary_advance(d, g));
         },
         0},
        // The counters wrap: squares after 2^64 words, philox after 2^64
        // blocks of 4, chacha20 after 2^32 blocks of 8 (its nonce stays).
        {"squares", {3, 1}, counter(0, 0, 0), 3},
        {"philox", {4 * 7 + 2, 4}, counter(0, 0, 7), 2},
        {"chacha20", {8 * ((1ULL << 32) + 5) + 3, 0}, counter(5, 32, 5), 3},
        {"chacha20", {8 * 1000 + 7, 0}, counter(5, 32, 1000), 7},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.engine);
        rng_ptr a(tessary_create(r.engine)), b(tessary_create(r.engine));
        ASSERT_TRUE(tessary_seed(5, nullptr, 0, a.get()));
        ASSERT_TRUE(tessary_seed(5, nullptr, 0, b.get()));
        ASSERT_TRUE(tessary_advance_words(r.k, a.get()));
        r.move(b.get());
        std::vector<uint64_t> skip(r.extra + 1);
        tessary_uint64(skip.data(), r.extra, 0, b.get());
        EXPECT_EQ(next_words(a.get()), next_words(b.get()));
    }
}

TEST(AdvanceWords, RefusalsChangeNothingButTheMessage) {
    const uint64_t one[2] = {1, 0};
    EXPECT_FALSE(tessary_advance_words(one, nullptr));
    struct row {
        std::string engine;
        const uint64_t *k;
        std::string msg;
    };
    std::vector<row> rows = {
        {"bogus", one, "tessary advance_words: invalid rng"},
        {"bogus", nullptr, "tessary advance_words: invalid rng"},
        {"pcg64", nullptr, "tessary advance_words: k is null"},
        {"sfc64", nullptr, "tessary advance_words: k is null"},
    };
    for (const std::string &name : cannot_advance)
        rows.push_back({name, one, "tessary advance_words: engine " + name + " cannot advance"});
    for (const auto &r : rows) {
        SCOPED_TRACE(r.msg);
        rng_ptr g(tessary_create(r.engine.c_str()));
        if (g->engine_id != 0) g = started(r.engine, starts[2]);
        rng_ptr before(tessary_duplicate(g.get()));
        EXPECT_FALSE(tessary_advance_words(r.k, g.get()));
        EXPECT_EQ(std::string(tessary_last_error(g.get())), r.msg);
        before->msg = g->msg;
        EXPECT_EQ(0, std::memcmp(before.get(), g.get(), sizeof(tessary_rng)));
    }
    // A success clears the message.
    rng_ptr g = started("pcg64", starts[0]);
    EXPECT_FALSE(tessary_advance_words(nullptr, g.get()));
    EXPECT_TRUE(tessary_advance_words(one, g.get()));
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);
}

// The characteristic polynomials behind the far moves of the xor family:
// x^(2^p) modulo them are the jump tables, and x^(2^128 - 1) is 1 for the
// 128-bit engines, whose period is 2^128 - 1.
TEST(AdvanceWords, PolynomialsGiveTheJumpTables) {
    struct row {
        const uint64_t *polynomial;
        int words;
        int p;
        const uint64_t *table;
    } rows[] = {
        {xoshiro256_polynomial, 4, 32, xoshiro256_jump_tables[0]},
        {xoshiro256_polynomial, 4, 64, xoshiro256_jump_tables[1]},
        {xoshiro256_polynomial, 4, 96, xoshiro256_jump_tables[2]},
    };
    for (const row &r : rows) {
        uint64_t n[2] = {r.p < 64 ? 1ULL << r.p : 0, r.p >= 64 ? 1ULL << (r.p - 64) : 0};
        uint64_t got[4];
        polynomial_power(got, r.polynomial, r.words, n);
        EXPECT_EQ(0, std::memcmp(got, r.table, 8 * r.words)) << "p=" << r.p;
    }
    for (const uint64_t *polynomial : {x128p_polynomial, xoropp_polynomial}) {
        const uint64_t n[2] = {~0ULL, ~0ULL};
        uint64_t got[2];
        polynomial_power(got, polynomial, 2, n);
        EXPECT_EQ(got[0], 1u);
        EXPECT_EQ(got[1], 0u);
    }
}
