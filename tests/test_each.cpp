// The per-value gamma family (gamma_each, chi2_each, beta_each, t_each,
// f_each): vectors whose elements are all equal give the scalar samplers'
// values and words, mixed vectors give each value its own law, NaN elements
// stay in their place, and the word order of a mixed request is fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dist/dist.h"
#include "gamma_helpers.h"

using namespace tessary_impl;

using namespace gamma_test;

namespace {

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

enum kind { k_gamma, k_chi2, k_beta, k_t, k_f };
const char *const kind_name[] = {"gamma", "chi2", "beta", "t", "f"};

// The scalar sampler of a kind (p2 is gamma's scale; unused by chi2 and t).
void scalar(kind k, double *x, uint64_t n, double p1, double p2, tessary_rng *g) {
    switch (k) {
    case k_gamma: ASSERT_TRUE(tessary_gamma(x, n, p1, p2, g)); break;
    case k_chi2: ASSERT_TRUE(tessary_chi2(x, n, p1, g)); break;
    case k_beta: ASSERT_TRUE(tessary_beta(x, n, p1, p2, g)); break;
    case k_t: ASSERT_TRUE(tessary_t(x, n, p1, g)); break;
    case k_f: ASSERT_TRUE(tessary_f(x, n, p1, p2, g)); break;
    }
}

void each(kind k, double *x, uint64_t n, const std::vector<double> &p1, const std::vector<double> &p2,
          tessary_rng *g) {
    const recycled a{p1.data(), p1.size()}, b{p2.data(), p2.size()};
    switch (k) {
    case k_gamma: gamma_each(x, n, a, b, g); break;
    case k_chi2: chi2_each(x, n, a, g); break;
    case k_beta: beta_each(x, n, a, b, g); break;
    case k_t: t_each(x, n, a, g); break;
    case k_f: f_each(x, n, a, b, g); break;
    }
}

uint64_t bits_of(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

uint64_t fingerprint(const std::vector<double> &x) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (double v : x) h = (h ^ bits_of(v)) * 0x100000001b3ULL;
    return h;
}

}  // namespace

// Every element equal: the scalar sampler's values, bit for bit, and the
// generator left where the scalar call leaves it. Shapes above and below 1
// (the boost), tiny shapes (the log-space ratios), huge scales (the
// overflow path), NaN parameters, lengths over the 128-value blocks and
// boost chunks, vectors of length 1 and 3, both exp/log kernels.
TEST(Each, AllEqualElementsAreTheScalarCall) {
    struct row {
        kind k;
        double p1, p2;
    };
    const row rows[] = {
        {k_gamma, 2.0, 1.0},   {k_gamma, 0.5, 3.0},    {k_gamma, 1.0, 1.0},   {k_gamma, 0.3, 1e308},
        {k_gamma, 40, 1e307},  {k_gamma, inf, 1.0},    {k_gamma, nan_, 1.0},  {k_gamma, 2.5, nan_},
        {k_chi2, 3.0, 0},      {k_chi2, 0.7, 0},       {k_chi2, nan_, 0},     {k_beta, 2.0, 3.0},
        {k_beta, 0.5, 0.5},    {k_beta, 0.004, 0.3},   {k_beta, 0.3, 12.0},   {k_beta, nan_, 2.0},
        {k_beta, 2.0, nan_},   {k_t, 5.0, 0},          {k_t, 0.8, 0},         {k_t, 0.005, 0},
        {k_t, nan_, 0},        {k_f, 5.0, 7.0},        {k_f, 1.2, 0.9},       {k_f, 0.01, 0.02},
        {k_f, 1e305, 3.0},     {k_f, nan_, 3.0},
    };
    for (const row &r : rows)
        for (bool own : {true, false})
            for (size_t len : {1, 3})
                for (uint64_t n : {0, 1, 127, 300}) {
                    SCOPED_TRACE(std::string(kind_name[r.k]) + "(" + std::to_string(r.p1) + ", " +
                                 std::to_string(r.p2) + ") len " + std::to_string(len) + " n " +
                                 std::to_string(n) + (own ? " own" : " libm"));
                    rng_ptr g = seeded(7 + int32_t(n));
                    tessary_bitexact(g.get(), own);
                    rng_ptr h = copy_of(g.get());
                    std::vector<double> want(n + 1), got(n + 1);  // never empty: data() is not null
                    scalar(r.k, want.data(), n, r.p1, r.p2, g.get());
                    each(r.k, got.data(), n, std::vector<double>(len, r.p1), std::vector<double>(len, r.p2),
                         h.get());
                    EXPECT_TRUE(same_bits(want, got));
                    EXPECT_TRUE(same_stream(g.get(), h.get()));
                }
}

// The boost words of mixed shapes. A shape s below 1 runs the loop of shape
// s + 1, so shapes {0.5, 3, 0.5} and {1.5, 3, 1.5} take the same normals and
// loop words and give the same value of shape 3; the values of shape 0.5
// then take the uniforms that follow, in chunks of 128 such values (200 of
// them: 128 + 72), and are the shape-1.5 values times u^(1 / 0.5).
TEST(Each, MixedShapesBoostOnlyTheirValuesBelowOne) {
    const uint64_t n = 300;
    rng_ptr g = seeded(11), h = copy_of(g.get());
    tessary_bitexact(g.get(), true);
    tessary_bitexact(h.get(), true);
    std::vector<double> x(n), y(n), u(200);
    each(k_gamma, x.data(), n, {0.5, 3.0, 0.5}, {2.0}, g.get());
    each(k_gamma, y.data(), n, {1.5, 3.0, 1.5}, {2.0}, h.get());
    ASSERT_TRUE(tessary_u01(u.data(), 128, h.get()));
    ASSERT_TRUE(tessary_u01(u.data() + 128, 72, h.get()));
    EXPECT_TRUE(same_stream(g.get(), h.get()));
    for (uint64_t i = 0, k = 0; i < n; i++) {
        if (i % 3 == 1) {
            EXPECT_EQ(bits_of(x[i]), bits_of(y[i])) << i;
            continue;
        }
        double b = u[k++];
        log_kernel(&b, 1, true);
        b = b * 2.0;
        exp_kernel(&b, 1, true);
        EXPECT_EQ(bits_of(x[i]), bits_of(y[i] * b)) << i;
    }
}

