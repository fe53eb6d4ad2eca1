// The discrete laws with a parameter per value (poisson_varying and its
// siblings): every value follows its own law whichever way it is drawn (a
// cell's table and its thinning, or the per-value method), a request whose
// cells all lack a table is the per-value entry point's, and elements that
// draw nothing take no words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "discrete_fixture.h"
#include "dist/discrete.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

using values = std::vector<int64_t>;
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// A law with a parameter per value: draw(x, n, params, g).
using draw_fn = std::function<void(int64_t *, uint64_t, const std::vector<double> &, tessary_rng *)>;

values draw_with(const draw_fn &draw, const std::vector<double> &params, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    values x(params.size());
    draw(x.data(), x.size(), params, g.get());
    return x;
}

struct group {
    double param;
    std::function<long double(int64_t)> prob;
    double mean, sd;
    const char *why;
};

struct law {
    const char *name;
    draw_fn draw;
    std::vector<group> groups;
};

const std::vector<law> &laws() {
    static const double size60 = 60;
    static const std::vector<law> all = {
        {"poisson",
         [](int64_t *x, uint64_t n, const std::vector<double> &p, tessary_rng *g) {
             poisson_varying(x, n, recycled{p.data(), p.size()}, 0, g);
         },
         {{0.37, [](int64_t k) { return poisson_prob(k, 0.37L); }, 0.37, 0.61, "cell 0: events alone"},
          {6.71, [](int64_t k) { return poisson_prob(k, 6.71L); }, 6.71, 2.6, "table and events"},
          {40, [](int64_t k) { return poisson_prob(k, 40); }, 40, 6.4, "a whole mean: the table alone"},
          {300.5, [](int64_t k) { return poisson_prob(k, 300.5L); }, 300.5, 17.4, "a wide table"},
          {70000.25, [](int64_t k) { return poisson_prob(k, 70000.25L); }, 70000.25, 265, "beyond the cells"}}},
        {"geometric",
         [](int64_t *x, uint64_t n, const std::vector<double> &p, tessary_rng *g) {
             geometric_varying(x, n, recycled{p.data(), p.size()}, 0, g);
         },
         {{0.97, [](int64_t k) { return geometric_prob(k, 0.97L); }, 0.03, 0.2, "log1p by 1 - p"},
          {0.93, [](int64_t k) { return geometric_prob(k, 0.93L); }, 0.08, 0.3, "log1p by 1 - p"},
          {0.3, [](int64_t k) { return geometric_prob(k, 0.3L); }, 2.3, 2.8, "log1p by 1 - p, near the edge"},
          {0.011, [](int64_t k) { return geometric_prob(k, 0.011L); }, 90, 90, "log1p of p itself"},
          {1e-4, [](int64_t k) { return geometric_prob(k, 1e-4L); }, 1e4, 1e4, "log1p of p itself"}}},
        {"binomial",
         [](int64_t *x, uint64_t n, const std::vector<double> &p, tessary_rng *g) {
             binomial_varying(x, n, recycled{&size60, 1}, recycled{p.data(), p.size()}, 0, g);
         },
         {{1e-5, [](int64_t k) { return binomial_prob(k, 60, 1e-5L); }, 6e-4, 0.03, "cell 0: a word per event"},
          {0.3, [](int64_t k) { return binomial_prob(k, 60, 0.3L); }, 18, 3.5, "table and thinning"},
          {0.5, [](int64_t k) { return binomial_prob(k, 60, 0.5L); }, 30, 3.9, "the middle cell"},
          {0.77, [](int64_t k) { return binomial_prob(k, 60, 0.77L); }, 46.2, 3.3, "flipped"},
          {0.999, [](int64_t k) { return binomial_prob(k, 60, 0.999L); }, 59.94, 0.25, "flipped, near 1"}}},
        {"nbinom_mu",
         [](int64_t *x, uint64_t n, const std::vector<double> &p, tessary_rng *g) {
             nbinom_varying(x, n, 2.5, recycled{p.data(), p.size()}, true, 0, g);
         },
         {{0.02, [](int64_t k) { return nbinom_prob(k, 2.5L, 2.5L / 2.52L); }, 0.02, 0.15, "a small mean"},
          {3.3, [](int64_t k) { return nbinom_prob(k, 2.5L, 2.5L / 5.8L); }, 3.3, 2.8, "table and thinning"},
          {47.1, [](int64_t k) { return nbinom_prob(k, 2.5L, 2.5L / 49.6L); }, 47.1, 30, "a wide table"}}},
        {"nbinom_p",
         [](int64_t *x, uint64_t n, const std::vector<double> &p, tessary_rng *g) {
             nbinom_varying(x, n, 0.7, recycled{p.data(), p.size()}, false, 0, g);
         },
         {{0.6, [](int64_t k) { return nbinom_prob(k, 0.7L, 0.6L); }, 0.47, 0.9, "size below 1"},
          {0.15, [](int64_t k) { return nbinom_prob(k, 0.7L, 0.15L); }, 4, 5.1, "size below 1, wider"}}},
    };
    return all;
}

}  // namespace

