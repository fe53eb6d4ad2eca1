// Lognormal, Gumbel, Pareto, Weibull and skew normal: the fills they take
// their words from, the order of the transforms, refusals, distributions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "dist/dist.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

using sampler = std::function<bool(double *, size_t, tessary_rng *)>;
using reference = std::function<void(double *, size_t, tessary_rng *)>;

// Rewrites the array in place, one element at a time. The reference rows call it after a complete
// fill, so no word is drawn between two transforms; with n = 0 it does nothing.
void for_each(double *x, size_t n, const std::function<double(double)> &f) {
    for (size_t i = 0; i < n; i++) x[i] = f(x[i]);
}

}  // namespace

// Each sampler against the fills and own kernels composed by hand, with
// bitexact set: same bits, same words consumed.
TEST(Transforms, FillsAndTransformsInOrder) {
    // s is the library call under test and r rebuilds its result from the fills. r returns nothing
    // because only s can refuse.
    struct row {
        const char *what;
        sampler s;
        reference r;
    };
    const row rows[] = {
        {"lognormal", [](double *x, size_t n, tessary_rng *g) { return tessary_lognormal(x, n, 0.5, 2.0, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_norm(x, n, g);
             // Multiply, then add, then one exponential: z = 0 gives exp(0.5). The results are
             // compared bit by bit, so an algebraically equal form that rounds differently would
             // fail.
             for_each(x, n, [](double z) { return bitexact_exp(z * 2.0 + 0.5); });
         }},
        {"gumbel", [](double *x, size_t n, tessary_rng *g) { return tessary_gumbel(x, n, 1.0, 2.0, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_u01(x, n, g);
             // The negative sign sits in the factor -2.0 instead of a separate negation. For u =
             // 1/e the inner log is -1, the outer log is 0 and the value is the location, 1.
             for_each(x, n, [](double u) { return bitexact_log(-bitexact_log(u)) * -2.0 + 1.0; });
         }},
        {"pareto", [](double *x, size_t n, tessary_rng *g) { return tessary_pareto(x, n, 3.0, 1.5, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_exp(x, n, g);
             // The exponent is a true division by 1.5; multiplying by a rounded reciprocal could
             // change the last bit. e = 0 gives exp(0) * 3 = 3, the minimum.
             for_each(x, n, [](double e) { return bitexact_exp(e / 1.5) * 3.0; });
         }},
        {"weibull", [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 0.7, 2.0, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_exp(x, n, g);
             // Here, unlike in the Pareto row, the reciprocal is rounded once and then multiplied
             // into every logarithm, and that rounding is part of the expected bits. e = 1 has log
             // 0 and so gives the scale, 2.
             const double r = 1.0 / 0.7;
             for_each(x, n, [r](double e) { return bitexact_exp(bitexact_log(e) * r) * 2.0; });
         }},
        {"weibull k = 1, lambda = 1", [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 1.0, 1.0, g); },
         [](double *x, size_t n, tessary_rng *g) { fill_exp(x, n, g); }},
        {"weibull k = 2", [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 2.0, 0.5, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_exp(x, n, g);
             // With k = 2 the power 1/k is a square root, taken directly instead of through exp
             // and log. e = 4 gives 2 * 0.5 = 1.
             for_each(x, n, [](double e) { return std::sqrt(e) * 0.5; });
         }},
        // All Z0 first, then the Z1 in blocks of 128, 128 and 44.
        {"skew normal", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, -1.0, 3.0, 2.5, g); },
         [](double *x, size_t n, tessary_rng *g) {
             // The weights satisfy delta^2 + c^2 = 1. For shape 2.5, d = sqrt(7.25), about 2.693,
             // so delta is about 0.928 and c about 0.371.
             const double d = std::sqrt(2.5 * 2.5 + 1.0), delta = 2.5 / d, c = 1.0 / d;
             fill_norm(x, n, g);
             std::vector<double> z1(n);
             // The block sizes are part of the expected stream, so the reference repeats them call
             // by call instead of asking for all 300 normals at once.
             for (size_t done = 0; done < n; done += 128)
                 fill_norm(z1.data() + done, std::min<size_t>(128, n - done), g);
             // x still holds the Z0 here and is overwritten only now. The absolute value of Z1
             // carries the skew; scale 3 and location -1 come last.
             for (size_t i = 0; i < n; i++) x[i] = ((std::fabs(z1[i]) * delta) + (x[i] * c)) * 3.0 + -1.0;
         }},
        {"skew normal, alpha = 0", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, 4.0, 2.0, 0.0, g); },
         [](double *x, size_t n, tessary_rng *g) {
             fill_norm(x, n, g);
             double z1[128];
             // These normals are drawn and thrown away: a shape of 0 still consumes the Z1 words,
             // so the generator's position does not depend on the shape. Without this loop the
             // next_word check below would fail.
             for (size_t done = 0; done < n; done += 128) fill_norm(z1, std::min<size_t>(128, n - done), g);
             // With shape 0, delta is 0 and c is 1, so just the scaled and shifted Z0 remains.
             for_each(x, n, [](double z) { return z * 2.0 + 4.0; });
         }},
    };
    for (const row &r : rows) {
        // Two generators with the same seed, one for the sampler and one for the reference, so
        // that differences can come only from the calls made on them.
        dist_rng a = seeded_rng(31), b = seeded_rng(31);
        a->bitexact = true;
        b->bitexact = true;
        a->byte_offset = b->byte_offset = 2;  // both drop the partly used word
        std::vector<double> x(300), y(300);
        ASSERT_TRUE(r.s(x.data(), x.size(), a.get())) << r.what;
        r.r(y.data(), y.size(), b.get());
        // Comparing bit patterns also tells 0.0 from -0.0, which a comparison of doubles would
        // treat as equal.
        for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(bits_of(x[i]), bits_of(y[i])) << r.what << " " << i;
        // Equal values alone would not reveal extra words taken at the end of a call; the next
        // word does.
        EXPECT_EQ(next_word(a.get()), next_word(b.get())) << r.what;

        // No values: only the partial word goes.
        a->byte_offset = 4;
        // Taken after byte_offset is set, so the step of exactly one below is the dropped partial
        // word and nothing else.
        const int pos = a->pos;
        ASSERT_TRUE(r.s(x.data(), 0, a.get()));
        EXPECT_EQ(a->pos, pos + 1) << r.what;
    }
}