// The word order of mixed parameters (dist.h) is part of the contract: these
// fingerprints of the library's own exp/log values must not move, whatever
// the instruction-set level. Lengths 3, 5 and 7 keep the walks out of step
// with the 128-value blocks and chunks.
TEST(Each, MixedRequestsAreReproducible) {
    const std::vector<double> shapes = {0.4, 2.5, 0.9}, scales = {1.0, 2.0, 0.5, 4.0, 3.0},
                              dfs = {0.7, 3.0, 12.0, 1.5, 0.05, 30.0, 2.0};
    struct row {
        kind k;
        const std::vector<double> &p1, &p2;
        uint64_t want;
    };
    const row rows[] = {
        {k_gamma, shapes, scales, 0x533c4d2c449bafdbULL},
        {k_chi2, dfs, scales, 0x422b1d56b6fc10dcULL},
        {k_beta, shapes, dfs, 0x25c767bb809d0b5cULL},
        {k_t, dfs, scales, 0xb657643ad439813aULL},
        {k_f, dfs, shapes, 0x6e97a5d1a00da838ULL},
    };
    for (const row &r : rows) {
        rng_ptr g = seeded(99);
        tessary_bitexact(g.get(), true);
        std::vector<double> x(1000);
        each(r.k, x.data(), x.size(), r.p1, r.p2, g.get());
        EXPECT_EQ(fingerprint(x), r.want) << kind_name[r.k] << " 0x" << std::hex << fingerprint(x);
    }
}

// Mixed parameters: each value follows its own law. The probability
// transform of every value by its own distribution function is uniform
// (Kolmogorov-Smirnov, 0.999 bound); shapes on both sides of 1, vector
// lengths that do not divide the blocks.
TEST(EachDistribution, EveryValueFollowsItsOwnLaw) {
    const uint64_t n = 30000;
    int32_t seed = 500;
    auto transformed = [&](kind k, const std::vector<double> &p1, const std::vector<double> &p2,
                           const std::function<double(double, double, double)> &cdf) {
        rng_ptr g = seeded(seed++, "xoro++");
        std::vector<double> x(n);
        each(k, x.data(), n, p1, p2, g.get());
        for (uint64_t i = 0; i < n; i++) x[i] = cdf(x[i], p1[i % p1.size()], p2[i % p2.size()]);
        return ks_scaled(x, [](double u) { return u < 0 ? 0 : u > 1 ? 1 : u; });
    };
    EXPECT_LT(transformed(k_gamma, {0.3, 2.0, 0.9, 7.5, 1.0}, {1.0, 5.0},
                          [](double v, double s, double c) { return gamma_p(s, v / c); }),
              1.95);
    EXPECT_LT(transformed(k_chi2, {0.6, 1.0, 4.0, 25.0}, {0},
                          [](double v, double d, double) { return gamma_p(d / 2, v / 2); }),
              1.95);
    EXPECT_LT(transformed(k_beta, {0.5, 2.0, 0.3}, {0.5, 5.0, 3.0, 0.9, 1.7},
                          [](double v, double a, double b) { return beta_i(a, b, v); }),
              1.95);
    EXPECT_LT(transformed(k_t, {1.0, 3.5, 30.0, 0.7, 6.0}, {0},
                          [](double v, double d, double) { return student_cdf(d, v); }),
              1.95);
    EXPECT_LT(transformed(k_f, {3.0, 1.2, 20.0}, {7.0, 0.9, 50.0, 2.0},
                          [](double v, double a, double b) { return f_cdf(a, b, v); }),
              1.95);
}

// A NaN element gives NaN for its own values and leaves the others finite,
// in both stages of the ratios and in the boosted values.
TEST(Each, NanElementsStayInTheirPlace) {
    const uint64_t n = 300;
    struct row {
        kind k;
        std::vector<double> p1, p2;
    };
    const row rows[] = {
        {k_gamma, {1.5, nan_, 0.5}, {1.0}},
        {k_gamma, {0.5, 3.0}, {2.0, 1.0, nan_}},
        {k_chi2, {nan_, 0.8, 4.0}, {0}},
        {k_beta, {2.0, nan_, 0.5}, {3.0, 0.7}},
        {k_beta, {0.01, 2.0}, {3.0, 0.7, nan_}},
        {k_t, {5.0, nan_, 0.3}, {0}},
        {k_f, {nan_, 3.0, 0.4}, {4.0, 6.0}},
        {k_f, {3.0, 0.5}, {4.0, nan_, 0.6}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(kind_name[r.k]);
        rng_ptr g = seeded(3);
        std::vector<double> x(n);
        each(r.k, x.data(), n, r.p1, r.p2, g.get());
        const bool two = r.k == k_gamma || r.k == k_beta || r.k == k_f;
        for (uint64_t i = 0; i < n; i++) {
            const bool bad = std::isnan(r.p1[i % r.p1.size()]) || (two && std::isnan(r.p2[i % r.p2.size()]));
            if (bad)
                EXPECT_TRUE(std::isnan(x[i])) << i;
            else
                EXPECT_TRUE(std::isfinite(x[i])) << i << " " << x[i];
        }
    }
}
