// The planner of the requests with parameters per value (tessary_<law>_v):
// each path against the scalar calls it stands for, pieces, values not
// drawn and refusals; then the continuous laws and the integers: values per
// value against each value's own law, and the refused and degenerate
// elements as R's r* functions have them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dist/per_value.h"
#include "gamma_helpers.h"

using namespace gamma_test;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::nan("");
using arrays = std::vector<std::vector<double>>;

// A continuous law: its _v function over arrays, its scalar call for one
// tuple, and its distribution function for one tuple.
struct law {
    const char *name;
    std::function<bool(double *, size_t, const arrays &, unsigned char *, tessary_rng *)> v;
    std::function<bool(double *, size_t, const double *, tessary_rng *)> scalar;
    std::function<double(double, const double *)> cdf;
};

double norm_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// Owen's T(h, a) by Simpson's rule on [0, a] (|a| moderate).
double owen_t(double h, double a) {
    const int m = 400;
    const double step = a / m;
    double s = 0;
    for (int i = 0; i <= m; i++) {
        const double x = i * step, f = std::exp(-0.5 * h * h * (1 + x * x)) / (1 + x * x);
        s += f * (i == 0 || i == m ? 1 : i % 2 ? 4 : 2);
    }
    return s * step / 3 / (2 * M_PI);
}

double skew_cdf(double z, double alpha) {
    if (alpha == inf) return z <= 0 ? 0 : 2 * norm_cdf(z) - 1;
    if (alpha == -inf) return z >= 0 ? 1 : 2 * norm_cdf(z);
    return norm_cdf(z) - 2 * owen_t(z, alpha);
}

#define V1(fn) [](double *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) { \
    return fn(x, n, a[0].data(), a[0].size(), s, g); }
#define V2(fn) [](double *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) { \
    return fn(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), s, g); }

