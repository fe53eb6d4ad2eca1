// Discrete samplers: goodness of fit against exact probabilities in every
// regime (table, per-value methods, their boundaries, extreme parameters,
// the table's tails), the words they take, degenerate parameters and
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

#include "discrete_fixture.h"
#include "dist/discrete.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

using values = std::vector<int64_t>;

// Generator state, buffer position and byte offset: what a refused call
// must leave as it was.
struct snapshot {
    std::vector<uint64_t> state;
    int pos, off;
    explicit snapshot(const tessary_rng *g)
        : state(g->state, g->state + TESSARY_STATE_WORDS), pos(g->pos), off(g->byte_offset) {}
    bool operator==(const snapshot &o) const { return state == o.state && pos == o.pos && off == o.off; }
};

// Expects the call to be refused with msg, the generator untouched; then a
// null generator and an invalid one are refused too.
void expect_refused(const std::function<bool(tessary_rng *)> &call, const char *msg) {
    dist_rng g = seeded_rng(5);
    g->byte_offset = 3;
    const snapshot before(g.get());
    EXPECT_FALSE(call(g.get())) << msg;
    EXPECT_STREQ(tessary_last_error(g.get()), msg);
    EXPECT_TRUE(snapshot(g.get()) == before) << msg;
    EXPECT_FALSE(call(nullptr)) << msg;
    dist_rng invalid(tessary_create("nope"));
    EXPECT_FALSE(call(invalid.get())) << msg;
}

// Words a call consumed, counted from a fresh seeded generator: the place of
// the word that follows the call in the stream.
uint64_t words_taken(const std::function<void(tessary_rng *)> &call, int32_t seed = 77) {
    dist_rng a = seeded_rng(seed), b = seeded_rng(seed);
    call(a.get());
    const uint64_t next = next_word(a.get());
    for (uint64_t i = 0; i < 10000000; i++)
        if (next_word(b.get()) == next) return i;
    return ~uint64_t(0);
}

values poisson_values(size_t n, double lambda, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    EXPECT_TRUE(tessary_poisson(x.data(), n, lambda, g.get())) << tessary_last_error(g.get());
    return x;
}

// Per-value draws of one parameter: calls of 32 values, too few for the
// table.
values poisson_each_values(size_t n, double lambda, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    for (size_t i = 0; i < n; i += 32)
        EXPECT_TRUE(tessary_poisson(x.data() + i, std::min<size_t>(32, n - i), lambda, g.get()))
            << tessary_last_error(g.get());
    return x;
}

void expect_fit(const values &x, int64_t lo, int64_t hi, const std::function<long double(int64_t)> &p,
                const std::string &what) {
    const fit f = chi_square(x, lo, hi, p);
    EXPECT_LT(f.z, fit_z_max) << what << ": " << f.detail;
}

// The range a test tabulates: mean +- 12 sd within the support.
int64_t lower(double mean, double sd, int64_t lo = 0) {
    return std::max<int64_t>(lo, static_cast<int64_t>(std::floor(mean - 12 * sd)));
}
int64_t upper(double mean, double sd, int64_t hi = std::numeric_limits<int64_t>::max()) {
    return std::min<int64_t>(hi, static_cast<int64_t>(std::ceil(mean + 12 * sd + 30)));
}

}  // namespace

// ---- Poisson -----------------------------------------------------------------------

// The table (fixed lambda, many values) and the per-value methods on either
// side of their switch at 10, up to large means.
TEST(Poisson, FitsInEveryRegime) {
    const double lambdas[] = {1e-3, 0.5, 4, 9.99, 10, 10.5, 100, 3000, 2e5};
    int32_t seed = 100;
    for (double lambda : lambdas) {
        const double sd = std::sqrt(lambda);
        const int64_t lo = lower(lambda, sd), hi = upper(lambda, sd);
        auto p = [lambda](int64_t k) { return poisson_prob(k, lambda); };
        const size_t n = 400000;
        ASSERT_TRUE(table_pays(n, sd));
        expect_fit(poisson_values(n, lambda, seed++), lo, hi, p, "table, lambda " + std::to_string(lambda));
        expect_fit(poisson_each_values(n, lambda, seed++), lo, hi, p, "per value, lambda " + std::to_string(lambda));
        // Below the table's count a fixed-lambda call draws per value too.
        if (!table_pays(100, sd)) {
            dist_rng g = seeded_rng(seed++);
            values x(n);
            for (size_t i = 0; i < n; i += 100) ASSERT_TRUE(tessary_poisson(x.data() + i, 100, lambda, g.get()));
            expect_fit(x, lo, hi, p, "fixed lambda, 100 per call, lambda " + std::to_string(lambda));
        }
    }
}

// Means far beyond any table: the values keep their 64-bit counts and the
// law's cells (PTRS takes the integer part of lambda apart, so no rounding
// at the magnitude of lambda moves them).
TEST(Poisson, HugeMeans) {
    for (double lambda : {1e12, 0x1p60}) {
        const values x = poisson_values(200000, lambda, 9);
        const long double sd = std::sqrt(static_cast<long double>(lambda));
        // Cells of a quarter sd, exact probabilities by the recurrence from
        // the mode in long double.
        const int64_t mode = static_cast<int64_t>(lambda);
        const int64_t width = static_cast<int64_t>(sd / 4);
        std::vector<int64_t> cell(x.size());
        for (size_t i = 0; i < x.size(); i++) {
            const int64_t d = x[i] - mode;
            cell[i] = (d >= 0 ? d / width : (d - width + 1) / width) + 1000;
        }
        if (lambda > 1e15) {
            // At 2^60 the recurrence would take too long: the mean and the
            // variance, and every value near lambda.
            long double mean = 0, var = 0;
            for (int64_t v : x) mean += static_cast<long double>(v - mode);
            mean /= x.size();
            for (int64_t v : x) var += (v - mode - mean) * (v - mode - mean);
            var /= x.size();
            EXPECT_LT(std::fabs(static_cast<double>(mean / sd)), 5.0 / std::sqrt(200000.0));
            EXPECT_NEAR(static_cast<double>(var / (sd * sd)), 1.0, 0.02);
            continue;
        }
        std::vector<long double> cells(2000, 0);
        const long double l = lambda;
        long double p = poisson_prob(mode, l);
        for (int64_t d = 0; d < 1000 * width && p > 1e-25L; d++) {
            cells[d / width + 1000] += p;
            p *= l / (mode + d + 1);
        }
        p = poisson_prob(mode, l);
        for (int64_t d = 0; d > -1000 * width && p > 1e-25L; d--) {
            p *= (mode + d) / l;
            cells[(d - 1 - width + 1) / width + 1000] += p;
        }
        expect_fit(cell, 980, 1020, [&](int64_t c) { return cells[c]; }, "lambda 1e12");
    }
}

