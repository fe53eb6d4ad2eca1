// Beta, Student t and F: each is its first-stage sampler on the whole array
// followed block by block (128 values) by the second-stage sampler, word for
// word; the clamp, parameter handling and the distributions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "gamma_helpers.h"

using namespace gamma_test;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double beta_low = 0x1p-1022, beta_high = 1 - 0x1p-52;

enum kind { k_beta, k_t, k_f };

bool call(kind k, double *x, uint64_t n, double p1, double p2, tessary_rng *g) {
    switch (k) {
    case k_beta: return tessary_beta(x, n, p1, p2, g);
    case k_t: return tessary_t(x, n, p1, g);
    default: return tessary_f(x, n, p1, p2, g);
    }
}

// The same request composed from the exported first- and second-stage
// samplers.
std::vector<double> composed(kind k, uint64_t n, double p1, double p2, tessary_rng *g) {
    std::vector<double> x(n), y(128);
    if (k == k_t)
        tessary_norm(x.data(), n, g);
    else
        tessary_gamma(x.data(), n, k == k_beta ? p1 : p1 * 0.5, 1, g);
    for (uint64_t done = 0; done < n;) {
        uint64_t m = std::min<uint64_t>(128, n - done);
        if (k == k_t)
            tessary_chi2(y.data(), m, p1, g);
        else
            tessary_gamma(y.data(), m, k == k_beta ? p2 : p2 * 0.5, 1, g);
        for (uint64_t i = 0; i < m; i++) {
            double &v = x[done + i];
            if (k == k_beta) {
                double r = v / (v + y[i]);
                v = r < beta_low ? beta_low : r > beta_high ? beta_high : r;
            } else if (k == k_t) {
                v = v / std::sqrt(y[i] / p1);
            } else {
                v = (v * p2) / (y[i] * p1);
            }
        }
        done += m;
    }
    return x;
}

}  // namespace

TEST(BetaTF, AreTheirStagesComposedBlockByBlock) {
    struct row {
        kind k;
        double p1, p2;
    } rows[] = {{k_beta, 0.5, 2}, {k_beta, 3, 0.7}, {k_t, 1.5, 0}, {k_t, 5, 0},
                {k_f, 3, 1.2},    {k_f, 0.8, 9}};
    for (const row &r : rows)
        for (uint64_t n : {1u, 128u, 129u, 300u}) {
            SCOPED_TRACE(testing::Message() << "kind " << r.k << " p " << r.p1 << "," << r.p2 << " n " << n);
            rng_ptr g1 = seeded(31), g2 = seeded(31);
            std::vector<double> x(n);
            ASSERT_TRUE(call(r.k, x.data(), n, r.p1, r.p2, g1.get()));
            EXPECT_TRUE(same_bits(x, composed(r.k, n, r.p1, r.p2, g2.get())));
            EXPECT_TRUE(same_stream(g1.get(), g2.get()));
        }
}

TEST(BetaTF, TheBlockWalkFixesTheWordOrder) {
    // 129 values are not 128 values followed by 1: the second request's first
    // stage comes after the whole first request.
    rng_ptr g1 = seeded(32), g2 = seeded(32);
    std::vector<double> a(129), b(129);
    tessary_beta(a.data(), 129, 2, 3, g1.get());
    tessary_beta(b.data(), 128, 2, 3, g2.get());
    tessary_beta(b.data() + 128, 1, 2, 3, g2.get());
    EXPECT_FALSE(same_bits(a, b));
    EXPECT_NE(a[128], b[128]);
}

TEST(BetaTF, BetaClampAndUnderflow) {
    const uint64_t n = 200;
    std::vector<double> x(n);
    rng_ptr g = seeded(33);
    // X underflows: ratio 0 becomes the smallest normal double.
    ASSERT_TRUE(tessary_beta(x.data(), n, 1e-300, 1, g.get()));
    for (double v : x) ASSERT_EQ(v, beta_low);
    // Y underflows: ratio 1 becomes 1 - 2^-52.
    ASSERT_TRUE(tessary_beta(x.data(), n, 1, 1e-300, g.get()));
    for (double v : x) ASSERT_EQ(v, beta_high);
    // Both underflow: compared in log space (before, 0/0 let NaN through).
    ASSERT_TRUE(tessary_beta(x.data(), n, 1e-300, 1e-300, g.get()));
    for (double v : x) ASSERT_TRUE(v == beta_low || v == beta_high) << v;
    // Otherwise every value lies within the bounds.
    ASSERT_TRUE(tessary_beta(x.data(), n, 0.01, 0.01, g.get()));
    for (double v : x) ASSERT_TRUE(v >= beta_low && v <= beta_high) << v;
}