const std::vector<law> &laws() {
    static const std::vector<law> t = {
        {"unif", V2(tessary_unif_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_unif(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return x <= a[0] ? 0 : x >= a[1] ? 1 : (x - a[0]) / (a[1] - a[0]); }},
        {"normal", V2(tessary_normal_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_normal(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return norm_cdf((x - a[0]) / a[1]); }},
        {"exp", V1(tessary_exp_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_exp(x, n, a[0], g); },
         [](double x, const double *a) { return x <= 0 ? 0 : -std::expm1(-x / a[0]); }},
        {"lognormal", V2(tessary_lognormal_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_lognormal(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return x <= 0 ? 0 : norm_cdf((std::log(x) - a[0]) / a[1]); }},
        {"gumbel", V2(tessary_gumbel_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_gumbel(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return std::exp(-std::exp(-(x - a[0]) / a[1])); }},
        {"pareto", V2(tessary_pareto_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_pareto(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return x <= a[0] ? 0 : 1 - std::pow(a[0] / x, a[1]); }},
        {"weibull", V2(tessary_weibull_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_weibull(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return x <= 0 ? 0 : -std::expm1(-std::pow(x / a[1], a[0])); }},
        {"skew_normal",
         [](double *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
             return tessary_skew_normal_v(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), a[2].data(),
                                          a[2].size(), s, g);
         },
         [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_skew_normal(x, n, a[0], a[1], a[2], g); },
         [](double x, const double *a) { return skew_cdf((x - a[0]) / a[1], a[2]); }},
        {"cauchy", V2(tessary_cauchy_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_cauchy(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return 0.5 + std::atan((x - a[0]) / a[1]) / M_PI; }},
        {"logistic", V2(tessary_logistic_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_logistic(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return 1 / (1 + std::exp(-(x - a[0]) / a[1])); }},
        {"laplace", V2(tessary_laplace_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_laplace(x, n, a[0], a[1], g); },
         [](double x, const double *a) {
             const double z = (x - a[0]) / a[1];
             return z < 0 ? 0.5 * std::exp(z) : 1 - 0.5 * std::exp(-z);
         }},
        {"gamma", V2(tessary_gamma_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_gamma(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return gamma_p(a[0], x / a[1]); }},
        {"chi2", V1(tessary_chi2_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_chi2(x, n, a[0], g); },
         [](double x, const double *a) { return gamma_p(a[0] / 2, x / 2); }},
        {"beta", V2(tessary_beta_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_beta(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return beta_i(a[0], a[1], x); }},
        {"t", V1(tessary_t_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_t(x, n, a[0], g); },
         [](double x, const double *a) { return student_cdf(a[0], x); }},
        {"f", V2(tessary_f_v), [](double *x, size_t n, const double *a, tessary_rng *g) {
             return tessary_f(x, n, a[0], a[1], g); },
         [](double x, const double *a) { return f_cdf(a[0], a[1], x); }},
    };
    return t;
}

const law &find(const std::string &name) {
    for (const law &l : laws())
        if (name == l.name) return l;
    throw std::runtime_error("no law " + name);
}

// Mixed valid parameters of each law: arrays of coprime lengths.
arrays mixed(const std::string &name) {
    if (name == "unif") return {{0, -5, 2}, {3, 5, 2.5, 100}};
    if (name == "normal") return {{0, 10, -3}, {1, 2, 0.5, 3}};
    if (name == "exp") return {{1, 0.25, 4, 7}};
    if (name == "lognormal") return {{0, 1, -2}, {1, 0.5, 2, 0.1}};
    if (name == "gumbel") return {{0, 3, -1}, {1, 2, 0.3, 5}};
    if (name == "pareto") return {{1, 0.5, 2.5}, {3, 0.5, 1, 7}};
    if (name == "weibull") return {{1, 2, 0.7, 3.5, 0.3}, {1, 2, 0.5}};
    if (name == "skew_normal") return {{0, 1, -2}, {1, 2, 0.5, 3}, {3, -0.5, inf, -inf, 0, 20}};
    if (name == "cauchy" || name == "logistic" || name == "laplace") return {{0, 5, -1}, {1, 0.5, 2, 3}};
    if (name == "gamma") return {{0.4, 1, 3.5, 0.05, 30}, {1, 2, 0.5}};
    if (name == "chi2") return {{1, 5, 0.5, 0.1, 40}};
    if (name == "beta") return {{0.5, 2, 0.01, 30}, {0.7, 3, 1}};
    if (name == "t") return {{1.5, 5, 0.3, 100, 1}};
    if (name == "f") return {{1.2, 4, 0.5, 20}, {3, 7, 0.8}};
    throw std::runtime_error("no parameters for " + name);
}

std::vector<double> tuple_at(const arrays &a, size_t i) {
    std::vector<double> t;
    for (const auto &p : a) t.push_back(p[i % p.size()]);
    return t;
}

bool same_values(const std::vector<double> &a, const std::vector<double> &b) { return same_bits(a, b); }

uint64_t bits_of_double(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// ---- The planner ------------------------------------------------------------

// Equal elements: exactly the scalar call's values and words, for every law.
TEST(PerValuePlanner, EqualElementsAreTheScalarCall) {
    for (const law &l : laws()) {
        arrays a = mixed(l.name);
        for (auto &p : a) p.assign(p.size(), p[1]);  // every element the second
        const std::vector<double> t = tuple_at(a, 0);
        rng_ptr g1 = seeded(11), g2 = seeded(11);
        std::vector<double> x(1000), y(1000);
        ASSERT_TRUE(l.v(x.data(), x.size(), a, nullptr, g1.get())) << l.name;
        ASSERT_TRUE(l.scalar(y.data(), y.size(), t.data(), g2.get())) << l.name;
        EXPECT_TRUE(same_values(x, y)) << l.name;
        EXPECT_TRUE(same_stream(g1.get(), g2.get())) << l.name;
    }
    // The integers.
    const int32_t m[] = {-3, -3}, n[] = {9, 9, 9};
    rng_ptr g1 = seeded(12), g2 = seeded(12);
    std::vector<int32_t> x(777), y(777);
    ASSERT_TRUE(tessary_int_v(x.data(), x.size(), m, 2, n, 3, nullptr, g1.get()));
    ASSERT_TRUE(tessary_int(y.data(), y.size(), -3, 9, g2.get()));
    EXPECT_EQ(x, y);
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));
}

// A short period (grouped laws): one scalar call per position, in order.
TEST(PerValuePlanner, ShortPeriodIsOneCallPerPosition) {
    const int32_t m[] = {1, -10}, n[] = {6, 100};
    rng_ptr g1 = seeded(13), g2 = seeded(13);
    std::vector<int32_t> x(1001);
    ASSERT_TRUE(tessary_int_v(x.data(), x.size(), m, 2, n, 2, nullptr, g1.get()));
    for (size_t j = 0; j < 2; j++) {
        std::vector<int32_t> y((x.size() - j + 1) / 2);
        ASSERT_TRUE(tessary_int(y.data(), y.size(), m[j], n[j], g2.get()));
        for (size_t k = 0; k < y.size(); k++) ASSERT_EQ(x[j + 2 * k], y[k]) << j << " " << k;
    }
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));

    const double lambda[] = {4, 100, 0.5};
    rng_ptr h1 = seeded(14), h2 = seeded(14);
    std::vector<int64_t> c(900);
    ASSERT_TRUE(tessary_poisson_v(c.data(), c.size(), lambda, 3, nullptr, h1.get()));
    for (size_t j = 0; j < 3; j++) {
        std::vector<int64_t> y(300);
        ASSERT_TRUE(tessary_poisson(y.data(), y.size(), lambda[j], h2.get()));
        for (size_t k = 0; k < y.size(); k++) ASSERT_EQ(c[j + 3 * k], y[k]) << j << " " << k;
    }
    EXPECT_TRUE(same_stream(h1.get(), h2.get()));
}

// Few distinct sets: one scalar call per set in order of first appearance,
// each value taking the next of its set's.
TEST(PerValuePlanner, FewDistinctSetsAreOneCallPerSet) {
    std::vector<double> lambda(100);
    for (size_t i = 0; i < lambda.size(); i++) lambda[i] = i % 3 == 0 ? 20 : i % 7 == 0 ? 0.5 : 5;
    const size_t n = 3000;
    rng_ptr g1 = seeded(15), g2 = seeded(15);
    std::vector<int64_t> x(n);
    ASSERT_TRUE(tessary_poisson_v(x.data(), n, lambda.data(), lambda.size(), nullptr, g1.get()));
    for (double set : {20.0, 5.0, 0.5}) {  // the order of first appearance
        std::vector<size_t> where;
        for (size_t i = 0; i < n; i++)
            if (lambda[i % lambda.size()] == set) where.push_back(i);
        std::vector<int64_t> y(where.size());
        ASSERT_TRUE(tessary_poisson(y.data(), y.size(), set, g2.get()));
        for (size_t k = 0; k < y.size(); k++) ASSERT_EQ(x[where[k]], y[k]) << set << " " << k;
    }
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));
}

// The integers' few distinct pairs of bounds: one tessary_int call per pair.
// Integers with few distinct pairs in no short period are drawn per value
// (no grouping by pair): each value the draw of a one-value call.
TEST(PerValuePlanner, IntegersWithFewDistinctPairsGoPerValue) {
    std::vector<int32_t> m(100), n(100);
    for (size_t i = 0; i < m.size(); i++) {
        m[i] = i % 3 == 0 ? -7 : 1000;
        n[i] = i % 3 == 0 ? 7 : 2000000;
    }
    const size_t count = 3000;
    rng_ptr g1 = seeded(25), g2 = seeded(25);
    std::vector<int32_t> x(count);
    ASSERT_TRUE(tessary_int_v(x.data(), count, m.data(), m.size(), n.data(), n.size(), nullptr, g1.get()));
    for (size_t i = 0; i < count; i++) {
        int32_t y;
        ASSERT_TRUE(tessary_int(&y, 1, m[i % 100], n[i % 100], g2.get()));
        ASSERT_EQ(x[i], y) << i;
    }
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));
}

// The integers per value: each value the draw of a one-value tessary_int
// call, in value order.
TEST(PerValuePlanner, IntegersPerValueAreOneValueCalls) {
    std::vector<int32_t> m(100), n(101);
    for (size_t i = 0; i < m.size(); i++) m[i] = -int32_t(i) * 37;
    for (size_t i = 0; i < n.size(); i++) n[i] = int32_t(i * i) + (i == 50 ? INT32_MAX - 2500 : 0);
    m[7] = INT32_MIN;
    n[7] = INT32_MAX;  // the full range among them
    rng_ptr g1 = seeded(16), g2 = seeded(16);
    std::vector<int32_t> x(5000);
    ASSERT_TRUE(tessary_int_v(x.data(), x.size(), m.data(), m.size(), n.data(), n.size(), nullptr, g1.get()));
    for (size_t i = 0; i < x.size(); i++) {
        int32_t y;
        ASSERT_TRUE(tessary_int(&y, 1, m[i % m.size()], n[i % n.size()], g2.get()));
        ASSERT_EQ(x[i], y) << i;
    }
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));
}