TEST(Poisson, DegenerateAndRefused) {
    dist_rng g = seeded_rng(3);
    const snapshot before(g.get());
    values x(5, 7);
    ASSERT_TRUE(tessary_poisson(x.data(), 5, 0.0, g.get()));
    EXPECT_EQ(x, values(5, 0));
    EXPECT_TRUE(snapshot(g.get()) == before);  // no words for lambda 0
    const double each[] = {0.0, 0.0};
    ASSERT_TRUE(tessary_poisson_each(x.data(), 2, each, g.get()));
    EXPECT_TRUE(snapshot(g.get()) == before);
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);

    const char *msg = "tessary_poisson: lambda must be a number in [0, 2^60]";
    for (double bad : {-1.0, -0.0 - 1e-300, std::nan(""), std::numeric_limits<double>::infinity(), 0x1p60 * 1.0000001})
        expect_refused([bad](tessary_rng *r) { int64_t v; return tessary_poisson(&v, 1, bad, r); }, msg);
    expect_refused([](tessary_rng *r) { return tessary_poisson(nullptr, 1, 1.0, r); },
                   "invalid arguments to tessary_poisson");
    const double mixed[] = {1.0, 2.0, -3.0};
    expect_refused([&](tessary_rng *r) { int64_t v[3]; return tessary_poisson_each(v, 3, mixed, r); },
                   "tessary_poisson_each: every lambda must be a number in [0, 2^60]");
    expect_refused([](tessary_rng *r) { int64_t v[3]; return tessary_poisson_each(v, 3, nullptr, r); },
                   "invalid arguments to tessary_poisson_each");
}

// The words each method takes: the table one per value, inversion one per
// value (its rare redraws aside), PTRS two per attempt, a partly used word
// dropped first.
TEST(Poisson, WordsTaken) {
    EXPECT_EQ(words_taken([](tessary_rng *g) { values x(5000); tessary_poisson(x.data(), 5000, 30.0, g); }), 5000u);
    EXPECT_EQ(words_taken([](tessary_rng *g) { values x(20); tessary_poisson(x.data(), 20, 3.0, g); }), 20u);
    // 100 values of lambda 50: too few for the table (64 + 8 sqrt(50)).
    const uint64_t ptrs = words_taken([](tessary_rng *g) { values x(100); tessary_poisson(x.data(), 100, 50.0, g); });
    EXPECT_EQ(ptrs % 2, 0u);
    EXPECT_GE(ptrs, 200u);
    EXPECT_LT(ptrs, 260u);
    EXPECT_EQ(words_taken([](tessary_rng *g) { uint8_t b; tessary_uint8(&b, 1, 0, g);
                                               values x(3); tessary_poisson(x.data(), 3, 2.0, g); }), 4u);
}

// ---- Geometric -----------------------------------------------------------------------

TEST(Geometric, FitsAndEdges) {
    int32_t seed = 300;
    for (double p : {0.9, 0.5, 0.1, 0.003, 1e-7}) {
        const double q = 1 - p, mean = q / p, sd = std::sqrt(q) / p;
        auto prob = [p](int64_t k) { return p * std::pow(1.0L - p, static_cast<long double>(k)); };
        for (size_t n : {size_t(300000), size_t(50)}) {
            dist_rng g = seeded_rng(seed++);
            values x(300000);
            for (size_t i = 0; i < x.size(); i += n) ASSERT_TRUE(tessary_geometric(x.data() + i, n, p, g.get()));
            if (p > 1e-6) {
                expect_fit(x, 0, upper(mean, sd), prob, "geometric " + std::to_string(p) + " n " + std::to_string(n));
            } else {
                // Cells of equal probability: floor(k p') on the continuous scale.
                std::vector<int64_t> cell(x.size());
                for (size_t i = 0; i < x.size(); i++) cell[i] = std::min<int64_t>(x[i] / 1000000, 100);
                expect_fit(cell, 0, 100, [p](int64_t c) {
                    const long double a = std::pow(1.0L - p, 1e6L * c);
                    return c == 100 ? a : a - a * std::pow(1.0L - p, 1e6L);
                }, "geometric 1e-7");
            }
        }
    }
    dist_rng g = seeded_rng(1);
    const snapshot before(g.get());
    values x(4, 9);
    ASSERT_TRUE(tessary_geometric(x.data(), 4, 1.0, g.get()));
    EXPECT_EQ(x, values(4, 0));
    EXPECT_TRUE(snapshot(g.get()) == before);
    // The smallest p: values stay in range (u of 2^-53 gives about 36.7 / p).
    dist_rng zero = scripted_rng({~uint64_t(0), 0});
    ASSERT_TRUE(tessary_geometric(x.data(), 1, 0x1p-57, zero.get()));
    EXPECT_GT(x[0], int64_t(5e18));
    for (double bad : {0.0, 0x1p-58, 1.5, -0.5, std::nan("")})
        expect_refused([bad](tessary_rng *r) { int64_t v; return tessary_geometric(&v, 1, bad, r); },
                       "tessary_geometric: p must be a number in [2^-57, 1]");
}

// ---- The table's tails -----------------------------------------------------------------

namespace {

double pois_up(const void *c, int64_t k) { return *static_cast<const double *>(c) / (k + 1); }
double pois_down(const void *c, int64_t k) { return k / *static_cast<const double *>(c); }

struct binom_ctx {
    int64_t n;
    double r;  // p / q
};
double binom_up(const void *c, int64_t k) {
    const binom_ctx &b = *static_cast<const binom_ctx *>(c);
    return static_cast<double>(b.n - k) / static_cast<double>(k + 1) * b.r;
}
double binom_down(const void *c, int64_t k) {
    const binom_ctx &b = *static_cast<const binom_ctx *>(c);
    return static_cast<double>(k) / static_cast<double>(b.n - k + 1) / b.r;
}

}  // namespace

// With a coarse cut most of the mass sits in the escapes, so the tails'
// envelopes, their rejection and the escape acceptance are all exercised:
// an unbounded right tail (Poisson), and tails that end at the support's
// ends (binomial).
TEST(LawTable, TailsAreExact) {
    {
        const double lambda = 40;
        const ratio_law law{0, std::numeric_limits<int64_t>::max(), 40, &lambda, pois_up, pois_down, nullptr};
        law_table t;
        ASSERT_TRUE(build_law_table(law, 1000, t, 0.3));
        EXPECT_TRUE(t.left.present && t.right.present);
        EXPECT_LT(t.values, 25u);
        dist_rng g = seeded_rng(12);
        values x(300000);
        word_source ws(g.get());
        draw_from_table(t, x.data(), x.size(), ws);
        ws.store();
        expect_fit(x, 0, 140, [](int64_t k) { return poisson_prob(k, 40); }, "poisson 40, cut 0.3");
    }
    {
        const binom_ctx b{30, 0.25 / 0.75};
        const ratio_law law{0, 30, 7, &b, binom_up, binom_down, nullptr};
        law_table t;
        ASSERT_TRUE(build_law_table(law, 1000, t, 0.05));
        dist_rng g = seeded_rng(13);
        values x(300000);
        word_source ws(g.get());
        draw_from_table(t, x.data(), x.size(), ws);
        expect_fit(x, 0, 30, [](int64_t k) { return binomial_prob(k, 30, 0.25); }, "binomial 30 0.25, cut 0.05");
    }
}

// max_values bounds the whole bulk, the mode included, whichever side holds
// the values: a flat law on 0..10 (11 values) with its mode at either end is
// refused with 10 and accepted with 11.
TEST(LawTable, MaxValuesCountsTheWholeBulk) {
    auto flat = [](const void *, int64_t) { return 1.0; };
    for (int64_t mode : {0, 10}) {
        const ratio_law law{0, 10, mode, nullptr, flat, flat, nullptr};
        law_table t;
        EXPECT_FALSE(build_law_table(law, 10, t)) << "mode " << mode;
        ASSERT_TRUE(build_law_table(law, 11, t)) << "mode " << mode;
        EXPECT_EQ(t.values, 11u) << "mode " << mode;
    }
}