TEST(BetaTF, NonFiniteParameters) {
    const uint64_t n = 300;
    std::vector<double> x(n), z(n);
    // A NaN parameter anywhere: the first stage's normals for n values, then
    // NaN everywhere.
    struct nan_row {
        kind k;
        double p1, p2;
    } nan_rows[] = {{k_beta, nan_, 2}, {k_beta, 2, nan_}, {k_t, nan_, 0}, {k_f, nan_, 3}, {k_f, 3, nan_}};
    for (const nan_row &r : nan_rows) {
        rng_ptr g = seeded(41), ref = seeded(41);
        ASSERT_TRUE(call(r.k, x.data(), n, r.p1, r.p2, g.get()));
        tessary_norm(z.data(), n, ref.get());
        EXPECT_TRUE(same_stream(g.get(), ref.get())) << r.k;
        for (double v : x) ASSERT_TRUE(std::isnan(v)) << r.k;
    }
    // Infinite parameters: inf/inf gives NaN; beta with b = inf gives 0, clamped.
    struct inf_row {
        kind k;
        double p1, p2;
        bool nan;
        double value;
    } inf_rows[] = {{k_beta, inf, 2, true, 0}, {k_beta, 2, inf, false, beta_low}, {k_t, inf, 0, true, 0},
                    {k_f, inf, 3, true, 0},    {k_f, 3, inf, true, 0}};
    for (const inf_row &r : inf_rows) {
        rng_ptr g = seeded(42);
        ASSERT_TRUE(call(r.k, x.data(), n, r.p1, r.p2, g.get()));
        for (double v : x) {
            if (r.nan) {
                ASSERT_TRUE(std::isnan(v)) << r.k;
            } else {
                ASSERT_EQ(v, r.value) << r.k;
            }
        }
    }
}

TEST(BetaTF, ArgumentChecksAndCountZero) {
    struct row {
        kind k;
        double p1, p2;
        const char *msg;
    } bad[] = {{k_beta, 0, 1, "invalid arguments to tessary_beta"},
               {k_beta, 1, -2, "invalid arguments to tessary_beta"},
               {k_t, 0, 0, "invalid arguments to tessary_t"},
               {k_f, -1, 1, "invalid arguments to tessary_f"},
               {k_f, 1, 0, "invalid arguments to tessary_f"}};
    double x[3] = {7, 7, 7};
    for (const row &r : bad) {
        rng_ptr g = seeded(43);
        tessary_norm(x, 1, g.get());
        g->byte_offset = 2;
        rng_ptr before = copy_of(g.get());
        x[0] = 7;
        EXPECT_FALSE(call(r.k, x, 3, r.p1, r.p2, g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        EXPECT_TRUE(same_stream(g.get(), before.get()));
        EXPECT_EQ(x[0], 7.0);
        // A null array is refused even with count 0.
        EXPECT_FALSE(call(r.k, nullptr, 0, 1, 1, g.get()));
        // Count 0: message cleared, the part-used word skipped, nothing else.
        ASSERT_TRUE(call(r.k, x, 0, 1.5, 2.5, g.get()));
        EXPECT_EQ(tessary_last_error(g.get()), nullptr);
        EXPECT_EQ(g->pos, before->pos + 1);
        EXPECT_EQ(g->byte_offset, 0);
        EXPECT_EQ(x[0], 7.0);
        EXPECT_FALSE(call(r.k, x, 3, 1, 1, nullptr));
    }
}

TEST(BetaTFDistribution, MatchesTheExactCdf) {
    const uint64_t n = 20000;
    int seed = 200;
    auto sample = [&](kind k, double p1, double p2) {
        rng_ptr g = seeded(seed++, "xoro++");
        std::vector<double> x(n);
        EXPECT_TRUE(call(k, x.data(), n, p1, p2, g.get()));
        return x;
    };
    for (auto ab : {std::pair<double, double>{0.5, 0.5}, {2, 5}, {0.3, 3}, {40, 0.9}}) {
        double a = ab.first, b = ab.second;
        EXPECT_LT(ks_scaled(sample(k_beta, a, b), [&](double v) { return beta_i(a, b, v); }), 1.95)
            << "beta " << a << "," << b;
    }
    for (double df : {1.0, 3.5, 30.0}) {
        EXPECT_LT(ks_scaled(sample(k_t, df, 0), [&](double v) { return student_cdf(df, v); }), 1.95)
            << "t " << df;
    }
    for (auto dd : {std::pair<double, double>{3, 7}, {1.2, 0.9}, {20, 50}}) {
        double d1 = dd.first, d2 = dd.second;
        EXPECT_LT(ks_scaled(sample(k_f, d1, d2), [&](double v) { return f_cdf(d1, d2, v); }), 1.95)
            << "f " << d1 << "," << d2;
    }
}

// Ratios the plain formulas cannot make: gammas below the normal range
// (tiny shapes; before, beta gave 0/0 = NaN, t gave +-inf, F NaN) and
// products beyond it (F with huge degrees of freedom; before inf/inf = NaN,
// or x / inf = 0). Every value whose plain formula stays in range keeps its
// bits: the stages drawn apart with the exported samplers show which.
TEST(BetaTF, RatiosBeyondTheDoubleRange) {
    const double lo = 0x1p-1022, hi = std::numeric_limits<double>::max();
    auto in_range = [&](double v) { return v >= lo && v <= hi; };
    struct row {
        kind k;
        double p1, p2;
        bool some_plain;  // some values keep the plain formula
    } rows[] = {{k_beta, 0.005, 0.005, true}, {k_beta, 0.004, 2, true}, {k_t, 0.01, 0, true},
                {k_f, 0.01, 0.01, true},      {k_f, 1e160, 1e160, false}, {k_f, 1, 1e308, true},
                {k_f, 1e308, 1, true},        {k_f, 1e-310, 4, false}};
    const uint64_t n = 1000;
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.k << " p " << r.p1 << "," << r.p2);
        rng_ptr g = seeded(51), ref = seeded(51);
        std::vector<double> x(n), X(n), Y(n);
        ASSERT_TRUE(call(r.k, x.data(), n, r.p1, r.p2, g.get()));
        if (r.k == k_t)
            tessary_norm(X.data(), n, ref.get());
        else
            tessary_gamma(X.data(), n, r.k == k_beta ? r.p1 : r.p1 * 0.5, 1, ref.get());
        for (uint64_t done = 0; done < n; done += 128) {
            const uint64_t m = std::min<uint64_t>(128, n - done);
            if (r.k == k_t)
                tessary_chi2(Y.data() + done, m, r.p1, ref.get());
            else
                tessary_gamma(Y.data() + done, m, r.k == k_beta ? r.p2 : r.p2 * 0.5, 1, ref.get());
        }
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        int plain = 0;
        for (uint64_t i = 0; i < n; i++) {
            const double v = x[i];
            ASSERT_FALSE(std::isnan(v)) << i;
            if (r.k == k_beta) {
                ASSERT_TRUE(v >= beta_low && v <= beta_high) << i;
                if (in_range(X[i]) && in_range(Y[i]) && in_range(X[i] + Y[i])) {
                    const double q = X[i] / (X[i] + Y[i]);
                    ASSERT_EQ(v, q < beta_low ? beta_low : q > beta_high ? beta_high : q) << i;
                    plain++;
                }
            } else if (r.k == k_t) {
                if (in_range(Y[i])) {
                    ASSERT_EQ(v, X[i] / std::sqrt(Y[i] / r.p1)) << i;
                    plain++;
                }
            } else {
                ASSERT_GE(v, 0) << i;
                if (in_range(X[i] * r.p2) && in_range(Y[i] * r.p1)) {
                    ASSERT_EQ(v, (X[i] * r.p2) / (Y[i] * r.p1)) << i;
                    plain++;
                } else if (r.p1 >= 1 && r.p2 >= 1) {
                    ASSERT_TRUE(in_range(v)) << i;  // huge degrees of freedom: a finite ratio
                }
            }
        }
        if (r.some_plain) {
            EXPECT_GT(plain, 0);
        }
        EXPECT_LT(plain, int(n));
    }
}