// A request is made in pieces of TESSARY_V_PIECE values: 2^20 + 5 values
// are the request of the first 2^20 followed by that of the last 5 (their
// parameters recycled from value 2^20 on), for a law per value and a
// grouped one.
TEST(PerValuePlanner, PiecesAreRequestsOfTheirOwn) {
    const size_t n = TESSARY_V_PIECE + 5, r = TESSARY_V_PIECE % 3;
    const std::vector<double> mu = {0, 10, -3}, sigma = {1, 2};
    const std::vector<double> mu2 = {mu[r], mu[(r + 1) % 3], mu[(r + 2) % 3]};
    rng_ptr g1 = seeded(17), g2 = seeded(17);
    std::vector<double> x(n), y(n);
    ASSERT_TRUE(tessary_normal_v(x.data(), n, mu.data(), 3, sigma.data(), 2, nullptr, g1.get()));
    ASSERT_TRUE(tessary_normal_v(y.data(), TESSARY_V_PIECE, mu.data(), 3, sigma.data(), 2, nullptr, g2.get()));
    ASSERT_TRUE(tessary_normal_v(y.data() + TESSARY_V_PIECE, 5, mu2.data(), 3, sigma.data(), 2, nullptr, g2.get()));
    EXPECT_TRUE(same_values(x, y));
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));

    // Poisson: 2^20 values of period 3 are one piece with a short period;
    // the last 5 fall back to values per value.
    const double lambda[] = {4, 100, 0.5};
    const double lambda2[] = {lambda[r], lambda[(r + 1) % 3], lambda[(r + 2) % 3]};
    rng_ptr h1 = seeded(18), h2 = seeded(18);
    std::vector<int64_t> c(n), d(n);
    ASSERT_TRUE(tessary_poisson_v(c.data(), n, lambda, 3, nullptr, h1.get()));
    ASSERT_TRUE(tessary_poisson_v(d.data(), TESSARY_V_PIECE, lambda, 3, nullptr, h2.get()));
    ASSERT_TRUE(tessary_poisson_v(d.data() + TESSARY_V_PIECE, 5, lambda2, 3, nullptr, h2.get()));
    EXPECT_EQ(c, d);
    EXPECT_TRUE(same_stream(h1.get(), h2.get()));
}