// The integer alias construction gives each entry exactly its count of the
// 2^64 words: counted column by column.
TEST(LawTable, AliasCountsAreExact) {
    std::vector<uint64_t> counts = {uint64_t(1) << 62, 3, (uint64_t(1) << 63) - 3, 0, uint64_t(1) << 62};
    const std::vector<uint64_t> want = counts;
    std::vector<uint64_t> entry;
    int bits = 0;
    ASSERT_TRUE(build_alias(counts, entry, bits));
    ASSERT_EQ(bits, 3);
    const uint64_t capacity = uint64_t(1) << 61, mask = 7;
    std::vector<uint64_t> got(8, 0);
    for (uint32_t j = 0; j < 8; j++) {
        const uint64_t thr = entry[j] >> bits, alias = entry[j] & mask;
        got[j] += thr;
        got[alias] += capacity - thr;
    }
    got.resize(want.size());
    EXPECT_EQ(got, want);
    // The pick agrees: the first word of a column gives the column itself
    // unless its threshold is 0, the last word its alias.
    for (uint32_t j = 0; j < 8; j++) {
        const uint64_t thr = entry[j] >> bits, alias = entry[j] & mask;
        const uint64_t first = uint64_t(j) << 61, last = first | (capacity - 1);
        EXPECT_EQ(alias_pick(entry.data(), bits, first), thr > 0 ? j : alias);
        EXPECT_EQ(alias_pick(entry.data(), bits, last), alias);
    }
}

// ---- Cauchy, logistic, Laplace --------------------------------------------------------

namespace {

using real_sampler = std::function<bool(double *, size_t, tessary_rng *)>;

}  // namespace

TEST(LocationScale, ComposedFromTheFills) {
    // Cauchy: all Z0, then Z1 in blocks of 128.
    for (size_t n : {size_t(1), size_t(300)}) {
        dist_rng a = seeded_rng(21), b = seeded_rng(21);
        std::vector<double> x(n), z0(n), z1(n);
        ASSERT_TRUE(tessary_cauchy(x.data(), n, 2.0, 3.0, a.get()));
        fill_norm(z0.data(), n, b.get());
        for (size_t d = 0; d < n; d += 128) fill_norm(z1.data() + d, std::min<size_t>(128, n - d), b.get());
        for (size_t i = 0; i < n; i++) ASSERT_EQ(bits_of(x[i]), bits_of((z0[i] / z1[i]) * 3.0 + 2.0)) << i;
        EXPECT_EQ(next_word(a.get()), next_word(b.get()));
    }
    // Laplace: all exponentials, then a sign word per 64 values.
    for (size_t n : {size_t(1), size_t(64), size_t(130)}) {
        dist_rng a = seeded_rng(22), b = seeded_rng(22);
        std::vector<double> x(n), e(n);
        ASSERT_TRUE(tessary_laplace(x.data(), n, -1.0, 0.5, a.get()));
        fill_exp(e.data(), n, b.get());
        for (size_t i = 0; i < n; i += 64) {
            const uint64_t s = next_word(b.get());
            for (size_t j = i; j < std::min(n, i + 64); j++)
                ASSERT_EQ(bits_of(x[j]), bits_of(((s >> (j - i)) & 1 ? -e[j] : e[j]) * 0.5 + -1.0)) << j;
        }
        EXPECT_EQ(next_word(a.get()), next_word(b.get()));
    }
    // Logistic with the own log: log(u / (1 - u)).
    dist_rng a = seeded_rng(23), b = seeded_rng(23);
    a->bitexact = true;
    std::vector<double> x(200), u(200);
    ASSERT_TRUE(tessary_logistic(x.data(), 200, 1.0, 2.0, a.get()));
    fill_u01(u.data(), 200, b.get());
    for (size_t i = 0; i < 200; i++) ASSERT_EQ(bits_of(x[i]), bits_of(bitexact_log(u[i] / (1.0 - u[i])) * 2.0 + 1.0));
}

TEST(LocationScale, KolmogorovSmirnovAndRefusals) {
    const double pi = 3.141592653589793;
    struct row {
        const char *name;
        real_sampler s;
        std::function<double(double)> cdf;
    };
    const row rows[] = {
        {"cauchy", [](double *x, size_t n, tessary_rng *g) { return tessary_cauchy(x, n, 1.0, 2.0, g); },
         [pi](double v) { return 0.5 + std::atan((v - 1.0) / 2.0) / pi; }},
        {"logistic", [](double *x, size_t n, tessary_rng *g) { return tessary_logistic(x, n, -1.0, 0.5, g); },
         [](double v) { return 1.0 / (1.0 + std::exp(-(v + 1.0) / 0.5)); }},
        {"laplace", [](double *x, size_t n, tessary_rng *g) { return tessary_laplace(x, n, 3.0, 1.5, g); },
         [](double v) { const double z = (v - 3.0) / 1.5; return z < 0 ? 0.5 * std::exp(z) : 1 - 0.5 * std::exp(-z); }},
    };
    for (const row &r : rows) {
        dist_rng g = seeded_rng(31);
        std::vector<double> x(200000);
        ASSERT_TRUE(r.s(x.data(), x.size(), g.get()));
        EXPECT_LT(ks_statistic(x, r.cdf), 1.95) << r.name;
        const std::string msg = std::string("invalid arguments to tessary_") + r.name;
        using fn = bool (*)(double *, size_t, double, double, tessary_rng *);
        const fn f = r.name[0] == 'c' ? tessary_cauchy : r.name[1] == 'o' ? tessary_logistic : tessary_laplace;
        for (auto ls : {std::make_pair(0.0, 0.0), std::make_pair(0.0, -1.0), std::make_pair(std::nan(""), 1.0),
                        std::make_pair(0.0, std::numeric_limits<double>::infinity())})
            expect_refused([&](tessary_rng *rr) { double v; return f(&v, 1, ls.first, ls.second, rr); }, msg.c_str());
        expect_refused([&](tessary_rng *rr) { return f(nullptr, 1, 0.0, 1.0, rr); }, msg.c_str());
    }
}

// ---- Binomial ------------------------------------------------------------------------

namespace {

values binomial_values(size_t n, int64_t size, double p, int32_t seed, bool each) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    if (each) {  // per value: calls of 32 values, too few for the table
        for (size_t i = 0; i < n; i += 32)
            EXPECT_TRUE(tessary_binomial(x.data() + i, std::min<size_t>(32, n - i), size, p, g.get()))
                << tessary_last_error(g.get());
    } else {
        EXPECT_TRUE(tessary_binomial(x.data(), n, size, p, g.get())) << tessary_last_error(g.get());
    }
    return x;
}

}  // namespace

// The table, inversion (size p < 10) and BTRD (from 10, both sides of its
// recursion limit |k - mode| <= 15, its squeeze and final test), p above
// 1/2 through the flip, and sizes far beyond 32 bits.
TEST(Binomial, FitsInEveryRegime) {
    const struct {
        int64_t size;
        double p;
    } cases[] = {{1, 0.5}, {20, 0.3}, {100, 0.0999}, {100, 0.1}, {50, 0.9}, {200, 0.95}, {1000, 0.5},
                 {1000000, 1e-5}, {1000000, 0.4}, {1000000000000, 1e-12}, {1000000000000, 2e-11}};
    int32_t seed = 500;
    for (const auto &c : cases) {
        const double mean = c.size * c.p, sd = std::sqrt(mean * (1 - c.p));
        const int64_t lo = lower(mean, sd), hi = upper(mean, sd, c.size);
        auto prob = [&c](int64_t k) { return binomial_prob(k, c.size, c.p); };
        const std::string what = "binomial " + std::to_string(c.size) + " " + std::to_string(c.p);
        expect_fit(binomial_values(400000, c.size, c.p, seed++, false), lo, hi, prob, what + " table");
        expect_fit(binomial_values(400000, c.size, c.p, seed++, true), lo, hi, prob, what + " per value");
    }
}

