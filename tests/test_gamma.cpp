// Gamma and chi-square: the words each step takes (scripted word streams),
// the identities between the samplers, parameter handling and the
// distributions against the exact CDFs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dist/dist.h"
#include "dist/ziggurat_tables.h"
#include "gamma_helpers.h"

using namespace tessary_impl;

using namespace gamma_test;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double one_third = 0x1.5555555555555p-2;

// Normal words: 0 gives +0.0; layer 255 with magnitude 2^49 gives r_n / 8;
// layer 255, sign 1, magnitude 15/16 of the range gives about -3.43 (still
// below the layer's fast-test threshold).
const uint64_t w_zero = 0;
const uint64_t w_small = 0xFFull | (uint64_t(1) << 58);
const uint64_t w_big_neg = 0x1FFull | (uint64_t(0xF000000000000) << 9);
const uint64_t w_u_max = ~uint64_t(0);  // uniform 1 - 2^-53

double bits_to_double(uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

}  // namespace

TEST(GammaWords, ScriptedStreamsShowEachStep) {
    const double small_x = zig_rn / 8;
    ASSERT_EQ(zig_norm.layer[255].w * 0x1p49, small_x);
    ASSERT_LT(uint64_t(0xF000000000000), zig_norm.layer[255].k);
    const double d1 = 1 - one_third;  // shape 1: 0.6666666666666667
    ASSERT_EQ(d1, bits_to_double(0x3FE5555555555556));
    // For shape 1 and x = r_n/8 the squeeze fails against u = 0.999 but the log
    // test accepts; against u = 1 - 2^-53 both fail.
    const double c1 = 1 / std::sqrt(9 * d1);
    const double v = c1 * small_x + 1, V_small = (v * v) * v;
    const uint64_t w_u999 = uint64_t(0.999 * 0x1p53) << 11;

    struct row {
        const char *what;
        double shape;
        std::vector<uint64_t> words;
        double value;
        int pos;
    } rows[] = {
        {"x = 0 accepted by the squeeze", 1, {w_zero, w_zero}, d1, 2},
        {"v <= 0: a fresh normal, no uniform", 1, {w_big_neg, w_zero, w_zero}, d1, 3},
        {"both tests fail: uniform, then a fresh normal", 1, {w_small, w_u_max, w_zero, w_zero}, d1, 4},
        {"squeeze fails, log test accepts", 1, {w_small, w_u999}, V_small * d1, 2},
        {"shape +inf: the log test is NaN and rejects", inf, {w_small, w_u_max, w_zero, w_zero}, inf, 4},
        {"shape 3: d = 3 - 1/3", 3, {w_zero, w_zero}, 3 - one_third, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        rng_ptr g = scripted(r.words);
        double x = -1;
        ASSERT_TRUE(tessary_gamma(&x, 1, r.shape, 1, g.get()));
        EXPECT_EQ(x, r.value);
        EXPECT_EQ(g->pos, r.pos);
    }

    // Shape 0.5: d = 1.5 - 1/3, then one boost uniform after the loop. The
    // uniform word differs between the 52-bit (0.25) and 53-bit conversions.
    const double dh = (0.5 + 1) - one_third;
    const uint64_t w_quarter = (uint64_t(1) << 62) | (uint64_t(1) << 11);
    for (bool full : {false, true}) {
        rng_ptr g = scripted({w_zero, w_zero, w_quarter});
        tessary_bitexact(g.get(), true);
        tessary_full_mantissa(g.get(), full);
        double x = -1;
        ASSERT_TRUE(tessary_gamma(&x, 1, 0.5, 3, g.get()));
        double u = full ? 0.25 + 0x1p-53 : 0.25;
        EXPECT_EQ(x, (dh * 3) * bitexact_exp(bitexact_log(u) * 2.0)) << full;
        EXPECT_EQ(g->pos, 3);
    }
}

TEST(Gamma, BoostIsTheShapePlusOneVariateTimesAPowerOfAUniform) {
    // Below 1 the loop runs with d = (shape + 1) - 1/3, exactly as for shape + 1,
    // and the boost then takes one u01 word per value, in chunks of 128.
    for (double a : {0.1, 0.5, 0.93})
        for (bool full : {false, true})
            for (uint64_t n : {1u, 128u, 300u}) {
                SCOPED_TRACE(testing::Message() << "a=" << a << " full=" << full << " n=" << n);
                rng_ptr g1 = seeded(11), g2 = seeded(11);
                for (tessary_rng *g : {g1.get(), g2.get()}) {
                    tessary_bitexact(g, true);
                    tessary_full_mantissa(g, full);
                }
                std::vector<double> x(n), y(n), u(n);
                ASSERT_TRUE(tessary_gamma(x.data(), n, a, 2.5, g1.get()));
                ASSERT_TRUE(tessary_gamma(y.data(), n, a + 1, 2.5, g2.get()));
                ASSERT_TRUE(tessary_u01(u.data(), n, g2.get()));
                const double inv = 1 / a;
                for (uint64_t i = 0; i < n; i++)
                    ASSERT_EQ(x[i], y[i] * bitexact_exp(bitexact_log(u[i]) * inv)) << i;
                EXPECT_TRUE(same_stream(g1.get(), g2.get()));
            }
}

TEST(Gamma, ChiSquareIsGammaOfHalfTheDegreesWithScaleTwo) {
    for (double df : {0.3, 1.0, 1.99, 2.0, 7.5, 61.0}) {
        SCOPED_TRACE(df);
        rng_ptr g1 = seeded(5), g2 = seeded(5);
        std::vector<double> x(300), y(300);
        ASSERT_TRUE(tessary_chi2(x.data(), x.size(), df, g1.get()));
        ASSERT_TRUE(tessary_gamma(y.data(), y.size(), df * 0.5, 2, g2.get()));
        EXPECT_TRUE(same_bits(x, y));
        EXPECT_TRUE(same_stream(g1.get(), g2.get()));
    }
}

TEST(Gamma, FlagsChangeOnlyTheBoost) {
    // Rejection never depends on bitexact; above shape 1 nothing does.
    for (double a : {0.4, 2.5}) {
        rng_ptr g1 = seeded(9), g2 = seeded(9);
        tessary_bitexact(g2.get(), true);
        tessary_full_mantissa(g2.get(), true);
        std::vector<double> x(1000), y(1000);
        tessary_gamma(x.data(), x.size(), a, 1, g1.get());
        tessary_gamma(y.data(), y.size(), a, 1, g2.get());
        EXPECT_TRUE(same_stream(g1.get(), g2.get())) << a;
        if (a >= 1) {
            EXPECT_TRUE(same_bits(x, y));
        }
    }
}

TEST(Gamma, ArgumentChecksLeaveTheGeneratorAlone) {
    std::vector<double> x(4, 7.0);
    struct row {
        const char *msg;
        std::function<bool(double *, tessary_rng *)> call;
    } rows[] = {
        {"invalid arguments to tessary_gamma", [](double *p, tessary_rng *g) { return tessary_gamma(p, 4, 0, 1, g); }},
        {"invalid arguments to tessary_gamma", [](double *p, tessary_rng *g) { return tessary_gamma(p, 4, 1, -1, g); }},
        {"invalid arguments to tessary_gamma", [](double *, tessary_rng *g) { return tessary_gamma(nullptr, 0, 1, 1, g); }},
        {"invalid arguments to tessary_chi2", [](double *p, tessary_rng *g) { return tessary_chi2(p, 4, 0, g); }},
        {"invalid arguments to tessary_chi2", [](double *, tessary_rng *g) { return tessary_chi2(nullptr, 0, 2, g); }},
    };
    for (const row &r : rows) {
        rng_ptr g = seeded(3);
        double w;
        tessary_norm(&w, 1, g.get());
        g->byte_offset = 3;
        rng_ptr before = copy_of(g.get());
        EXPECT_FALSE(r.call(x.data(), g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        EXPECT_TRUE(same_stream(g.get(), before.get()));
        EXPECT_EQ(x[0], 7.0);
    }
    EXPECT_FALSE(tessary_gamma(x.data(), 4, 1, 1, nullptr));
    EXPECT_FALSE(tessary_chi2(x.data(), 4, 1, nullptr));
    rng_ptr bad(tessary_create("no such engine"));
    EXPECT_FALSE(tessary_gamma(x.data(), 4, 1, 1, bad.get()));
    EXPECT_STREQ(tessary_last_error(bad.get()), "invalid arguments to tessary_gamma");
}

TEST(Gamma, CountZeroOnlySkipsAPartWord) {
    for (int chi : {0, 1}) {
        rng_ptr g = seeded(3);
        double w;
        tessary_norm(&w, 1, g.get());
        g->byte_offset = 5;
        tessary_gamma(&w, 1, -1, 1, g.get());  // leaves a message to clear
        w = 42;
        rng_ptr before = copy_of(g.get());
        ASSERT_TRUE(chi ? tessary_chi2(&w, 0, 3, g.get()) : tessary_gamma(&w, 0, 0.5, 1, g.get()));
        EXPECT_EQ(tessary_last_error(g.get()), nullptr);
        EXPECT_EQ(g->pos, before->pos + 1);
        EXPECT_EQ(g->byte_offset, 0);
        EXPECT_EQ(w, 42.0);
    }
}

TEST(Gamma, NonFiniteParameters) {
    const uint64_t n = 500;
    std::vector<double> x(n), z(n);
    // NaN shape or df: the normals are drawn as usual, then every value is NaN.
    for (int chi : {0, 1}) {
        rng_ptr g = seeded(21), ref = seeded(21);
        ASSERT_TRUE(chi ? tessary_chi2(x.data(), n, nan_, g.get())
                        : tessary_gamma(x.data(), n, nan_, 1, g.get()));
        tessary_norm(z.data(), n, ref.get());
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        for (double v : x) ASSERT_TRUE(std::isnan(v));
    }
    // NaN scale: the full algorithm runs, the values are NaN.
    {
        rng_ptr g = seeded(22), ref = seeded(22);
        tessary_gamma(x.data(), n, 0.5, nan_, g.get());
        tessary_gamma(z.data(), n, 0.5, 1, ref.get());
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        for (double v : x) ASSERT_TRUE(std::isnan(v));
    }
    // Infinite shape, df or scale: +inf everywhere, and the calls return. A
    // shape so large that 9 d overflows has c = 0 too: every value is d.
    struct row {
        double shape, scale;
        bool chi;
        double value;
    } rows[] = {{inf, 1, false, inf}, {inf, 1, true, inf}, {2, inf, false, inf}, {1e308, 1, false, 1e308}};
    for (const row &r : rows) {
        rng_ptr g = seeded(23);
        ASSERT_TRUE(r.chi ? tessary_chi2(x.data(), n, r.shape, g.get())
                          : tessary_gamma(x.data(), n, r.shape, r.scale, g.get()));
        for (double v : x) ASSERT_EQ(v, r.value) << r.shape << " " << r.scale;
    }
    // Tiny shapes are valid; most values underflow to 0.
    rng_ptr g = seeded(24);
    ASSERT_TRUE(tessary_gamma(x.data(), n, 1e-300, 1, g.get()));
    for (double v : x) ASSERT_EQ(v, 0.0);
}

// Scales near the top of the range: the values are those of scale 1 times
// the scale, infinite only beyond the double range. Before, V * (scale * d)
// overflowed first: every value was infinite when scale * d overflowed
// (shape 5), and for shapes below 1 the boost could not bring an overflowed
// V f back into range.
TEST(Gamma, ScalesNearTheTopOfTheRange) {
    const uint64_t n = 300;
    const double big = std::numeric_limits<double>::max();
    for (auto [shape, scale] : {std::pair{0.5, big / 2}, std::pair{5.0, big / 4}}) {
        rng_ptr g = seeded(25), ref = seeded(25);
        std::vector<double> x(n), y(n);
        ASSERT_TRUE(tessary_gamma(x.data(), n, shape, scale, g.get()));
        ASSERT_TRUE(tessary_gamma(y.data(), n, shape, 1, ref.get()));
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        int finite = 0;
        for (uint64_t i = 0; i < n; i++) {
            const double want = y[i] * scale;
            if (std::isfinite(want)) {
                ASSERT_NEAR(x[i], want, 1e-15 * want) << i;
                finite++;
            } else {
                ASSERT_TRUE(std::isinf(x[i])) << i;
            }
        }
        EXPECT_GT(finite, int(n) / 4) << shape;
        EXPECT_LT(finite, int(n)) << shape;
    }
}

TEST(GammaDistribution, MatchesTheExactCdf) {
    const uint64_t n = 20000;
    struct row {
        double shape, scale;
        bool bitexact;
    } rows[] = {{0.1, 1, false}, {0.5, 2, true}, {1, 1, false}, {2.5, 0.5, false}, {100, 1, true}};
    int seed = 100;
    for (const row &r : rows) {
        rng_ptr g = seeded(seed++, "pcg64");
        tessary_bitexact(g.get(), r.bitexact);
        std::vector<double> x(n);
        ASSERT_TRUE(tessary_gamma(x.data(), n, r.shape, r.scale, g.get()));
        double ks = ks_scaled(x, [&](double v) { return gamma_p(r.shape, v / r.scale); });
        EXPECT_LT(ks, 1.95) << "shape " << r.shape;
    }
    for (double df : {0.6, 3.0, 40.0}) {
        rng_ptr g = seeded(seed++, "sfc64");
        std::vector<double> x(n);
        ASSERT_TRUE(tessary_chi2(x.data(), n, df, g.get()));
        double ks = ks_scaled(x, [&](double v) { return gamma_p(df / 2, v / 2); });
        EXPECT_LT(ks, 1.95) << "df " << df;
    }
}