// bitexact changes the kernels only: a few units in the last place at most,
// never the words drawn. Weibull with k = 2 does not use them at all.
TEST(Transforms, BitexactChangesOnlyLastBits) {
    // The order matters: the loop below picks out the last entry, Weibull with k = 2, by its index
    // 4.
    const sampler samplers[] = {
        [](double *x, size_t n, tessary_rng *g) { return tessary_lognormal(x, n, 0.0, 1.0, g); },
        [](double *x, size_t n, tessary_rng *g) { return tessary_gumbel(x, n, 0.0, 1.0, g); },
        [](double *x, size_t n, tessary_rng *g) { return tessary_pareto(x, n, 1.0, 3.0, g); },
        [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 1.7, 1.0, g); },
        [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 2.0, 1.0, g); },
    };
    int k = 0;
    for (const sampler &s : samplers) {
        dist_rng a = seeded_rng(8), b = seeded_rng(8);
        b->bitexact = true;
        std::vector<double> x(20000), y(20000);
        ASSERT_TRUE(s(x.data(), x.size(), a.get()));
        ASSERT_TRUE(s(y.data(), y.size(), b.get()));
        for (size_t i = 0; i < x.size(); i++) {
            // The square root path has to match bit for bit. The other samplers get a tolerance of
            // 1e-13, relative for values above 1 in magnitude and absolute below.
            if (k == 4)
                ASSERT_EQ(bits_of(x[i]), bits_of(y[i]));
            else
                ASSERT_NEAR(x[i], y[i], 1e-13 * std::max(1.0, std::fabs(x[i]))) << k << " " << i;
        }
        EXPECT_EQ(a->pos, b->pos);
        k++;
    }
}