TEST(Binomial, HugeSize) {
    // size 10^12, p 0.3: cells of a quarter sd, exact probabilities by the
    // recurrence from the mode in long double.
    const int64_t size = 1000000000000;
    const double p = 0.3;
    const values x = binomial_values(200000, size, p, 17, false);
    const long double sd = std::sqrt(size * 0.3L * 0.7L);
    const int64_t mode = static_cast<int64_t>((size + 1) * 0.3L);
    const int64_t width = static_cast<int64_t>(sd / 4);
    std::vector<int64_t> cell(x.size());
    for (size_t i = 0; i < x.size(); i++) {
        const int64_t d = x[i] - mode;
        cell[i] = (d >= 0 ? d / width : (d - width + 1) / width) + 1000;
    }
    std::vector<long double> cells(2000, 0);
    const long double r = 0.3L / 0.7L;
    const long double pm = binomial_prob(mode, size, p);
    long double f = pm;
    for (int64_t d = 0; d < 1000 * width && f > 1e-25L; d++) {
        cells[d / width + 1000] += f;
        f *= static_cast<long double>(size - mode - d) / (mode + d + 1) * r;
    }
    f = pm;
    for (int64_t d = 0; d > -1000 * width && f > 1e-25L; d--) {
        f *= static_cast<long double>(mode + d) / (size - mode - d + 1) / r;
        cells[(d - 1 - width + 1) / width + 1000] += f;
    }
    expect_fit(cell, 980, 1020, [&](int64_t c) { return cells[c]; }, "binomial 1e12 0.3");
    for (int64_t v : x) ASSERT_TRUE(v >= 0 && v <= size);
}

TEST(Binomial, DegenerateWordsAndRefusals) {
    dist_rng g = seeded_rng(3);
    const snapshot before(g.get());
    values x(3, 7);
    ASSERT_TRUE(tessary_binomial(x.data(), 3, 0, 0.5, g.get()));
    EXPECT_EQ(x, values(3, 0));
    ASSERT_TRUE(tessary_binomial(x.data(), 3, 12, 0.0, g.get()));
    EXPECT_EQ(x, values(3, 0));
    ASSERT_TRUE(tessary_binomial(x.data(), 3, 12, 1.0, g.get()));
    EXPECT_EQ(x, values(3, 12));
    const int64_t sizes[] = {5, 0, int64_t(1) << 53};
    const double ps[] = {1.0, 0.3, 0.0};
    ASSERT_TRUE(tessary_binomial_each(x.data(), 3, sizes, ps, g.get()));
    EXPECT_EQ(x, (values{5, 0, 0}));
    EXPECT_TRUE(snapshot(g.get()) == before);

    // Inversion takes one word per value, BTRD at least one.
    EXPECT_EQ(words_taken([](tessary_rng *r) { values v(10); tessary_binomial(v.data(), 10, 20, 0.3, r); }), 10u);
    EXPECT_EQ(words_taken([](tessary_rng *r) { values v(5000); tessary_binomial(v.data(), 5000, 40, 0.7, r); }), 5000u);
    const uint64_t btrd = words_taken([](tessary_rng *r) { values v(10); tessary_binomial(v.data(), 10, 1000, 0.5, r); });
    EXPECT_GE(btrd, 10u);
    EXPECT_LT(btrd, 40u);

    const char *msg = "tessary_binomial: size must lie in [0, 2^53] and p in [0, 1]";
    const struct {
        int64_t size;
        double p;
    } bad[] = {{-1, 0.5}, {(int64_t(1) << 53) + 1, 0.5}, {10, -0.1}, {10, 1.5}, {10, std::nan("")}};
    for (const auto &b : bad)
        expect_refused([&b](tessary_rng *r) { int64_t v; return tessary_binomial(&v, 1, b.size, b.p, r); }, msg);
    expect_refused([](tessary_rng *r) { return tessary_binomial(nullptr, 1, 3, 0.5, r); },
                   "invalid arguments to tessary_binomial");
    const int64_t s2[] = {3, -3};
    const double p2[] = {0.5, 0.5};
    expect_refused([&](tessary_rng *r) { int64_t v[2]; return tessary_binomial_each(v, 2, s2, p2, r); },
                   "tessary_binomial_each: every size must lie in [0, 2^53] and every p in [0, 1]");
    expect_refused([&](tessary_rng *r) { int64_t v[2]; return tessary_binomial_each(v, 2, s2, nullptr, r); },
                   "invalid arguments to tessary_binomial_each");
}

// ---- Weighted sampling ------------------------------------------------------------------

namespace {

std::vector<int32_t> choice_values(size_t n, const std::vector<double> &w, bool replace, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    std::vector<int32_t> x(n);
    EXPECT_TRUE(tessary_choice(x.data(), n, w.data(), static_cast<int32_t>(w.size()), replace, g.get()))
        << tessary_last_error(g.get());
    return x;
}

// Probability of an ordered sequence under the sequential law, in long double.
long double sequence_prob(const std::vector<int32_t> &seq, const std::vector<double> &w) {
    long double total = 0, p = 1;
    for (double v : w) total += v;
    for (int32_t i : seq) {
        p *= w[i] / total;
        total -= w[i];
    }
    return p;
}

}  // namespace

TEST(Choice, WithReplacementFits) {
    std::vector<std::vector<double>> cases = {{1, 2, 3, 0, 4}, {1e308, 1e308, 5e307}, {1e-310, 3e-310}};
    std::vector<double> many(1000);
    for (size_t i = 0; i < many.size(); i++) many[i] = 1.0 + static_cast<double>((i * 7919) % 97);
    cases.push_back(many);
    int32_t seed = 700;
    for (const auto &w : cases) {
        const std::vector<int32_t> x = choice_values(500000, w, true, seed++);
        const long double total = std::accumulate(w.begin(), w.end(), 0.0L);
        const values v(x.begin(), x.end());
        expect_fit(v, 0, static_cast<int64_t>(w.size()) - 1, [&](int64_t i) { return w[i] / total; },
                   "choice of " + std::to_string(w.size()));
    }
    // The prepared table draws the same values and words as the one-shot call.
    const char *err = "unset";
    tessary_alias *t = tessary_alias_create(many.data(), 1000, &err);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(err, nullptr);
    dist_rng a = seeded_rng(9), b = seeded_rng(9);
    std::vector<int32_t> x(3000), y(3000);
    a->byte_offset = b->byte_offset = 5;
    ASSERT_TRUE(tessary_alias_draw(x.data(), 3000, t, a.get()));
    ASSERT_TRUE(tessary_choice(y.data(), 3000, many.data(), 1000, true, b.get()));
    EXPECT_EQ(x, y);
    EXPECT_EQ(next_word(a.get()), next_word(b.get()));
    tessary_alias_free(t);
    // One word per value, even when one weight holds every word.
    const std::vector<double> one = {0, 0, 2.5, 0};
    EXPECT_EQ(words_taken([&](tessary_rng *g) { int32_t v[7]; tessary_choice(v, 7, one.data(), 4, true, g); }), 7u);
    EXPECT_EQ(choice_values(5, one, true, 3), std::vector<int32_t>(5, 2));
    const std::vector<double> lopsided = {1, 1e-30};  // the second's share is below 2^-65
    EXPECT_EQ(choice_values(1000, lopsided, true, 3), std::vector<int32_t>(1000, 0));
}

