// Uniform doubles: the two word conversions, the buffer runs, [a,b).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dist/dist.h"
#include "dist_fixture.h"

using namespace tessary_impl;

TEST(Uniform, WordConversionsInBothModes) {
    struct row {
        uint64_t w;
        double x52, x53;
    };
    const row rows[] = {
        {0, 0.0, 0.0},
        {~0ULL, 1.0 - 0x1p-52, 1.0 - 0x1p-53},
        {1ULL << 63, 0.5, 0.5},
        {0x800, 0.0, 0x1p-53},   // bit 11 only counts in the 53-bit conversion
        {0x7FF, 0.0, 0.0},       // bits 0-10 never count
        {0x1000, 0x1p-52, 0x1p-52},
        {0x0123456789ABCDEF, 0x0123456789ABCp-52, 0x0123456789ABC8p-56},
    };
    for (bool full : {false, true}) {
        std::vector<uint64_t> words;
        for (const row &r : rows) words.push_back(r.w);
        dist_rng rng = scripted_rng(words);
        rng->full_mantissa = full;
        double x[std::size(rows)];
        ASSERT_TRUE(tessary_u01(x, std::size(rows), rng.get()));
        for (size_t i = 0; i < std::size(rows); i++)
            EXPECT_EQ(bits_of(x[i]), bits_of(full ? rows[i].x53 : rows[i].x52)) << i << (full ? " 53" : " 52");
    }
}

TEST(Uniform, FullMantissaAddsBit11AndNeverChangesWhichWordFeedsWhichValue) {
    dist_rng a = seeded_rng(5), b = seeded_rng(5);
    b->full_mantissa = true;
    std::vector<double> x(1000), y(1000);
    ASSERT_TRUE(tessary_u01(x.data(), x.size(), a.get()));
    ASSERT_TRUE(tessary_u01(y.data(), y.size(), b.get()));
    dist_rng words = seeded_rng(5);
    for (size_t i = 0; i < x.size(); i++) {
        const uint64_t w = next_word(words.get());
        EXPECT_EQ(y[i], x[i] + static_cast<double>((w >> 11) & 1) * 0x1p-53);
    }
    EXPECT_EQ(a->pos, b->pos);
}

TEST(Uniform, RunsAcrossRefillsAndPartialWords) {
    // 300 values from an empty buffer: refills of 144, 144 and 12 words used.
    std::vector<uint64_t> words(432);
    for (size_t i = 0; i < words.size(); i++) words[i] = (i + 1) << 12;
    dist_rng rng = scripted_rng(words);
    std::vector<double> x(300);
    ASSERT_TRUE(tessary_u01(x.data(), x.size(), rng.get()));
    EXPECT_EQ(word_script::refills, 3);
    EXPECT_EQ(rng->pos, 12);
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(x[i], static_cast<double>(i + 1) * 0x1p-52) << i;

    // A partly used word is dropped, even by a call for no values.
    rng->byte_offset = 3;
    ASSERT_TRUE(tessary_u01(x.data(), 0, rng.get()));
    EXPECT_EQ(rng->pos, 13);
    EXPECT_EQ(rng->byte_offset, 0);
    rng->byte_offset = 1;
    ASSERT_TRUE(tessary_u01(x.data(), 1, rng.get()));
    EXPECT_EQ(x[0], 303 * 0x1p-52);  // words 300 and 301 skipped
    EXPECT_EQ(rng->pos, 15);
}