// Values not drawn (marked on entry, a refused element, a NaN element):
// NaN with status 1 and no words; the others exactly the request of them
// alone.
TEST(PerValuePlanner, ValuesNotDrawnLeaveTheOthersAsTheirOwnRequest) {
    const std::vector<double> mu = {0, nan_, 10, -3, 1}, sigma = {1, 2, -1};  // -1: refused
    const size_t n = 60;
    std::vector<unsigned char> status(n, 0);
    status[4] = status[31] = 1;  // not to be drawn
    std::vector<double> want_mu, want_sigma;
    std::vector<unsigned char> drawn(n);
    for (size_t i = 0; i < n; i++) {
        const double m = mu[i % mu.size()], s = sigma[i % sigma.size()];
        drawn[i] = !status[i] && !std::isnan(m) && s >= 0;
        if (drawn[i]) {
            want_mu.push_back(m);
            want_sigma.push_back(s);
        }
    }
    rng_ptr g1 = seeded(19), g2 = seeded(19);
    std::vector<double> x(n), y(want_mu.size());
    ASSERT_TRUE(tessary_normal_v(x.data(), n, mu.data(), mu.size(), sigma.data(), sigma.size(), status.data(), g1.get()));
    ASSERT_TRUE(tessary_normal_v(y.data(), y.size(), want_mu.data(), y.size(), want_sigma.data(), y.size(), nullptr,
                                 g2.get()));
    for (size_t i = 0, k = 0; i < n; i++) {
        EXPECT_EQ(status[i], drawn[i] ? 0 : 1) << i;
        if (drawn[i]) EXPECT_EQ(bits_of_double(x[i]), bits_of_double(y[k++])) << i;
        else EXPECT_TRUE(std::isnan(x[i])) << i;
    }
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));

    // Without status a NaN element gives NaN, the others as their own request.
    const std::vector<double> mu3 = {0, nan_, 10};
    rng_ptr h1 = seeded(20), h2 = seeded(20);
    std::vector<double> a(30), b(20);
    const std::vector<double> mu_alone = {0, 10}, sigma1 = {2};
    ASSERT_TRUE(tessary_normal_v(a.data(), a.size(), mu3.data(), 3, sigma1.data(), 1, nullptr, h1.get()));
    ASSERT_TRUE(tessary_normal_v(b.data(), b.size(), mu_alone.data(), 2, sigma1.data(), 1, nullptr, h2.get()));
    for (size_t i = 0, k = 0; i < a.size(); i++) {
        if (i % 3 == 1) EXPECT_TRUE(std::isnan(a[i]));
        else EXPECT_EQ(bits_of_double(a[i]), bits_of_double(b[k++])) << i;
    }
    EXPECT_TRUE(same_stream(h1.get(), h2.get()));

    // The integers: TESSARY_NA_INT32 for m > n, with status.
    const int32_t m[] = {1, 5, 0}, nn[] = {6, 4};
    std::vector<unsigned char> st(6, 0);
    std::vector<int32_t> v(6);
    rng_ptr k1 = seeded(21);
    ASSERT_TRUE(tessary_int_v(v.data(), v.size(), m, 3, nn, 2, st.data(), k1.get()));
    for (size_t i = 0; i < v.size(); i++) {
        const bool refused = m[i % 3] > nn[i % 2];
        EXPECT_EQ(st[i], refused ? 1 : 0) << i;
        if (refused) EXPECT_EQ(v[i], TESSARY_NA_INT32);
        else EXPECT_TRUE(v[i] >= m[i % 3] && v[i] <= nn[i % 2]);
    }
}