// The sequential law by exact enumeration of every ordered outcome: one
// block, and weights spread over three blocks (the race between blocks).
TEST(Choice, WithoutReplacementIsTheSequentialLaw) {
    std::vector<double> spread(130, 0.0);
    spread[0] = 1;
    spread[5] = 3;
    spread[64] = 2;
    spread[100] = 5;
    spread[129] = 0.5;
    const std::vector<int32_t> positive = {0, 5, 64, 100, 129};
    const struct {
        std::vector<double> w;
        std::vector<int32_t> support;
        size_t n;
    } cases[] = {
        {{1, 2, 3, 4}, {0, 1, 2, 3}, 2},
        {{1, 2, 3, 4}, {0, 1, 2, 3}, 4},
        {{0.1, 5, 0, 1, 2}, {0, 1, 3, 4}, 3},
        {spread, positive, 3},
        {spread, positive, 5},
    };
    int32_t seed = 800;
    for (const auto &c : cases) {
        // Every ordered outcome, numbered.
        std::vector<std::vector<int32_t>> outcomes;
        std::vector<int32_t> seq;
        std::function<void()> grow = [&]() {
            if (seq.size() == c.n) {
                outcomes.push_back(seq);
                return;
            }
            for (int32_t v : c.support)
                if (std::find(seq.begin(), seq.end(), v) == seq.end()) {
                    seq.push_back(v);
                    grow();
                    seq.pop_back();
                }
        };
        grow();
        const size_t draws = 100000;
        dist_rng g = seeded_rng(seed++);
        values label(draws);
        std::vector<int32_t> x(c.n);
        for (size_t d = 0; d < draws; d++) {
            ASSERT_TRUE(tessary_choice(x.data(), c.n, c.w.data(), static_cast<int32_t>(c.w.size()), false, g.get()));
            const auto it = std::find(outcomes.begin(), outcomes.end(), x);
            ASSERT_NE(it, outcomes.end()) << "not an outcome of the law";
            label[d] = it - outcomes.begin();
        }
        expect_fit(label, 0, static_cast<int64_t>(outcomes.size()) - 1,
                   [&](int64_t i) { return sequence_prob(outcomes[i], c.w); },
                   "sequences of " + std::to_string(c.n) + " of " + std::to_string(c.w.size()));
    }
    // Weights 300 orders of magnitude apart keep their ratios among
    // themselves once the large one is taken.
    const std::vector<double> tiny = {1, 1e-300, 2e-300};
    dist_rng g = seeded_rng(5);
    int second_is_2 = 0;
    for (int d = 0; d < 30000; d++) {
        int32_t v[3];
        ASSERT_TRUE(tessary_choice(v, 3, tiny.data(), 3, false, g.get()));
        ASSERT_EQ(v[0], 0);
        second_is_2 += v[1] == 2;
    }
    EXPECT_NEAR(second_is_2 / 30000.0, 2.0 / 3.0, 0.015);
    // Weights at the ends of the range, in one block or in several: subnormal
    // ones that must still race each other once the others are gone (their
    // times beyond the double range, their sums a few units of 2^-1074) and
    // sums that overflow. Every draw is an order of the weights above 0, and
    // the given index comes at the given place with the law's probability.
    const struct {
        std::vector<std::pair<int32_t, double>> at;  // the weights above 0
        int32_t k;
        size_t place;
        int32_t index;
        double prob;
    } ends[] = {
        {{{0, 1}, {64, 4.9e-324}, {128, 4.9e-324}}, 129, 1, 64, 0.5},
        {{{0, 1}, {64, 1e-310}, {128, 1e-310}}, 129, 1, 64, 0.5},
        {{{0, 1e-200}, {64, 3e-320}, {128, 1e-320}}, 129, 1, 64, 0.75},
        {{{0, 1}, {1, 4.9e-324}, {2, 1.5e-323}}, 3, 1, 1, 0.25},
        {{{0, 1}, {1, 1e-310}, {64, 1e-310}, {65, 2e-310}}, 66, 1, 65, 0.5},
        {{{0, std::numeric_limits<double>::max()}, {1, std::numeric_limits<double>::max()}, {2, 4.9e-324}}, 3, 0, 0, 0.5},
        {{{0, 0x1p1023}, {64, 4.9e-324}, {128, 1.5e-323}, {129, 0x1p1023}}, 130, 2, 64, 0.25},
    };
    for (const auto &e : ends) {
        std::vector<double> ew(static_cast<size_t>(e.k), 0.0);
        std::vector<int32_t> order;
        for (const auto &iw : e.at) {
            ew[static_cast<size_t>(iw.first)] = iw.second;
            order.push_back(iw.first);
        }
        const size_t m = order.size(), draws = 20000;
        dist_rng eg = seeded_rng(31);
        std::vector<int32_t> v(m);
        int hits = 0;
        for (size_t d = 0; d < draws; d++) {
            ASSERT_TRUE(tessary_choice(v.data(), m, ew.data(), e.k, false, eg.get()));
            std::vector<int32_t> sorted = v;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, order) << "not an order of the weights, k " << e.k;
            hits += v[e.place] == e.index;
        }
        EXPECT_NEAR(hits / double(draws), e.prob, 5 * std::sqrt(e.prob * (1 - e.prob) / draws))
            << "index " << e.index << " at place " << e.place << ", k " << e.k;
    }
    // All of 10^5 weights: a weighted permutation; heavy weights come early.
    std::vector<double> w(100000);
    for (size_t i = 0; i < w.size(); i++) w[i] = i < 50000 ? 1.0 : 100.0;
    const std::vector<int32_t> all = choice_values(w.size(), w, false, 4);
    std::vector<int32_t> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); i++) ASSERT_EQ(sorted[i], static_cast<int32_t>(i));
    int heavy_first = 0;
    for (size_t i = 0; i < 50000; i++) heavy_first += all[i] >= 50000;
    EXPECT_GT(heavy_first, 45000);
    // Words: the exponential fill of one value per block of 64, then per
    // round of 256 values the fill of the round's exponentials and one word
    // per value.
    for (size_t n : {size_t(10), size_t(300)}) {
        dist_rng a = seeded_rng(14), b = seeded_rng(14);
        std::vector<int32_t> v(n);
        ASSERT_TRUE(tessary_choice(v.data(), n, w.data(), 640, false, a.get()));
        std::vector<double> e(300);
        fill_exp(e.data(), 10, b.get());
        for (size_t done = 0; done < n; done += 256) {
            const size_t len = std::min<size_t>(256, n - done);
            fill_exp(e.data(), len, b.get());
            for (size_t i = 0; i < len; i++) next_word(b.get());
        }
        EXPECT_EQ(next_word(a.get()), next_word(b.get())) << n;
    }
}