// The groups of a law interleaved value by value in one request: each
// group's values against its exact probabilities.
TEST(Varying, EveryValueFollowsItsOwnLaw) {
    int32_t seed = 500;
    for (const law &l : laws()) {
        const size_t per = 60000, k = l.groups.size();
        std::vector<double> params(per * k);
        for (size_t i = 0; i < params.size(); i++) params[i] = l.groups[i % k].param;
        const values x = draw_with(l.draw, params, seed++);
        for (size_t j = 0; j < k; j++) {
            const group &g = l.groups[j];
            values mine;
            for (size_t i = j; i < x.size(); i += k) mine.push_back(x[i]);
            const int64_t lo = std::max<int64_t>(0, static_cast<int64_t>(std::floor(g.mean - 12 * g.sd)));
            const int64_t hi = static_cast<int64_t>(std::ceil(g.mean + 12 * g.sd + 30));
            const fit f = chi_square(mine, lo, hi, g.prob);
            EXPECT_LT(f.z, fit_z_max) << l.name << " " << g.param << " (" << g.why << "): " << f.detail;
        }
    }
}

// Parameters spread over many cells, each value with its own: the mean of
// (x - mean) / sd over the request is near 0 and its square near 1.
TEST(Varying, SpreadParametersKeepTheirMoments) {
    struct spread {
        const char *name;
        draw_fn draw;
        double lo, hi;
        std::function<double(double)> mean, var;
    };
    const std::vector<spread> cases = {
        {"poisson", laws()[0].draw, 0.01, 120, [](double l) { return l; }, [](double l) { return l; }},
        {"geometric", laws()[1].draw, 0.004, 0.999, [](double p) { return (1 - p) / p; },
         [](double p) { return (1 - p) / (p * p); }},
        {"binomial", laws()[2].draw, 0.0, 1.0, [](double p) { return 60 * p; }, [](double p) { return 60 * p * (1 - p); }},
        {"nbinom_mu", laws()[3].draw, 0.001, 80, [](double m) { return m; }, [](double m) { return m + m * m / 2.5; }},
    };
    for (const spread &c : cases) {
        const size_t n = 400000;
        std::vector<double> p(n);
        for (size_t i = 0; i < n; i++) p[i] = c.lo + (c.hi - c.lo) * static_cast<double>((i * 7919) % n) / n;
        const values x = draw_with(c.draw, p, 41);
        double s = 0, s2 = 0;
        size_t m = 0;
        for (size_t i = 0; i < n; i++) {
            const double v = c.var(p[i]);
            if (v == 0) continue;
            const double z = (static_cast<double>(x[i]) - c.mean(p[i])) / std::sqrt(v);
            s += z;
            s2 += z * z;
            m++;
        }
        EXPECT_LT(std::fabs(s / m), 5 / std::sqrt(double(m))) << c.name;
        EXPECT_LT(std::fabs(s2 / m - 1), 0.03) << c.name;
    }
}

// Too few values for any table: the per-value method, as one-value calls
// draw it, value for value and word for word.
TEST(Varying, WithoutTablesTheValuesArePerValueCalls) {
    std::vector<double> l = {0.5, 3, 12.5, 100, 4, 1e6, 0.001, 9.99};
    for (int r = 0; r < 5; r++) l.insert(l.end(), l.begin(), l.begin() + 8);
    dist_rng a = seeded_rng(3), b = seeded_rng(3);
    values x(l.size()), y(l.size());
    poisson_varying(x.data(), x.size(), recycled{l.data(), l.size()}, 0, a.get());
    for (size_t i = 0; i < l.size(); i++) ASSERT_TRUE(tessary_poisson(&y[i], 1, l[i], b.get()));
    EXPECT_EQ(x, y);
    EXPECT_EQ(next_word(a.get()), next_word(b.get()));
}

