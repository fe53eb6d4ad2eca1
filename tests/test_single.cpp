// Single-precision samplers: the uniform from 32-bit units, the normal and
// the exponential as the double ziggurats' blocks rounded to float.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dist/dist.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

uint32_t fbits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace

TEST(Single, UniformIsTheTop24BitsOfEach32BitUnit) {
    // The extremes: 0, and 2^32 - 1, which gives 1 - 2^-24 (never 1).
    dist_rng s = scripted_rng({0xFFFFFFFF00000000ULL, 0x00000100FFFFFFFFULL});
    float e[4];
    ASSERT_TRUE(tessary_u01_f32(e, 4, s.get()));
    EXPECT_EQ(e[0], 0.0f);
    EXPECT_EQ(e[1], 1.0f - 0x1p-24f);
    EXPECT_EQ(e[2], 1.0f - 0x1p-24f);
    EXPECT_EQ(e[3], 0x1p-24f);

    // Against tessary_uint32 from half a word in, across blocks: the same
    // units and the generator left where that call leaves it.
    for (size_t n : {size_t{5}, size_t{3001}}) {
        dist_rng a = seeded_rng(3), b = seeded_rng(3);
        uint32_t skip;
        ASSERT_TRUE(tessary_uint32(&skip, 1, 0, a.get()));
        ASSERT_TRUE(tessary_uint32(&skip, 1, 0, b.get()));
        std::vector<float> x(n);
        std::vector<uint32_t> u(n);
        ASSERT_TRUE(tessary_u01_f32(x.data(), n, a.get()));
        ASSERT_TRUE(tessary_uint32(u.data(), n, 0, b.get()));
        for (size_t i = 0; i < n; i++) ASSERT_EQ(x[i], static_cast<float>(u[i] >> 8) * 0x1p-24f) << i;
        EXPECT_EQ(a->pos, b->pos);
        EXPECT_EQ(a->byte_offset, b->byte_offset);
        EXPECT_EQ(next_word(a.get()), next_word(b.get()));
    }
}

TEST(Single, NormalExponentialAndGammaAreTheDoubleBlocksRounded) {
    const struct {
        const char *name;
        bool (*f32)(float *, size_t, tessary_rng *);
        bool (*f64)(double *, size_t, tessary_rng *);
    } laws[] = {
        {"norm", tessary_norm_f32, tessary_norm},
        {"exp", tessary_exp_f32, [](double *x, size_t n, tessary_rng *g) { return tessary_exp(x, n, 1.0, g); }},
        {"gamma(2.5, 1)", [](float *x, size_t n, tessary_rng *g) { return tessary_gamma_f32(x, n, 2.5, 1.0, g); },
         [](double *x, size_t n, tessary_rng *g) { return tessary_gamma(x, n, 2.5, 1.0, g); }},
        // the boost for shapes below 1: uniforms after the block's normals
        {"gamma(0.3, 2)", [](float *x, size_t n, tessary_rng *g) { return tessary_gamma_f32(x, n, 0.3, 2.0, g); },
         [](double *x, size_t n, tessary_rng *g) { return tessary_gamma(x, n, 0.3, 2.0, g); }},
    };
    for (const auto &law : laws)
        for (size_t n : {size_t{700}, size_t{2 * TESSARY_F32_BLOCK + 300}}) {
            SCOPED_TRACE(std::string(law.name) + " " + std::to_string(n));
            dist_rng a = seeded_rng(17), b = seeded_rng(17);
            a->byte_offset = b->byte_offset = 2;  // both drop the partly used word
            std::vector<float> x(n);
            ASSERT_TRUE(law.f32(x.data(), n, a.get()));
            std::vector<double> y(n);
            for (size_t done = 0; done < n; done += TESSARY_F32_BLOCK)
                ASSERT_TRUE(law.f64(y.data() + done, std::min<size_t>(TESSARY_F32_BLOCK, n - done), b.get()));
            size_t differ = 0;
            for (size_t i = 0; i < n; i++) {
                ASSERT_EQ(fbits(x[i]), fbits(static_cast<float>(y[i]))) << i;
                differ += static_cast<double>(x[i]) != y[i];
            }
            EXPECT_GT(differ, n / 2);  // rounded, not a float of the same word
            EXPECT_EQ(next_word(a.get()), next_word(b.get()));
        }
    // Their laws, through the double ones: a KS check on 10^5 values.
    dist_rng g = seeded_rng(21);
    std::vector<float> z(100000);
    ASSERT_TRUE(tessary_norm_f32(z.data(), z.size(), g.get()));
    EXPECT_LT(ks_statistic(std::vector<double>(z.begin(), z.end()), normal_cdf), 1.95);
    ASSERT_TRUE(tessary_exp_f32(z.data(), z.size(), g.get()));
    EXPECT_LT(ks_statistic(std::vector<double>(z.begin(), z.end()), [](double v) { return v <= 0 ? 0.0 : -std::expm1(-v); }),
              1.95);
}

TEST(Single, Refusals) {
    for (auto f : {tessary_u01_f32, tessary_norm_f32, tessary_exp_f32}) {
        dist_rng g = seeded_rng(1);
        const uint64_t w = g->pos;
        EXPECT_FALSE(f(nullptr, 3, g.get()));
        EXPECT_EQ(g->pos, w);
        EXPECT_FALSE(f(nullptr, 3, nullptr));
        float x[2];
        EXPECT_TRUE(f(x, 0, g.get()));
    }
    dist_rng g = seeded_rng(1);
    EXPECT_FALSE(tessary_u01_f32(nullptr, 1, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "invalid arguments to tessary_u01_f32");
    EXPECT_FALSE(tessary_norm_f32(nullptr, 1, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "invalid arguments to tessary_norm_f32");
    EXPECT_FALSE(tessary_exp_f32(nullptr, 1, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "invalid arguments to tessary_exp_f32");
    float x[2];
    const uint64_t w = g->pos;
    for (double shape : {0.0, -1.0})
        EXPECT_FALSE(tessary_gamma_f32(x, 2, shape, 1.0, g.get())) << shape;
    EXPECT_FALSE(tessary_gamma_f32(x, 2, 1.0, 0.0, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "invalid arguments to tessary_gamma_f32");
    EXPECT_EQ(g->pos, w);
    // Rounding: a scale near the top of the double range is inf in float.
    ASSERT_TRUE(tessary_gamma_f32(x, 2, 2.0, 1e300, g.get()));
    EXPECT_TRUE(std::isinf(x[0]) && std::isinf(x[1]));
}