TEST(Uniform, IntervalsAndRefusals) {
    dist_rng a = seeded_rng(9), b = seeded_rng(9);
    std::vector<double> x(500), y(500);
    // [0,1) is exactly the u01 fill.
    ASSERT_TRUE(tessary_u01(x.data(), x.size(), a.get()));
    ASSERT_TRUE(tessary_unif(y.data(), y.size(), 0.0, 1.0, b.get()));
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(bits_of(x[i]), bits_of(y[i]));

    // u * (b - a) + a, rounded in two steps.
    ASSERT_TRUE(tessary_u01(x.data(), x.size(), a.get()));
    ASSERT_TRUE(tessary_unif(y.data(), y.size(), -3.0, 7.5, b.get()));
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(y[i], x[i] * 10.5 + -3.0);

    // Rounding can reach b: 53-bit u = 1 - 2^-53 on [1,2) gives 2, which
    // becomes a.
    dist_rng top = scripted_rng({~0ULL});
    top->full_mantissa = true;
    double v;
    ASSERT_TRUE(tessary_unif(&v, 1, 1.0, 2.0, top.get()));
    EXPECT_EQ(v, 1.0);

    // A NaN bound passes the a >= b test and gives NaN.
    ASSERT_TRUE(tessary_unif(&v, 1, std::nan(""), 1.0, a.get()));
    EXPECT_TRUE(std::isnan(v));

    const int pos = a->pos;
    EXPECT_FALSE(tessary_unif(y.data(), 1, 1.0, 1.0, a.get()));
    EXPECT_STREQ(tessary_last_error(a.get()), "invalid arguments to tessary_unif");
    EXPECT_FALSE(tessary_unif(y.data(), 1, 2.0, 1.0, a.get()));
    EXPECT_FALSE(tessary_unif(nullptr, 1, 0.0, 1.0, a.get()));
    EXPECT_FALSE(tessary_u01(nullptr, 1, a.get()));
    EXPECT_STREQ(tessary_last_error(a.get()), "invalid arguments to tessary_u01");
    EXPECT_EQ(a->pos, pos);
    EXPECT_TRUE(tessary_u01(y.data(), 1, a.get()));
    EXPECT_EQ(tessary_last_error(a.get()), nullptr);
    EXPECT_FALSE(tessary_u01(y.data(), 1, nullptr));
    EXPECT_FALSE(tessary_unif(y.data(), 1, 0.0, 1.0, nullptr));

    dist_rng invalid(tessary_create("no such engine"));
    EXPECT_FALSE(tessary_u01(y.data(), 1, invalid.get()));
    EXPECT_STREQ(tessary_last_error(invalid.get()), "invalid arguments to tessary_u01");
}

TEST(Uniform, KolmogorovSmirnovInBothModes) {
    for (bool full : {false, true}) {
        dist_rng rng = seeded_rng(2024);
        rng->full_mantissa = full;
        std::vector<double> x(200000);
        ASSERT_TRUE(tessary_unif(x.data(), x.size(), -2.0, 3.0, rng.get()));
        EXPECT_LT(ks_statistic(x, [](double v) { return (v + 2.0) / 5.0; }), 1.95);
    }
}

// Intervals the plain map u * (b - a) + a gets wrong: b - a beyond the
// double range (before: every value +inf), and intervals so narrow for
// their position that rounding reaches b (before: b in 1/16 of the draws
// on [1e15, 1e15 + 1), and in half of them on [0, 2^-1074)). Values stay in
// [a, b); every value the plain map puts below b keeps its bits.
TEST(Uniform, IntervalsBeyondTheRangeOrNarrowerThanTheirPosition) {
    const double big = std::numeric_limits<double>::max();
    struct row {
        double a, b;
    } rows[] = {{-1e308, 1e308}, {-big, big}, {1e15, 1e15 + 1}, {0, 0x1p-1074}, {-2.5, -2.5 + 0x1p-50}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "[" << r.a << ", " << r.b << ")");
        for (bool full : {false, true}) {
            dist_rng g = seeded_rng(77), ref = seeded_rng(77);
            g->full_mantissa = ref->full_mantissa = full;
            std::vector<double> x(80000), u(80000);
            ASSERT_TRUE(tessary_unif(x.data(), x.size(), r.a, r.b, g.get()));
            ASSERT_TRUE(tessary_u01(u.data(), u.size(), ref.get()));
            const bool overflow = std::isinf(r.b - r.a);
            double mean = 0;
            for (size_t i = 0; i < x.size(); i++) {
                ASSERT_TRUE(x[i] >= r.a && x[i] < r.b) << x[i];
                mean += (x[i] / x.size()) * 0.5 - (r.a / x.size()) * 0.5;  // no overflow
                if (!overflow) {
                    const double plain = u[i] * (r.b - r.a) + r.a;
                    ASSERT_EQ(x[i], plain < r.b ? plain : r.a) << i;
                }
            }
            if (overflow) {
                // Mean of (x - a) / 2 against (b - a) / 4, and the whole law.
                EXPECT_NEAR(mean / (r.b * 0.25 - r.a * 0.25), 1.0, 0.01);
                EXPECT_LT(ks_statistic(x, [&](double v) { return (v * 0.5 - r.a * 0.5) / (r.b * 0.5 - r.a * 0.5); }),
                          1.95);
            }
        }
    }
    // On [1e15, 1e15 + 1) the doubles are 1/8 apart: each of the eight gets
    // an eighth of the draws.
    dist_rng g = seeded_rng(78);
    std::vector<double> x(80000);
    ASSERT_TRUE(tessary_unif(x.data(), x.size(), 1e15, 1e15 + 1, g.get()));
    int count[8] = {0};
    for (double v : x) count[int((v - 1e15) * 8)]++;
    for (int c : count) EXPECT_NEAR(c, 10000, 400);
}