TEST(BetaTFDistribution, TinyShapesAndHugeDegreesOfFreedom) {
    const uint64_t n = 20000;
    std::vector<double> x(n);
    int seed = 300;
    auto share = [&](const std::function<bool(double)> &pred) {
        int c = 0;
        for (double v : x) c += pred(v);
        return double(c) / n;
    };
    // Beta with tiny shapes is nearly Bernoulli(a / (a + b)) on the two
    // clamp values; the shapes below 2e-307 take the sign comparison.
    for (auto ab : {std::pair<double, double>{0.001, 0.001}, {0.001, 0.003}, {1e-300, 3e-300}, {1e-310, 3e-310}}) {
        const double a = ab.first, b = ab.second;
        rng_ptr g = seeded(seed++);
        ASSERT_TRUE(tessary_beta(x.data(), n, a, b, g.get()));
        double mean = 0;
        for (double v : x) mean += v / n;
        EXPECT_NEAR(mean, a / (a + b), 0.015) << a << "," << b;
        EXPECT_LT(share([](double v) { return v > 0.01 && v < 0.99; }), 0.01) << a << "," << b;
    }
    // t with df = 0.01: 0.01 log|t| is about a standard exponential (W is
    // 2 U^200 up to a factor near 1), so about e^-3.57 of the values lie
    // beyond the point where W leaves the normal range (before: infinite),
    // and only those beyond e^-7.1 exceed the double range.
    {
        rng_ptr g = seeded(seed++);
        ASSERT_TRUE(tessary_t(x.data(), n, 0.01, g.get()));
        EXPECT_NEAR(share([](double v) { return std::isfinite(v) && 0.01 * std::log(std::fabs(v)) > 3.54; }),
                    0.028, 0.005);
        EXPECT_LT(share([](double v) { return std::isinf(v); }), 0.003);
    }
    // F(d, d) and 1 / F(d, d) have the same law; with huge d it is 1.
    {
        rng_ptr g = seeded(seed++);
        ASSERT_TRUE(tessary_f(x.data(), n, 0.01, 0.01, g.get()));
        EXPECT_NEAR(share([](double v) { return v > 1; }), 0.5, 0.02);
        ASSERT_TRUE(tessary_f(x.data(), n, 1e160, 1e160, g.get()));
        for (double v : x) ASSERT_NEAR(v, 1, 1e-6);
    }
}
