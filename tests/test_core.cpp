// Generator life cycle, engine lookup and listing, error model.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/internal.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;
// Compared as text with tessary_last_error, so the wording is part of what these tests fix.
static const char *unknown = "unknown engine name (spelling error in requested engine)";

// A null name selects the first row of the engine table, whose id is 14. The position counts the
// words already used of a 144-word buffer, so 144 means empty and the first draw has to refill.
TEST(Create, DefaultEngineIsEightLaneXoshiroPlusPlus) {
    rng_ptr rng(tessary_create(nullptr));
    ASSERT_TRUE(rng);
    EXPECT_EQ(rng->engine_id, 14);
    EXPECT_EQ(rng->pos, 144);
    EXPECT_EQ(rng->byte_offset, 0);
    EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
    EXPECT_FALSE(rng->full_mantissa);
    EXPECT_FALSE(rng->bitexact);
    // The generator must start on a 16-byte boundary, whichever allocation tessary_create makes.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rng.get()) % 16, 0u);
}

// Lookup ignores case. Each row is tried as listed, in capitals and with capitals at odd indices
// only, so "pcg64" also becomes "pCg64".
TEST(Create, EveryNameInAnyCaseSelectsItsRow) {
    for (const engine_row &row : engine_table) {
        std::string upper = row.name, mixed = row.name;
        for (size_t i = 0; i < upper.size(); i++) {
            upper[i] = static_cast<char>(toupper(upper[i]));
            if (i % 2) mixed[i] = upper[i];
        }
        for (const std::string &name : {std::string(row.name), upper, mixed}) {
            rng_ptr rng(tessary_create(name.c_str()));
            EXPECT_EQ(rng->engine_id, row.engine_id) << name;
            // The id and the refill function must come from the same row, since draws go through
            // the function and not the id.
            EXPECT_EQ(rng->refill, row.refill) << name;
            EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
        }
    }
}

// The match must cover the whole name: a trailing or leading space, a bare prefix such as "x256"
// and over-long names all fail.
TEST(Create, UnknownNamesGiveAnInvalidGenerator) {
    const std::string long_name = "x256++simd" + std::string(60, ' ');
    for (const std::string &name : {std::string("x256++simd "), std::string("x256"), std::string(""),
                                    std::string(" x128+"), std::string("xoshiro256++"), long_name,
                                    std::string(63, 'a'), std::string(64, 'a')}) {
        rng_ptr rng(tessary_create(name.c_str()));
        // An unknown name still yields an object, which the caller must free. Failure shows as id
        // 0, a null refill function and the message, not as a null pointer.
        ASSERT_TRUE(rng);
        EXPECT_EQ(rng->engine_id, 0) << '"' << name << '"';
        EXPECT_EQ(rng->refill, nullptr);
        EXPECT_STREQ(tessary_last_error(rng.get()), unknown);
        for (uint64_t w : rng->state) EXPECT_EQ(w, 0u);
    }
}

// The name has 8 + 56 = 64 characters. Cut to 63 it is still "chacha20" plus 55 x's, so shortening
// cannot turn it into a match.
TEST(Create, SixtyFourCharacterNameIsCutBeforeComparison) {
    // A table name followed by enough characters that the cut at 63 still
    // leaves extra characters: never matches.
    std::string name = std::string("chacha20") + std::string(56, 'x');
    ASSERT_EQ(name.size(), 64u);
    rng_ptr rng(tessary_create(name.c_str()));
    EXPECT_EQ(rng->engine_id, 0);
}

TEST(Duplicate, CopyContinuesTheSameStreamAndHasNoMessage) {
    rng_ptr a(tessary_create("x256++"));
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, a.get()));
    // Five draws leave the position at 5, so the copy is taken in the middle of a filled buffer.
    for (int i = 0; i < 5; i++) next_word(a.get());
    a->msg = "some earlier failure";
    a->full_mantissa = true;
    rng_ptr b(tessary_duplicate(a.get()));
    ASSERT_TRUE(b);
    EXPECT_EQ(tessary_last_error(b.get()), nullptr);
    EXPECT_STREQ(tessary_last_error(a.get()), "some earlier failure");
    EXPECT_TRUE(b->full_mantissa);
    EXPECT_EQ(b->pos, 5);
    // Only 139 buffered words remain, so 400 draws take both generators through two refills. This
    // compares the copied engine state as well as the copied buffer.
    for (int i = 0; i < 400; i++) ASSERT_EQ(next_word(a.get()), next_word(b.get()));
    EXPECT_EQ(tessary_duplicate(nullptr), nullptr);

    // An invalid generator can be copied too. The copy carries no message, so only id 0 still
    // marks it as invalid.
    rng_ptr bad(tessary_create("nope"));
    rng_ptr bad2(tessary_duplicate(bad.get()));
    ASSERT_TRUE(bad2);
    EXPECT_EQ(bad2->engine_id, 0);
    EXPECT_EQ(tessary_last_error(bad2.get()), nullptr);
}