TEST(Choice, Refusals) {
    const char *msg = "tessary_choice: weights must be finite and >= 0, and not all 0";
    const std::vector<std::vector<double>> bad = {
        {1, -1}, {1, std::nan("")}, {1, std::numeric_limits<double>::infinity()}, {0, 0, 0}, {}};
    for (const auto &w : bad)
        for (bool replace : {true, false})
            expect_refused([&](tessary_rng *r) {
                int32_t v[2];
                return tessary_choice(v, 1, w.empty() ? nullptr : w.data(), static_cast<int32_t>(w.size()), replace, r);
            }, msg);
    const double w[] = {1, 0, 2};
    expect_refused([&](tessary_rng *r) { int32_t v[3]; return tessary_choice(v, 3, w, 3, false, r); },
                   "tessary_choice: more values asked without replacement than weights above 0");
    expect_refused([&](tessary_rng *r) { return tessary_choice(nullptr, 1, w, 3, true, r); },
                   "invalid arguments to tessary_choice");
    expect_refused([&](tessary_rng *r) { int32_t v; return tessary_alias_draw(&v, 1, nullptr, r); },
                   "invalid arguments to tessary_alias_draw");
    const char *err = nullptr;
    EXPECT_EQ(tessary_alias_create(w, 0, &err), nullptr);
    EXPECT_STREQ(err, "tessary_alias_create: weights must be finite and >= 0, and not all 0");
    EXPECT_EQ(tessary_alias_create(w, -1, nullptr), nullptr);
    // Asking for as many as there are weights above 0 is fine.
    int32_t v[2];
    dist_rng g = seeded_rng(1);
    ASSERT_TRUE(tessary_choice(v, 2, w, 3, false, g.get()));
    EXPECT_TRUE((v[0] == 0 && v[1] == 2) || (v[0] == 2 && v[1] == 0));
}

// ---- Negative binomial, hypergeometric ----------------------------------------------------

namespace {

// n values in calls of per_call values each (below the table's count: per value).
values in_calls(size_t n, size_t per_call, int32_t seed, const std::function<bool(int64_t *, size_t, tessary_rng *)> &f) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    for (size_t i = 0; i < n; i += per_call) EXPECT_TRUE(f(x.data() + i, std::min(per_call, n - i), g.get()));
    return x;
}

}  // namespace

TEST(NegativeBinomial, FitsInEveryRegime) {
    const struct {
        double size, p;
    } cases[] = {{3, 0.4}, {0.5, 0.3}, {1, 0.2}, {10, 0.05}, {0.02, 0.5}, {50, 0.9}};
    int32_t seed = 900;
    for (const auto &c : cases) {
        const double mean = c.size * (1 - c.p) / c.p, sd = std::sqrt(c.size * (1 - c.p)) / c.p;
        auto prob = [&c](int64_t k) { return nbinom_prob(k, c.size, c.p); };
        const std::string what = "nbinom " + std::to_string(c.size) + " " + std::to_string(c.p);
        for (size_t per_call : {size_t(300000), size_t(32)}) {
            const values x = in_calls(300000, per_call, seed++, [&c](int64_t *v, size_t n, tessary_rng *g) {
                return tessary_nbinom(v, n, c.size, c.p, g);
            });
            expect_fit(x, 0, upper(mean, sd), prob, what + (per_call == 32 ? " per value" : " table"));
        }
    }
    // The mean form.
    const values x = in_calls(200000, 200000, 7, [](int64_t *v, size_t n, tessary_rng *g) {
        return tessary_nbinom_mu(v, n, 2.0, 5.0, g);
    });
    expect_fit(x, 0, 200, [](int64_t k) { return nbinom_prob(k, 2.0, 2.0 / 7.0); }, "nbinom size 2 mu 5");
}

// Sizes so small that the mixture's scale q / p overflows (p below
// 1 / DBL_MAX): the law gives a value above 0 with probability about size
// log(1 / p), below 2^-950 here, so every value is 0, whichever entry point
// or path draws it.
TEST(NegativeBinomial, TinySizeWithAScaleBeyondTheRange) {
    const struct {
        double size, param;
        bool by_mu;
    } cases[] = {{1e-300, 1e9, true},  {1e-300, 1e18, true},    {1e-310, 1e-310, false},
                 {4.9e-324, 1, true},  {0x1p-970, 0x1p60, true}, {0x1p-1000, 0x1p-1040, false}};
    int32_t seed = 40;
    for (const auto &c : cases) {
        char what[80];
        std::snprintf(what, sizeof what, "size %g, %s %g", c.size, c.by_mu ? "mu" : "p", c.param);
        for (size_t n : {size_t(1000), size_t(100000)}) {
            dist_rng g = seeded_rng(seed++);
            values x(n, -1);
            ASSERT_TRUE(c.by_mu ? tessary_nbinom_mu(x.data(), n, c.size, c.param, g.get())
                                : tessary_nbinom(x.data(), n, c.size, c.param, g.get()))
                << what << ": " << tessary_last_error(g.get());
            EXPECT_EQ(x, values(n, 0)) << what;
        }
        // A parameter per value: these values among ordinary ones.
        const double ordinary = c.by_mu ? 3.0 : 0.5;
        std::vector<double> params(600);
        for (size_t i = 0; i < params.size(); i++) params[i] = i % 3 ? c.param : ordinary;
        dist_rng g = seeded_rng(seed++);
        values x(params.size(), -1);
        nbinom_varying(x.data(), x.size(), c.size, recycled{params.data(), params.size()}, c.by_mu, 0, g.get());
        EXPECT_EQ(x, values(x.size(), 0)) << what << ", a parameter per value";
    }
}

TEST(NegativeBinomial, IntegersIgnoreBitexactDegenerateAndRefused) {
    // The mixture's gamma fill (size < 1: its boost uses exp and log) runs
    // on the library's own kernels either way.
    dist_rng a = seeded_rng(4), b = seeded_rng(4);
    b->bitexact = true;
    values x(40), y(40);
    ASSERT_TRUE(tessary_nbinom(x.data(), 40, 0.3, 0.2, a.get()));
    ASSERT_TRUE(tessary_nbinom(y.data(), 40, 0.3, 0.2, b.get()));
    EXPECT_EQ(x, y);
    EXPECT_FALSE(b->bitexact == false);

    dist_rng g = seeded_rng(3);
    const snapshot before(g.get());
    ASSERT_TRUE(tessary_nbinom(x.data(), 40, 2.5, 1.0, g.get()));
    EXPECT_EQ(x, values(40, 0));
    ASSERT_TRUE(tessary_nbinom_mu(x.data(), 40, 2.5, 0.0, g.get()));
    EXPECT_EQ(x, values(40, 0));
    EXPECT_TRUE(snapshot(g.get()) == before);

    const char *msg = "tessary_nbinom: size must be finite and > 0, p in (0, 1], and the mean at most 2^60";
    for (auto sp : {std::make_pair(0.0, 0.5), std::make_pair(-1.0, 0.5), std::make_pair(1.0, 0.0),
                    std::make_pair(1.0, 1.5), std::make_pair(std::nan(""), 0.5), std::make_pair(1.0, 1e-30)})
        expect_refused([sp](tessary_rng *r) { int64_t v; return tessary_nbinom(&v, 1, sp.first, sp.second, r); }, msg);
    expect_refused([](tessary_rng *r) { int64_t v; return tessary_nbinom_mu(&v, 1, 1.0, -1.0, r); },
                   "tessary_nbinom_mu: size must be finite and > 0, and mu in [0, 2^60]");
}

TEST(Hypergeometric, FitsInEveryRegime) {
    const struct {
        int64_t m, n, k;
    } cases[] = {{10, 5, 7}, {50, 50, 30}, {70, 30, 80}, {1000, 9000, 99}, {1000, 9000, 100},
                 {9000, 1000, 9900}, {5, 1000000, 1000}, {1000000, 2000000, 500000}};
    int32_t seed = 1000;
    for (const auto &c : cases) {
        const double N = c.m + c.n, mean = c.k * c.m / N;
        const double sd = std::sqrt(mean * (c.n / N) * (N - c.k) / (N - 1));
        const int64_t lo = std::max<int64_t>(lower(mean, sd), std::max<int64_t>(0, c.k - c.n));
        const int64_t hi = upper(mean, sd, std::min(c.k, c.m));
        auto prob = [&c](int64_t x) { return hyper_prob(x, c.m, c.n, c.k); };
        const std::string what = "hyper " + std::to_string(c.m) + " " + std::to_string(c.n) + " " + std::to_string(c.k);
        for (size_t per_call : {size_t(300000), size_t(32)}) {
            const values x = in_calls(300000, per_call, seed++, [&c](int64_t *v, size_t n, tessary_rng *g) {
                return tessary_hyper(v, n, c.m, c.n, c.k, g);
            });
            expect_fit(x, lo, hi, prob, what + (per_call == 32 ? " per value" : " table"));
        }
    }
}