TEST(Transforms, EdgeValuesAndRefusals) {
    // A uniform of exactly 0: log 0 = -inf, negated +inf, log +inf = +inf.
    dist_rng zero = scripted_rng({0, 0});
    double v[2];
    ASSERT_TRUE(tessary_gumbel(v, 1, 0.0, 1.0, zero.get()));
    // The scale of 1 enters as a factor of -1, so the +inf from the outer log ends as -inf.
    EXPECT_EQ(v[0], -std::numeric_limits<double>::infinity());

    // Pareto never goes below its minimum.
    dist_rng rng = seeded_rng(4);
    std::vector<double> x(100000);
    ASSERT_TRUE(tessary_pareto(x.data(), x.size(), 2.5, 0.8, rng.get()));
    // The exponent e / k is never negative, so the exponential is at least 1 and the product at
    // least the minimum. A kernel that rounded below 1 near e = 0 would show up here.
    EXPECT_GE(*std::min_element(x.begin(), x.end()), 2.5);

    // NaN parameters pass the checks and give NaN.
    ASSERT_TRUE(tessary_lognormal(v, 1, std::nan(""), 1.0, rng.get()));
    // The NaN is in the location; the scale of 1 is valid, so the call succeeds and the NaN passes
    // through the arithmetic.
    EXPECT_TRUE(std::isnan(v[0]));

    // call receives a valid array, which the rows testing a null array ignore.
    struct refusal {
        const char *msg;
        std::function<bool(double *, tessary_rng *)> call;
    };
    // Each row breaks a single argument and keeps the others valid, so the refusal can be traced
    // to it: a zero or negative scale, shape or minimum, or a null array with n = 1.
    const refusal refusals[] = {
        {"invalid arguments to tessary_lognormal", [](double *p, tessary_rng *g) { return tessary_lognormal(p, 1, 0, 0, g); }},
        {"invalid arguments to tessary_lognormal", [](double *, tessary_rng *g) { return tessary_lognormal(nullptr, 1, 0, 1, g); }},
        {"invalid arguments to tessary_gumbel", [](double *p, tessary_rng *g) { return tessary_gumbel(p, 1, 0, -1, g); }},
        {"invalid arguments to tessary_gumbel", [](double *, tessary_rng *g) { return tessary_gumbel(nullptr, 1, 0, 1, g); }},
        {"invalid arguments to tessary_pareto", [](double *p, tessary_rng *g) { return tessary_pareto(p, 1, 0, 1, g); }},
        {"invalid arguments to tessary_pareto", [](double *p, tessary_rng *g) { return tessary_pareto(p, 1, 1, 0, g); }},
        {"invalid arguments to tessary_pareto", [](double *, tessary_rng *g) { return tessary_pareto(nullptr, 1, 1, 1, g); }},
        {"invalid arguments to tessary_weibull", [](double *p, tessary_rng *g) { return tessary_weibull(p, 1, 0, 1, g); }},
        {"invalid arguments to tessary_weibull", [](double *p, tessary_rng *g) { return tessary_weibull(p, 1, 1, -2, g); }},
        {"invalid arguments to tessary_weibull", [](double *, tessary_rng *g) { return tessary_weibull(nullptr, 1, 1, 1, g); }},
        {"invalid arguments to tessary_skew_normal", [](double *p, tessary_rng *g) { return tessary_skew_normal(p, 1, 0, 0, 1, g); }},
        {"invalid arguments to tessary_skew_normal", [](double *, tessary_rng *g) { return tessary_skew_normal(nullptr, 1, 0, 1, 1, g); }},
    };
    for (const refusal &r : refusals) {
        // A partly used word is set up because a refusal must leave even that alone, unlike an
        // accepted call with n = 0, which drops it.
        rng->byte_offset = 3;
        const int pos = rng->pos;
        EXPECT_FALSE(r.call(v, rng.get())) << r.msg;
        EXPECT_STREQ(tessary_last_error(rng.get()), r.msg);
        EXPECT_EQ(rng->pos, pos) << r.msg;
        EXPECT_EQ(rng->byte_offset, 3) << r.msg;
        // With a null generator there is nowhere to read a message from, so only the return value
        // is checked.
        EXPECT_FALSE(r.call(v, nullptr)) << r.msg;
        dist_rng invalid(tessary_create("nope"));
        EXPECT_FALSE(r.call(v, invalid.get())) << r.msg;
    }
    // Any location and any skew-normal shape are accepted.
    ASSERT_TRUE(tessary_skew_normal(v, 2, -1e300, 1.0, -1e300, rng.get()));
    // The last refusal left its message on this same generator; the successful call above must
    // have cleared it.
    EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
}

// Either side of the shape whose square overflows the values agree to
// double precision: delta is 1 and c = 1 / |alpha| on both.
TEST(Transforms, SkewNormalShapesAroundTheOverflow) {
    // 1.3e154 squared is about 1.69e308 and still finite, while 1.4e154 squared, about 1.96e308,
    // exceeds the largest double. The same seed on both sides gives both calls the same normals.
    std::vector<double> below(300), above(300);
    dist_rng a = seeded_rng(7), b = seeded_rng(7);
    ASSERT_TRUE(tessary_skew_normal(below.data(), below.size(), 1.0, 2.0, 1.3e154, a.get()));
    ASSERT_TRUE(tessary_skew_normal(above.data(), above.size(), 1.0, 2.0, 1.4e154, b.get()));
    for (size_t i = 0; i < below.size(); i++) {
        // With delta = 1 and a negligible c, each value is 1 + 2 * |Z1|, so it cannot fall below
        // the location.
        EXPECT_GE(above[i], 1.0);
        EXPECT_NEAR(above[i], below[i], 1e-15 * std::fabs(below[i])) << i;
    }
}