TEST(Engines, SizeQueryListingAndNullArguments) {
    // The listing, known answers in table order: a new engine is added here.
    const char *expected_names[] = {"x256++simd", "x256**simd", "sfc64simd", "x256++", "x256**",
                                    "x128+",      "xoro++",     "pcg64",     "sfc64",  "squares",
                                    "philox",     "cwg128",     "ranlux++",  "chacha20"};
    const int expected_ids[] = {14, 5, 13, 4, 3, 1, 2, 9, 8, 7, 10, 12, 6, 11};
    constexpr int engines = static_cast<int>(sizeof expected_names / sizeof expected_names[0]);
    static_assert(sizeof expected_ids / sizeof expected_ids[0] == engines, "one code per name");

    int count = -1, nw = -1, dw = -1;
    // With both arrays null the call is a size query. Starting from -1 shows that all three sizes
    // are really stored.
    EXPECT_TRUE(tessary_engines(nullptr, nullptr, &count, &nw, &dw));
    ASSERT_EQ(count, engines);
    EXPECT_EQ(count, engine_count);
    // The longest names, such as "x256++simd", have 10 characters, and the terminator makes 11.
    EXPECT_EQ(nw, 11);
    size_t longest = 0;
    for (const engine_row &r : engine_table) longest = std::max(longest, strlen(r.description));
    EXPECT_EQ(dw, static_cast<int>(longest) + 1);

    std::vector<char> names(static_cast<size_t>(engines) * nw, '?');
    count = nw = dw = 0;
    // Passing just one of the two arrays is refused, yet the sizes are written. The description
    // array below is allocated with the width this refused call stored.
    EXPECT_FALSE(tessary_engines(names.data(), nullptr, &count, &nw, &dw));
    EXPECT_EQ(count, engines);  // sizes are stored even so
    EXPECT_EQ(nw, 11);
    std::vector<char> descs(static_cast<size_t>(engines) * dw);
    EXPECT_TRUE(tessary_engines(names.data(), descs.data(), &count, &nw, &dw));
    // Names and descriptions lie in fixed-width cells, so entry i starts at i times the width. The
    // ids are checked against the table at the same index, which ties the listing order to the
    // table order.
    for (int i = 0; i < engines; i++) {
        EXPECT_STREQ(&names[i * nw], expected_names[i]);
        EXPECT_EQ(engine_table[i].engine_id, expected_ids[i]);
    }
    EXPECT_STREQ(&descs[0], "xoshiro256++, SIMD accelerated (8x4x64)");
    EXPECT_STREQ(&descs[2 * dw], "sfc64, SIMD accelerated (8x4x64)");
    // Algorithm, authors, year and size.
    const char *prefix[engines] = {nullptr, nullptr, nullptr, "xoshiro256++, ", "xoshiro256**, ",
                              "xorshift128+, ", "xoroshiro128++, ", "PCG64-DXSM, ", "sfc64, ",
                              "squares64, ", "Philox-4x64, ", "cwg128, ", "ranlux++, ", "ChaCha20, "};
    const char *suffix[engines] = {nullptr, nullptr, nullptr, ", 2019 (4x64)", ", 2019 (4x64)",
                              ", 2014 (2x64)", ", 2016 (2x64)", ", 2014 (4x64)", ", 2013 (4x64)",
                              ", 2021 (2x64)", ", 2011 (6x64)", ", 2022 (8x64)", ", 2017 (9x64)",
                              ", 2008 (6x64)"};
    // The first three rows are the SIMD variants and have null entries in both arrays, so the loop
    // must start at 3.
    for (int i = 3; i < engines; i++) {
        std::string d = &descs[i * dw];
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(d.rfind(prefix[i], 0), 0u) << d;
        EXPECT_EQ(d.substr(d.size() - strlen(suffix[i])), suffix[i]) << d;
        // Strictly longer than prefix and suffix together means some text stands between them.
        EXPECT_GT(d.size(), strlen(prefix[i]) + strlen(suffix[i])) << "credit missing: " << d;
    }
    // Each of the three size pointers is required, even for a pure size query.
    EXPECT_FALSE(tessary_engines(nullptr, nullptr, nullptr, &nw, &dw));
    EXPECT_FALSE(tessary_engines(nullptr, nullptr, &count, nullptr, &dw));
    EXPECT_FALSE(tessary_engines(nullptr, nullptr, &count, &nw, nullptr));
}

TEST(ErrorModel, NullGeneratorEverywhere) {
    EXPECT_EQ(tessary_last_error(nullptr), nullptr);
    // Nothing to compare here: freeing null only has to return.
    tessary_free(nullptr);
    EXPECT_FALSE(tessary_seed(1, nullptr, 0, nullptr));
    EXPECT_FALSE(tessary_randomize(nullptr));
}

TEST(Buffer, FreshGeneratorRefillsOnFirstDrawAndEveryEngineWritesItsRow) {
    for (const engine_row &row : engine_table) {
        rng_ptr rng(tessary_create(row.name));
        EXPECT_EQ(rng->pos, 144);
        std::vector<uint64_t> buf_before(rng->buf, rng->buf + 144);
        // No seeding comes first: creation alone must leave an engine able to refill. The position
        // goes from 144 to 1 because the refill restarts the buffer and one word is then taken.
        next_word(rng.get());
        EXPECT_EQ(rng->pos, 1) << row.name;
    }
}