TEST(Hypergeometric, DegenerateAndRefused) {
    dist_rng g = seeded_rng(3);
    const snapshot before(g.get());
    values x(3);
    const struct {
        int64_t m, n, k, want;
    } degenerate[] = {{5, 7, 0, 0}, {0, 7, 3, 0}, {5, 0, 3, 3}, {5, 7, 12, 5}};
    for (const auto &d : degenerate) {
        ASSERT_TRUE(tessary_hyper(x.data(), 3, d.m, d.n, d.k, g.get()));
        EXPECT_EQ(x, values(3, d.want));
    }
    EXPECT_TRUE(snapshot(g.get()) == before);
    const char *msg = "tessary_hyper: m, n and k must be >= 0, m + n at most 2^53 and k at most m + n";
    const struct {
        int64_t m, n, k;
    } bad[] = {{-1, 5, 2}, {5, -1, 2}, {5, 5, -1}, {5, 5, 11}, {int64_t(1) << 53, 1, 1}};
    for (const auto &b : bad)
        expect_refused([&b](tessary_rng *r) { int64_t v; return tessary_hyper(&v, 1, b.m, b.n, b.k, r); }, msg);
}

// ---- Multinomial, Dirichlet ----------------------------------------------------------------

TEST(Multinomial, JointLawAndEdges) {
    // size 5 over weights 1, 2, 0, 3: every outcome and its exact probability.
    const double w[] = {1, 2, 0, 3};
    const int64_t size = 5;
    std::vector<std::vector<int64_t>> outcomes;
    for (int64_t a = 0; a <= size; a++)
        for (int64_t b = 0; a + b <= size; b++) outcomes.push_back({a, b, 0, size - a - b});
    auto prob = [&](int64_t i) {
        const auto &o = outcomes[i];
        long double lp = std::lgamma(size + 1.0L);
        for (int j = 0; j < 4; j++) {
            if (o[j] == 0) continue;
            lp += o[j] * std::log(w[j] / 6.0L) - std::lgamma(o[j] + 1.0L);
        }
        return std::exp(lp);
    };
    dist_rng g = seeded_rng(11);
    const size_t draws = 200000;
    values x(draws * 4), label(draws);
    ASSERT_TRUE(tessary_multinomial(x.data(), draws, size, w, 4, g.get()));
    for (size_t d = 0; d < draws; d++) {
        const std::vector<int64_t> o(x.begin() + 4 * d, x.begin() + 4 * d + 4);
        const auto it = std::find(outcomes.begin(), outcomes.end(), o);
        ASSERT_NE(it, outcomes.end());
        label[d] = it - outcomes.begin();
    }
    expect_fit(label, 0, static_cast<int64_t>(outcomes.size()) - 1, prob, "multinomial 5 of 1,2,0,3");
    // The same weights times 2^1022, whose sum overflows: the same shares,
    // hence the same draws.
    const double huge[] = {0x1p1022, 0x1p1023, 0, 0x1.8p1023};
    dist_rng h1 = seeded_rng(11), h2 = seeded_rng(11);
    values hx(draws * 4);
    ASSERT_TRUE(tessary_multinomial(hx.data(), draws, size, huge, 4, h2.get()));
    EXPECT_EQ(hx, x);
    // Equal weights whose sum overflows: equal shares.
    const double equal[] = {1e308, 1e308, 1e308};
    values e(3 * 100000), first(100000), last(100000);
    ASSERT_TRUE(tessary_multinomial(e.data(), 100000, 90, equal, 3, h1.get()));
    for (size_t d = 0; d < 100000; d++) {
        ASSERT_EQ(e[3 * d] + e[3 * d + 1] + e[3 * d + 2], 90);
        first[d] = e[3 * d];
        last[d] = e[3 * d + 2];
    }
    expect_fit(first, 0, 90, [](int64_t j) { return binomial_prob(j, 90, 1.0L / 3); }, "multinomial 90 of 3 x 1e308, first");
    expect_fit(last, 0, 90, [](int64_t j) { return binomial_prob(j, 90, 1.0L / 3); }, "multinomial 90 of 3 x 1e308, last");

    // A large size: the first count is binomial(size, p0), each row sums to size.
    const double p3[] = {0.2, 0.3, 0.5};
    values big(3 * 20000);
    ASSERT_TRUE(tessary_multinomial(big.data(), 20000, 1000000000, p3, 3, g.get()));
    long double mean = 0;
    for (size_t d = 0; d < 20000; d++) {
        ASSERT_EQ(big[3 * d] + big[3 * d + 1] + big[3 * d + 2], 1000000000);
        mean += big[3 * d];
    }
    EXPECT_NEAR(static_cast<double>(mean / 20000), 2e8, 5 * std::sqrt(1e9 * 0.16 / 20000));

    const double bad[] = {1, -1};
    expect_refused([&](tessary_rng *r) { int64_t v[2]; return tessary_multinomial(v, 1, 3, bad, 2, r); },
                   "tessary_multinomial: size must lie in [0, 2^53], and the probabilities be finite, >= 0 and not all 0");
    expect_refused([&](tessary_rng *r) { int64_t v[2]; return tessary_multinomial(v, 1, -3, p3, 2, r); },
                   "tessary_multinomial: size must lie in [0, 2^53], and the probabilities be finite, >= 0 and not all 0");
    expect_refused([&](tessary_rng *r) { return tessary_multinomial(nullptr, 1, 3, p3, 3, r); },
                   "invalid arguments to tessary_multinomial");
}

// Every method of the multinomial (counting draws from the weights' table
// for small sizes, Poisson counts and the rest for middling ones, binomials
// for large ones) against the exact law of a draw over three cells: outcome
// (a, b, size - a - b) as a (size + 1) + b.
TEST(Multinomial, JointLawOfEachMethod) {
    const double w[] = {1, 2, 3};
    const struct {
        int64_t size;
        const char *method;
    } cases[] = {{5, "counting"}, {48, "counting"}, {49, "poisson"}, {60, "poisson"}, {144, "poisson"}, {150, "binomials"}};
    int32_t seed = 40;
    for (const auto &c : cases) {
        const int64_t size = c.size, side = size + 1;
        auto prob = [&](int64_t i) -> long double {
            const int64_t o[3] = {i / side, i % side, size - i / side - i % side};
            if (o[2] < 0) return 0;
            long double lp = std::lgamma(size + 1.0L);
            for (int j = 0; j < 3; j++) lp += o[j] * std::log(w[j] / 6.0L) - std::lgamma(o[j] + 1.0L);
            return std::exp(lp);
        };
        dist_rng g = seeded_rng(seed++);
        const size_t draws = 300000;
        values x(draws * 3), label(draws);
        ASSERT_TRUE(tessary_multinomial(x.data(), draws, size, w, 3, g.get()));
        for (size_t d = 0; d < draws; d++) {
            ASSERT_EQ(x[3 * d] + x[3 * d + 1] + x[3 * d + 2], size);
            ASSERT_TRUE(x[3 * d] >= 0 && x[3 * d + 1] >= 0 && x[3 * d + 2] >= 0);
            label[d] = x[3 * d] * side + x[3 * d + 1];
        }
        expect_fit(label, 0, side * side - 1, prob, std::string("multinomial ") + std::to_string(size) + " of 1,2,3 (" + c.method + ")");
    }
}