// 2 * 10^5 draws each against the exact distribution function. The skew
// normal with shape 1 has the distribution function Phi(z)^2.
TEST(Transforms, KolmogorovSmirnov) {
    struct row {
        const char *what;
        sampler s;
        std::function<double(double)> cdf;
    };
    const double pi = 3.141592653589793;
    const row rows[] = {
        {"lognormal", [](double *x, size_t n, tessary_rng *g) { return tessary_lognormal(x, n, 0.3, 0.6, g); },
         [](double v) { return v <= 0 ? 0.0 : normal_cdf((std::log(v) - 0.3) / 0.6); }},
        {"gumbel", [](double *x, size_t n, tessary_rng *g) { return tessary_gumbel(x, n, -2.0, 1.5, g); },
         [](double v) { return std::exp(-std::exp(-(v + 2.0) / 1.5)); }},
        {"pareto", [](double *x, size_t n, tessary_rng *g) { return tessary_pareto(x, n, 2.0, 2.5, g); },
         [](double v) { return v < 2.0 ? 0.0 : 1.0 - std::pow(2.0 / v, 2.5); }},
        {"weibull", [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 0.7, 3.0, g); },
         [](double v) { return v <= 0 ? 0.0 : -std::expm1(-std::pow(v / 3.0, 0.7)); }},
        {"weibull k = 2", [](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 2.0, 1.5, g); },
         [](double v) { return v <= 0 ? 0.0 : -std::expm1(-(v / 1.5) * (v / 1.5)); }},
        {"skew normal", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, 1.0, 2.0, 1.0, g); },
         [](double v) {
             // Standardizes with location 1 and scale 2 before squaring; at v = 1 the result is
             // 0.5 * 0.5 = 0.25.
             const double p = normal_cdf((v - 1.0) / 2.0);
             return p * p;
         }},
        {"skew normal, negative shape", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, 0.0, 1.0, -1.0, g); },
         [](double v) {
             // Shape -1 mirrors shape 1, so F(v) = 1 - Phi(-v)^2, and q is Phi(-v). At v = 0 this
             // gives 1 - 0.25 = 0.75.
             const double q = 1.0 - normal_cdf(v);
             return 1.0 - q * q;
         }},
        // Shapes whose square overflows (before: every value xi): the
        // half-normal laws they tend to.
        {"skew normal, shape 1e200", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, 0.0, 1.0, 1e200, g); },
         [](double v) { return v <= 0 ? 0.0 : 2 * normal_cdf(v) - 1; }},
        {"skew normal, shape -1e300", [](double *x, size_t n, tessary_rng *g) { return tessary_skew_normal(x, n, 2.0, 3.0, -1e300, g); },
         [](double v) { return v >= 2.0 ? 1.0 : 2 * normal_cdf((v - 2.0) / 3.0); }},
    };
    for (const row &r : rows) {
        // Every row starts from the same seed, so its outcome is repeatable and does not depend on
        // the rows before it.
        dist_rng rng = seeded_rng(1234);
        std::vector<double> x(200000);
        ASSERT_TRUE(r.s(x.data(), x.size(), rng.get()));
        EXPECT_LT(ks_statistic(x, r.cdf), 1.95) << r.what;
    }
    // A strong skew by its first two moments.
    dist_rng rng = seeded_rng(1234);
    std::vector<double> x(400000);
    ASSERT_TRUE(tessary_skew_normal(x.data(), x.size(), 0.0, 1.0, 5.0, rng.get()));
    double mean = 0, sq = 0;
    for (double v : x) mean += v, sq += v * v;
    mean /= x.size();
    const double var = sq / x.size() - mean * mean;
    // The same delta as in the sampler, with 26 = 5^2 + 1; it is about 0.981.
    const double delta = 5.0 / std::sqrt(26.0);
    // The expected mean is about 0.782 and the variance about 0.388. With 400000 draws the
    // standard error of the mean is near 0.001, so 0.005 leaves room for about five of them.
    EXPECT_NEAR(mean, delta * std::sqrt(2 / pi), 0.005);
    EXPECT_NEAR(var, 1 - 2 * delta * delta / pi, 0.005);
}