// Without status a refused element used by some value fails the call with
// the law's message, the generator unchanged; one beyond the values used
// does not. Invalid arguments fail as a whole.
TEST(PerValuePlanner, RefusalsAndInvalidArguments) {
    rng_ptr g = seeded(22), before = copy_of(g.get());
    std::vector<double> x(10, 7.0);
    const double mu[] = {0, 1}, sigma[] = {1, 2, -1}, one[] = {1};
    EXPECT_FALSE(tessary_normal_v(x.data(), 3, mu, 2, sigma, 3, nullptr, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary_normal_v: every sigma must be finite and >= 0");
    EXPECT_TRUE(same_stream(g.get(), before.get()));
    EXPECT_TRUE(tessary_normal_v(x.data(), 2, mu, 2, sigma, 3, nullptr, g.get()));  // -1 not used
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);

    const int32_t m[] = {3}, n[] = {2};
    int32_t v[4];
    rng_ptr h = seeded(23), h0 = copy_of(h.get());
    EXPECT_FALSE(tessary_int_v(v, 4, m, 1, n, 1, nullptr, h.get()));
    EXPECT_STREQ(tessary_last_error(h.get()), "tessary_int_v: n must not be below m");
    EXPECT_TRUE(same_stream(h.get(), h0.get()));

    rng_ptr k = seeded(24), k0 = copy_of(k.get());
    unsigned char st[3] = {0, 0, 0};
    EXPECT_FALSE(tessary_normal_v(nullptr, 3, mu, 2, one, 1, st, k.get()));
    EXPECT_STREQ(tessary_last_error(k.get()), "invalid arguments to tessary_normal_v");
    EXPECT_FALSE(tessary_normal_v(x.data(), 3, mu, 0, one, 1, st, k.get()));
    EXPECT_FALSE(tessary_gamma_v(x.data(), 3, nullptr, 1, one, 1, st, k.get()));
    EXPECT_STREQ(tessary_last_error(k.get()), "invalid arguments to tessary_gamma_v");
    EXPECT_FALSE(tessary_int_v(v, 3, m, 1, nullptr, 1, nullptr, k.get()));
    EXPECT_STREQ(tessary_last_error(k.get()), "invalid arguments to tessary_int_v");
    EXPECT_TRUE(same_stream(k.get(), k0.get()));
    EXPECT_TRUE(tessary_skew_normal_v(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, k.get()));
    EXPECT_TRUE(tessary_int_v(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, k.get()));
}

// ---- The laws -----------------------------------------------------------------

// Every value per value follows its own law: the probability integral
// transforms of the values, each by the distribution function of its own
// parameters, are uniform (Kolmogorov-Smirnov), in both modes of the kernels.
TEST(PerValueLaws, EachValueFollowsItsOwnLaw) {
    for (const law &l : laws())
        for (int bx = 0; bx < 2; bx++) {
            const arrays a = mixed(l.name);
            rng_ptr g = seeded(100 + bx);
            tessary_bitexact(g.get(), bx);
            const size_t n = 20000;
            std::vector<double> x(n);
            ASSERT_TRUE(l.v(x.data(), n, a, nullptr, g.get())) << l.name;
            std::vector<double> u(n);
            for (size_t i = 0; i < n; i++) u[i] = l.cdf(x[i], tuple_at(a, i).data());
            EXPECT_LT(ks_scaled(u, [](double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }), 1.95)
                << l.name << " bitexact " << bx;
        }
}

// Refused and degenerate elements, as R's r* functions: alone (the constant
// path) and among ordinary elements (the path per value), where a
// degenerate value is its limit.
TEST(PerValueLaws, RefusedAndDegenerateElementsAsR) {
    const double refused = -12345;  // marks a refused tuple
    const struct {
        const char *law;
        std::vector<double> tuple;
        double want;
    } cases[] = {
        {"unif", {2, 2}, 2}, {"unif", {0, inf}, refused}, {"unif", {3, 1}, refused},
        {"normal", {5, 0}, 5}, {"normal", {inf, 1}, inf}, {"normal", {0, inf}, refused}, {"normal", {0, -1}, refused},
        {"exp", {0}, 0}, {"exp", {inf}, refused}, {"exp", {-1}, refused},
        {"lognormal", {-inf, 1}, 0}, {"lognormal", {inf, 1}, inf}, {"lognormal", {0, 0}, 1},
        {"lognormal", {0, inf}, refused},
        {"gumbel", {3, 0}, 3}, {"gumbel", {-inf, 2}, -inf}, {"gumbel", {0, -1}, refused},
        {"pareto", {0, 2}, 0}, {"pareto", {2, inf}, 2}, {"pareto", {1, 0}, refused}, {"pareto", {inf, 1}, refused},
        {"weibull", {2, 0}, 0}, {"weibull", {-1, 0}, 0}, {"weibull", {inf, 1}, refused},
        {"weibull", {1, inf}, refused}, {"weibull", {0, 1}, refused},
        {"skew_normal", {1, 0, 3}, 1}, {"skew_normal", {inf, 1, 0}, inf}, {"skew_normal", {0, inf, 1}, refused},
        {"cauchy", {2, 0}, 2}, {"cauchy", {-inf, 1}, -inf}, {"cauchy", {0, inf}, refused},
        {"logistic", {-inf, 1}, -inf}, {"logistic", {0, -1}, refused},
        {"laplace", {4, 0}, 4}, {"laplace", {1, -1}, refused},
        {"gamma", {0, 1}, 0}, {"gamma", {2, 0}, 0}, {"gamma", {-1, 0}, 0}, {"gamma", {inf, 1}, inf},
        {"gamma", {2, inf}, inf}, {"gamma", {-1, 1}, refused}, {"gamma", {1, -1}, refused},
        {"chi2", {0}, 0}, {"chi2", {inf}, refused}, {"chi2", {-1}, refused},
        {"beta", {inf, inf}, 0.5}, {"beta", {inf, 2}, 1}, {"beta", {2, 0}, 1}, {"beta", {0, 2}, 0},
        {"beta", {2, inf}, 0}, {"beta", {-1, 1}, refused},
        {"t", {0}, refused}, {"t", {-2}, refused},
        {"f", {inf, inf}, 1}, {"f", {0, 1}, refused}, {"f", {1, -1}, refused},
    };
    for (const auto &c : cases) {
        const law &l = find(c.law);
        const arrays ordinary = mixed(c.law);
        for (int path = 0; path < 2; path++) {
            // path 0: the tuple for every value; 1: value 0 among ordinary ones.
            arrays a;
            for (size_t q = 0; q < c.tuple.size(); q++)
                a.push_back(path == 0 ? std::vector<double>{c.tuple[q]}
                                      : std::vector<double>{c.tuple[q], ordinary[q][0], ordinary[q][1]});
            const std::string what = std::string(c.law) + " case " + std::to_string(&c - cases) + " path " +
                                     std::to_string(path);
            std::vector<double> x(6);
            std::vector<unsigned char> st(6, 0);
            rng_ptr g = seeded(30);
            ASSERT_TRUE(l.v(x.data(), x.size(), a, st.data(), g.get())) << what;
            if (c.want == refused) {
                EXPECT_EQ(st[0], 1) << what;
                EXPECT_TRUE(std::isnan(x[0])) << what;
                rng_ptr h = seeded(30);
                EXPECT_FALSE(l.v(x.data(), x.size(), a, nullptr, h.get())) << what;
                EXPECT_NE(std::string(tessary_last_error(h.get())).find(std::string("tessary_") + c.law + "_v"),
                          std::string::npos) << what;
            } else {
                EXPECT_EQ(st[0], 0) << what;
                EXPECT_EQ(x[0], c.want) << what;
                if (path == 1) {
                    EXPECT_TRUE(std::isfinite(x[1]) && std::isfinite(x[2])) << what;
                }
            }
        }
    }
}

// Degenerate values that still draw: beta(0, 0) a fair 0 or 1, t with
// infinite df a standard normal (the scalar tessary_norm's values), F with
// one infinite df a chi-square ratio.
TEST(PerValueLaws, DegenerateValuesThatDraw) {
    const double zero[] = {0}, infd[] = {inf}, d2[] = {3};
    rng_ptr g = seeded(31);
    std::vector<double> x(4000);
    ASSERT_TRUE(tessary_beta_v(x.data(), x.size(), zero, 1, zero, 1, nullptr, g.get()));
    size_t ones = 0;
    for (double v : x) {
        ASSERT_TRUE(v == 0 || v == 1);
        ones += v == 1;
    }
    EXPECT_NEAR(double(ones) / x.size(), 0.5, 0.04);

    rng_ptr g1 = seeded(32), g2 = seeded(32);
    std::vector<double> y(x.size());
    ASSERT_TRUE(tessary_t_v(x.data(), x.size(), infd, 1, nullptr, g1.get()));
    ASSERT_TRUE(tessary_norm(y.data(), y.size(), g2.get()));
    EXPECT_TRUE(same_values(x, y));

    ASSERT_TRUE(tessary_f_v(x.data(), x.size(), infd, 1, d2, 1, nullptr, g1.get()));
    EXPECT_LT(ks_scaled(x, [](double v) { return v <= 0 ? 0 : 1 - gamma_p(1.5, 1.5 / v); }), 1.95);
}

// An infinite alpha gives the half-normal times its sign, in every path:
// alone it takes the scalar call's words (the values of a finite alpha so
// large that c vanishes), among others its own values' law.
TEST(PerValueLaws, SkewNormalInfiniteAlpha) {
    const double xi[] = {1}, omega[] = {2}, alpha[] = {inf}, huge[] = {1e300};
    rng_ptr g1 = seeded(33), g2 = seeded(33);
    std::vector<double> x(1000), y(1000);
    ASSERT_TRUE(tessary_skew_normal_v(x.data(), x.size(), xi, 1, omega, 1, alpha, 1, nullptr, g1.get()));
    ASSERT_TRUE(tessary_skew_normal(y.data(), y.size(), xi[0], omega[0], huge[0], g2.get()));
    EXPECT_TRUE(same_values(x, y));
    EXPECT_TRUE(same_stream(g1.get(), g2.get()));
    const double minus[] = {-inf, -inf, -inf, -inf}, om2[] = {2, 3};
    ASSERT_TRUE(tessary_skew_normal_v(x.data(), x.size(), xi, 1, om2, 2, minus, 4, nullptr, g1.get()));
    for (double v : x) EXPECT_LE(v, 1.0);
}

}  // namespace

// The branch-free check of a request's tuples (valid) against the rule of
// each tuple (refuse) on every tuple of a table of edge elements.
TEST(PerValuePlanner, BulkCheckIsTheTupleRule) {
    const double big = std::numeric_limits<double>::max();
    const std::vector<double> e = {nan_, -inf, -big, -1, -0.0, 0, 0x1p-1074, 0x1p-58, 0x1p-57, 0.05, 0.5, 1,
                                   1.5, 2, 10, 0x1p53, 0x1p53 + 2, 0x1p60, 0x1p61, big, inf};
    EXPECT_EQ(tessary_impl::v_valid_disagrees(e.data(), e.size()), nullptr);
    EXPECT_EQ(tessary_impl::v_valid_disagrees_discrete(e.data(), e.size()), nullptr);
}