// Sizes per draw: draw i is the one-draw call of its size at that point of
// the stream, across the three methods, runs of equal sizes and recycling.
TEST(Multinomial, SizePerDrawIsOneCallPerDraw) {
    const double w[] = {1, 2, 0, 3};
    const int64_t sizes[] = {30, 30, 100, 0, 1000000000, 30, 5, 5};
    for (size_t len : {size_t{8}, size_t{3}}) {
        const size_t n = 13;
        dist_rng a = seeded_rng(9), b = seeded_rng(9);
        a->byte_offset = b->byte_offset = 5;  // both drop the partly used word
        values x(n * 4), y(n * 4);
        ASSERT_TRUE(tessary_multinomial_v(x.data(), n, sizes, len, w, 4, a.get()));
        for (size_t i = 0; i < n; i++) ASSERT_TRUE(tessary_multinomial(y.data() + 4 * i, 1, sizes[i % len], w, 4, b.get()));
        EXPECT_EQ(x, y) << len;
        EXPECT_EQ(next_word(a.get()), next_word(b.get())) << len;
    }
    dist_rng g = seeded_rng(9);
    int64_t none[1];
    EXPECT_TRUE(tessary_multinomial_v(none, 0, nullptr, 0, w, 4, g.get()));  // no draws: no sizes needed
    const char *msg = "tessary_multinomial: size must lie in [0, 2^53], and the probabilities be finite, >= 0 and not all 0";
    const int64_t bad[] = {3, 4, -1};
    expect_refused([&](tessary_rng *r) { int64_t v[12]; return tessary_multinomial_v(v, 3, bad, 3, w, 4, r); }, msg);
    const int64_t over[] = {(int64_t(1) << 53) + 1};
    expect_refused([&](tessary_rng *r) { int64_t v[8]; return tessary_multinomial_v(v, 2, over, 1, w, 4, r); }, msg);
    expect_refused([&](tessary_rng *r) { int64_t v[8]; return tessary_multinomial_v(v, 2, sizes, 0, w, 4, r); }, msg);
    expect_refused([&](tessary_rng *r) { int64_t v[8]; return tessary_multinomial_v(v, 2, nullptr, 2, w, 4, r); }, msg);
    expect_refused([&](tessary_rng *r) { return tessary_multinomial_v(nullptr, 2, sizes, 2, w, 4, r); },
                   "invalid arguments to tessary_multinomial");
}

// Many cells by Poisson counts: each count's marginal is binomial(size, p_j).
TEST(Multinomial, MarginalsOverManyCells) {
    const int32_t k = 100;
    const int64_t size = 10000;
    std::vector<double> w(k);
    double total = 0;
    for (int32_t j = 0; j < k; j++) total += w[j] = 1 + j % 7;
    w[37] = 0;
    total -= 1 + 37 % 7;
    dist_rng g = seeded_rng(77);
    const size_t draws = 40000;
    values x(draws * k);
    ASSERT_TRUE(tessary_multinomial(x.data(), draws, size, w.data(), k, g.get()));
    for (size_t d = 0; d < draws; d++) {
        int64_t sum = 0;
        for (int32_t j = 0; j < k; j++) sum += x[d * k + j];
        ASSERT_EQ(sum, size);
        ASSERT_EQ(x[d * k + 37], 0);
    }
    for (int32_t j : {0, 6, 50, 99}) {
        const double pj = w[j] / total, sd = std::sqrt(size * pj * (1 - pj));
        values m(draws);
        for (size_t d = 0; d < draws; d++) m[d] = x[d * k + j];
        expect_fit(m, lower(size * pj, sd), upper(size * pj, sd, size),
                   [&](int64_t v) { return binomial_prob(v, size, static_cast<long double>(pj)); },
                   "multinomial 10^4 of 100, cell " + std::to_string(j));
    }
}

TEST(Dirichlet, MarginalsSumsAndTinyShapes) {
    // Component 0 of Dirichlet(2, 3) is beta(2, 3): I_x(2, 3) = sum_{j=2}^{4} C(4, j) x^j (1-x)^(4-j).
    dist_rng g = seeded_rng(12);
    const double a23[] = {2, 3};
    std::vector<double> x(2 * 100000), first(100000);
    ASSERT_TRUE(tessary_dirichlet(x.data(), 100000, a23, 2, g.get()));
    for (size_t d = 0; d < first.size(); d++) first[d] = x[2 * d];
    EXPECT_LT(ks_statistic(first, [](double v) {
        return 6 * v * v * (1 - v) * (1 - v) + 4 * v * v * v * (1 - v) + v * v * v * v;
    }), 1.95);
    // Dirichlet(1, 1, 1): component 1 is beta(1, 2).
    const double a111[] = {1, 1, 1};
    std::vector<double> y(3 * 100000);
    ASSERT_TRUE(tessary_dirichlet(y.data(), 100000, a111, 3, g.get()));
    for (size_t d = 0; d < first.size(); d++) first[d] = y[3 * d + 1];
    EXPECT_LT(ks_statistic(first, [](double v) { return 1 - (1 - v) * (1 - v); }), 1.95);
    // Tiny shapes: no NaN, every vector sums to 1, almost all the mass in one component.
    const double tiny[] = {1e-3, 1e-3, 1e-3};
    ASSERT_TRUE(tessary_dirichlet(y.data(), 100000, tiny, 3, g.get()));
    int lopsided = 0;
    for (size_t d = 0; d < 100000; d++) {
        const double s = y[3 * d] + y[3 * d + 1] + y[3 * d + 2];
        ASSERT_NEAR(s, 1.0, 1e-15) << d;
        lopsided += std::max({y[3 * d], y[3 * d + 1], y[3 * d + 2]}) > 0.999;
    }
    EXPECT_GT(lopsided, 97000);  // the top two within a factor 1000: about 1.4 %
    // The words: per block of 128 draws, one gamma fill per component.
    dist_rng a = seeded_rng(13), b = seeded_rng(13);
    a->bitexact = b->bitexact = true;
    std::vector<double> v(2 * 130), y0(128), y1(128);
    ASSERT_TRUE(tessary_dirichlet(v.data(), 130, a23, 2, a.get()));
    for (size_t done : {size_t(0), size_t(128)}) {
        const size_t m = done ? 2 : 128;
        gamma_batch(y0.data(), m, 2.0, 1.0, b.get(), true);
        gamma_batch(y1.data(), m, 3.0, 1.0, b.get(), true);
        for (size_t i = 0; i < m; i++) {
            const double s = y0[i] + y1[i];
            ASSERT_EQ(bits_of(v[2 * (done + i)]), bits_of(y0[i] / s));
            ASSERT_EQ(bits_of(v[2 * (done + i) + 1]), bits_of(y1[i] / s));
        }
    }
    EXPECT_EQ(next_word(a.get()), next_word(b.get()));
    const double bad[] = {1, 0};
    expect_refused([&](tessary_rng *r) { double w[2]; return tessary_dirichlet(w, 1, bad, 2, r); },
                   "tessary_dirichlet: every alpha must be finite and > 0");
    expect_refused([&](tessary_rng *r) { double w[2]; return tessary_dirichlet(w, 1, a23, 0, r); },
                   "tessary_dirichlet: every alpha must be finite and > 0");
}