// The geometric law is inversion at every length, floor(log(u) /
// log1p(-p)) with u = 1 - u53 of one word per value, computed a vector of
// values at a time: the bits of the library's own scalar log and log1p,
// the inputs of their short cuts included (u = 1 and u next to 1 or to a
// power of two, p below 2^-29, p with 1 - p next to a power of two), at
// every instruction-set level (the isa_* runs of the tests).
TEST(Varying, GeometricIsTheScalarInversion) {
    std::vector<double> p = {0x1p-57, 0x1p-54, 3e-17, 0x1p-30, 0x1.fffffffffffffp-30, 0x1.f9eec501p-30, 0x1p-29, 1e-9, 1e-4, 0.011,
                             0.2928932, 0.2928933, 0.29289321881345254, 0.3, 0.5, 0.5 + 0x1p-52, 0.5 - 0x1p-53,
                             0.75, 0.75 + 0x1p-40, 0.875, 0.9, 0.97, 1 - 0x1p-53, 1 - 0x1p-30, 0.999999};
    std::vector<uint64_t> w = {0, 1 << 11, 2 << 11, 3 << 11, uint64_t(6162777437) << 11, uint64_t(1) << 63, (uint64_t(1) << 63) + (1 << 11),
                               (uint64_t(1) << 63) - (1 << 11), ~uint64_t(0), uint64_t(1) << 62, uint64_t(3) << 62};
    const size_t edges = p.size() * w.size();
    std::vector<double> ps(edges);
    std::vector<uint64_t> ws(edges);
    for (size_t i = 0; i < edges; i++) {
        ps[i] = p[i % p.size()];
        ws[i] = w[i / p.size()];
    }
    uint64_t state = 99;
    for (size_t i = 0; i < 20000; i++) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        ws.push_back(state ^ (state >> 29));
        ps.push_back(std::ldexp(1.0 + static_cast<double>(i % 1000) / 1000, -static_cast<int>(i % 58)) / 2);
    }
    dist_rng g = scripted_rng(ws);
    values x(ps.size());
    geometric_varying(x.data(), x.size(), recycled{ps.data(), ps.size()}, 0, g.get());
    for (size_t i = 0; i < ps.size(); i++) {
        const double u = 1.0 - static_cast<double>(ws[i] >> 11) * 0x1p-53;
        const double want = std::floor(bitexact_log(u) / bitexact_log1p(-ps[i]));
        ASSERT_EQ(x[i], static_cast<int64_t>(want)) << "p " << ps[i] << " word " << ws[i];
    }
}

// NaN elements, and the ones whose value is fixed (a mean of 0, p of 1,
// size 0), take no words: inserting them leaves the other values and the
// stream as they were (one block, the same cells).
TEST(Varying, ElementsThatDrawNothingTakeNoWords) {
    struct c {
        const char *name;
        draw_fn draw;
        double param;
        std::vector<double> nothing;
    };
    const std::vector<c> cases = {
        {"poisson", laws()[0].draw, 4.5, {0.0, nan_}},
        {"geometric", laws()[1].draw, 0.3, {1.0, nan_}},
        {"binomial", laws()[2].draw, 0.3, {0.0, 1.0, nan_}},
        {"nbinom_mu", laws()[3].draw, 3.3, {0.0, nan_}},
        {"nbinom_p", laws()[4].draw, 0.4, {1.0, nan_}},
    };
    for (const c &k : cases) {
        std::vector<double> plain(3000), mixed;
        for (size_t i = 0; i < plain.size(); i++) {
            plain[i] = k.param + 1e-6 * static_cast<double>(i % 7);
            mixed.push_back(plain[i]);
            if (i % 100 == 0) mixed.insert(mixed.end(), k.nothing.begin(), k.nothing.end());
        }
        dist_rng a = seeded_rng(8), b = seeded_rng(8);
        values x(plain.size()), y(mixed.size());
        k.draw(x.data(), x.size(), plain, a.get());
        k.draw(y.data(), y.size(), mixed, b.get());
        values others;
        for (size_t i = 0; i < mixed.size(); i++) {
            const double p = mixed[i];
            if (std::find(k.nothing.begin(), k.nothing.end(), p) != k.nothing.end() || p != p) {
                EXPECT_EQ(y[i], std::string(k.name) == "binomial" && p == 1.0 ? 60 : 0) << k.name << " " << p;
                continue;
            }
            others.push_back(y[i]);
        }
        EXPECT_EQ(others, x) << k.name;
        EXPECT_EQ(next_word(a.get()), next_word(b.get())) << k.name;
    }
}
