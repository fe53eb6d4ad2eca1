// The discrete laws with parameters per value (tessary_<law>_v): every path
// against exact probabilities (the mixture of the values' laws), the paths
// that are scalar calls against those calls, and each law's refused and
// degenerate elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "discrete_fixture.h"
#include "dist_fixture.h"

namespace {

using values = std::vector<int64_t>;
using arrays = std::vector<std::vector<double>>;
using tuple = std::vector<double>;
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::nan("");

struct dlaw {
    const char *name;
    std::function<bool(int64_t *, size_t, const arrays &, unsigned char *, tessary_rng *)> v;
    std::function<bool(int64_t *, size_t, const double *, tessary_rng *)> scalar;
    std::function<long double(int64_t, const double *)> pmf;
};

const dlaw poisson{
    "poisson",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_poisson_v(x, n, a[0].data(), a[0].size(), s, g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) { return tessary_poisson(x, n, t[0], g); },
    [](int64_t k, const double *t) { return t[0] == 0 ? (long double)(k == 0) : poisson_prob(k, t[0]); }};
const dlaw geometric{
    "geometric",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_geometric_v(x, n, a[0].data(), a[0].size(), s, g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) { return tessary_geometric(x, n, t[0], g); },
    [](int64_t k, const double *t) { return geometric_prob(k, t[0]); }};
const dlaw binomial{
    "binomial",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_binomial_v(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), s, g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) { return tessary_binomial(x, n, int64_t(t[0]), t[1], g); },
    [](int64_t k, const double *t) { return binomial_prob(k, int64_t(t[0]), t[1]); }};
const dlaw nbinom{
    "nbinom",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_nbinom_v(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), s, g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) { return tessary_nbinom(x, n, t[0], t[1], g); },
    [](int64_t k, const double *t) { return t[1] == 1 ? (long double)(k == 0) : nbinom_prob(k, t[0], t[1]); }};
const dlaw nbinom_mu{
    "nbinom_mu",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_nbinom_mu_v(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), s, g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) { return tessary_nbinom_mu(x, n, t[0], t[1], g); },
    [](int64_t k, const double *t) {
        return nbinom_prob(k, t[0], static_cast<long double>(t[0]) / (static_cast<long double>(t[0]) + t[1]));
    }};
const dlaw hyper{
    "hyper",
    [](int64_t *x, size_t n, const arrays &a, unsigned char *s, tessary_rng *g) {
        return tessary_hyper_v(x, n, a[0].data(), a[0].size(), a[1].data(), a[1].size(), a[2].data(), a[2].size(), s,
                               g);
    },
    [](int64_t *x, size_t n, const double *t, tessary_rng *g) {
        return tessary_hyper(x, n, int64_t(t[0]), int64_t(t[1]), int64_t(t[2]), g);
    },
    [](int64_t k, const double *t) { return hyper_prob(k, int64_t(t[0]), int64_t(t[1]), int64_t(t[2])); }};

// Request of n values whose value i takes tuples[pick(i)], as arrays of n.
arrays request(size_t n, const std::vector<tuple> &tuples, const std::function<size_t(size_t)> &pick) {
    arrays a(tuples[0].size(), std::vector<double>(n));
    for (size_t i = 0; i < n; i++)
        for (size_t q = 0; q < a.size(); q++) a[q][i] = tuples[pick(i)][q];
    return a;
}

tuple tuple_of(const arrays &a, size_t i) {
    tuple t;
    for (const auto &p : a) t.push_back(p[i % p.size()]);
    return t;
}

values draw_v(const dlaw &law, size_t n, const arrays &a, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    EXPECT_TRUE(law.v(x.data(), n, a, nullptr, g.get())) << law.name << ": " << tessary_last_error(g.get());
    return x;
}

// The values against the mixture of their laws on [lo, hi]; with split,
// separately for the values whose tuple has element q below `below` and the
// others (a value drawn with another value's tuple then shows).
struct split {
    size_t q = 0;
    double below = inf;
};
void expect_mixture_fit(const dlaw &law, const values &x, const arrays &a, int64_t lo, int64_t hi,
                        const std::string &what, split by = {}) {
    for (int side = 0; side < 2; side++) {
        std::map<tuple, size_t> count;
        values part;
        for (size_t i = 0; i < x.size(); i++) {
            const tuple t = tuple_of(a, i);
            if ((t[by.q] < by.below) != (side == 0)) continue;
            count[t]++;
            part.push_back(x[i]);
        }
        if (part.empty()) continue;
        std::vector<long double> prob(size_t(hi - lo + 1), 0);
        for (const auto &[t, c] : count)
            for (int64_t k = lo; k <= hi; k++) prob[size_t(k - lo)] += law.pmf(k, t.data()) * c / part.size();
        const fit f = chi_square(part, lo, hi, [&](int64_t k) { return prob[size_t(k - lo)]; });
        EXPECT_LT(f.z, fit_z_max) << law.name << " " << what << " part " << side << ": " << f.detail;
    }
}

// Scalar calls in the order the grouped paths make them: one per distinct
// tuple (or position of the period: positions with distinct tuples), in
// order of first appearance, each value taking the next of its tuple's.
values by_sets(const dlaw &law, size_t n, const arrays &a, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    std::map<tuple, size_t> set;
    std::vector<tuple> order;
    std::vector<size_t> of(n), count;
    for (size_t i = 0; i < n; i++) {
        const tuple t = tuple_of(a, i);
        auto [it, fresh] = set.emplace(t, order.size());
        if (fresh) {
            order.push_back(t);
            count.push_back(0);
        }
        of[i] = it->second;
        count[it->second]++;
    }
    std::vector<values> drawn(order.size());
    for (size_t s = 0; s < order.size(); s++) {
        drawn[s].resize(count[s]);
        EXPECT_TRUE(law.scalar(drawn[s].data(), count[s], order[s].data(), g.get()));
    }
    std::vector<size_t> next(order.size(), 0);
    values x(n);
    for (size_t i = 0; i < n; i++) x[i] = drawn[of[i]][next[of[i]]++];
    return x;
}

// Scalar calls per run of consecutive values with equal tuples.
values by_runs(const dlaw &law, size_t n, const arrays &a, int32_t seed) {
    dist_rng g = seeded_rng(seed);
    values x(n);
    for (size_t i = 0; i < n;) {
        const tuple t = tuple_of(a, i);
        size_t j = i + 1;
        while (j < n && tuple_of(a, j) == t) j++;
        EXPECT_TRUE(law.scalar(x.data() + i, j - i, t.data(), g.get()));
        i = j;
    }
    return x;
}

// Index of value i among `distinct` tuples, scattered so that no short
// period appears.
size_t scattered(size_t i, size_t distinct) { return (i * 2654435761u >> 7) % distinct; }

}  // namespace

// Equal elements, a short period and few distinct sets: exactly the scalar
// calls, and the laws' probabilities.
TEST(PerValueDiscrete, GroupedPathsAreScalarCalls) {
    struct row {
        const dlaw *law;
        std::vector<tuple> tuples;
        int64_t lo, hi;
    };
    const std::vector<row> rows = {
        {&poisson, {{3.5}, {0.2}, {40.0}}, 0, 120},
        {&geometric, {{0.3}, {1.0}, {0.05}}, 0, 400},
        {&binomial, {{10, 0.5}, {1000, 0.93}, {3, 0.0}}, 0, 1000},
        {&nbinom, {{2.5, 0.4}, {0.7, 0.9}, {30, 1.0}}, 0, 200},
        {&nbinom_mu, {{2.5, 4.0}, {100, 0.3}, {1e-3, 50.0}}, 0, 800},
        {&hyper, {{20, 30, 10}, {500, 200, 300}, {5, 0, 5}}, 0, 500},
    };
    int32_t seed = 1;
    for (const row &r : rows) {
        const dlaw &law = *r.law;
        // Constant: three equal elements are one parameter.
        {
            const size_t n = 3000;
            const arrays a = request(3, r.tuples, [](size_t) { return size_t(0); });
            const values x = draw_v(law, n, a, seed);
            EXPECT_EQ(x, by_sets(law, n, a, seed)) << law.name << " constant";
            expect_mixture_fit(law, x, a, r.lo, r.hi, "constant");
        }
        // A period of 3 (arrays of 3, and arrays of 1 and 3).
        {
            const size_t n = 30000;
            const arrays a = request(3, r.tuples, [](size_t i) { return i; });
            const values x = draw_v(law, n, a, seed + 1);
            EXPECT_EQ(x, by_sets(law, n, a, seed + 1)) << law.name << " period";
            expect_mixture_fit(law, x, a, r.lo, r.hi, "period");
        }
        // Three distinct sets scattered over arrays of n.
        {
            const size_t n = 30000;
            const arrays a = request(n, r.tuples, [](size_t i) { return scattered(i, 3); });
            const values x = draw_v(law, n, a, seed + 2);
            EXPECT_EQ(x, by_sets(law, n, a, seed + 2)) << law.name << " distinct";
            expect_mixture_fit(law, x, a, r.lo, r.hi, "distinct");
        }
        seed += 3;
    }
}

// Few distinct sets of one parameter, found a vector of values at a time
// while there are few and by their hash beyond: sets that first appear
// late and one by one, more of them than the vectors take, -0 in the set
// of 0, an array that wraps inside the request; the order of first
// appearance and the values are the scalar calls' at every level.
TEST(PerValueDiscrete, FewDistinctSetsAppearingLate) {
    std::vector<tuple> sets;
    for (double l : {3.0, 0.0, -0.0, 40.0, 7.5, 1.0, 12.0, 0.3, 90.0, 2.0, 5.0, 60.0, 0.7, 25.0}) sets.push_back({l});
    // Sets 0 to 2 from the start; set k > 2 from value 3001 + 1000 (k - 3)
    // on, then among the others.
    auto pick = [&](size_t i) {
        const size_t open = i <= 3000 ? 3 : std::min(sets.size(), 4 + (i - 3001) / 1000);
        return (i * 2654435761u >> 7) % open;
    };
    int32_t seed = 70;
    for (size_t len : {size_t(40000), size_t(9999)}) {
        const size_t n = 40000;
        const arrays a = request(len, sets, pick);
        const values x = draw_v(poisson, n, a, seed);
        EXPECT_EQ(x, by_sets(poisson, n, a, seed)) << "array of " << len;
        seed++;
    }
}

// Many distinct sets: the laws' per-value methods (cells, per value, runs).
TEST(PerValueDiscrete, PerValuePaths) {
    const size_t n = 150000, distinct = 800;  // more sets than n / 256
    auto spread = [&](double lo, double hi, size_t j) { return lo + (hi - lo) * double(j) / double(distinct); };
    struct row {
        const dlaw *law;
        const char *what;
        std::function<tuple(size_t)> make;  // the j-th of `distinct` tuples
        int64_t lo, hi;
        bool runs;  // the per-value method is scalar calls by runs
        split by;   // the two kinds of tuples
    };
    const std::vector<row> rows = {
        // Cells with tables and thinning, and beyond the cells.
        {&poisson, "cells", [&](size_t j) { return tuple{j % 2 ? spread(2.0, 4.0, j) : spread(300, 310, j)}; }, 0, 500,
         false, {0, 100}},
        {&geometric, "cells", [&](size_t j) { return tuple{j % 2 ? spread(0.3, 0.34, j) : spread(0.01, 0.011, j)}; },
         0, 2000, false, {0, 0.1}},
        {&binomial, "one size", [&](size_t j) { return tuple{60, j % 2 ? spread(0.1, 0.14, j) : spread(0.8, 0.9, j)}; },
         0, 60, false, {1, 0.5}},
        {&binomial, "sizes per value", [&](size_t j) { return tuple{double(5 + j % 40), spread(0.2, 0.7, j)}; }, 0, 50,
         false, {0, 25}},
        {&nbinom, "one size", [&](size_t j) { return tuple{3.5, spread(0.2, 0.8, j)}; }, 0, 300, false, {1, 0.5}},
        {&nbinom_mu, "one size", [&](size_t j) { return tuple{0.8, spread(0.5, 200, j)}; }, 0, 3000, false, {1, 100}},
        {&nbinom, "sizes by runs", [&](size_t j) { return tuple{spread(0.5, 5, j), spread(0.3, 0.6, j)}; }, 0, 300,
         true, {0, 2.75}},
        {&hyper, "runs",
         [&](size_t j) { return tuple{double(10 + j % 30), double(20 + j % 7), double(5 + j % 11)}; }, 0, 40, true, {0, 25}},
    };
    int32_t seed = 40;
    for (const row &r : rows) {
        std::vector<tuple> tuples;
        for (size_t j = 0; j < distinct; j++) tuples.push_back(r.make(j));
        // Runs of 5 equal tuples for the laws by runs, else scattered.
        const arrays a = request(n, tuples, [&](size_t i) { return r.runs ? i / 5 % distinct : scattered(i, distinct); });
        const values x = draw_v(*r.law, n, a, seed);
        expect_mixture_fit(*r.law, x, a, r.lo, r.hi, r.what, r.by);
        if (r.runs) {
            EXPECT_EQ(x, by_runs(*r.law, n, a, seed)) << r.law->name;
        }
        seed++;
    }
}

// Refused elements and degenerate ones. A refused element: without status
// the call fails with the law's message (NaN: the value is NA), with status
// the value is NA and marked; a degenerate element gives its limit, without
// words when every value takes it.
TEST(PerValueDiscrete, RefusedAndDegenerate) {
    const char *poisson_msg = "tessary_poisson_v: every lambda must be a number in [0, 2^60]";
    const char *geometric_msg = "tessary_geometric_v: every p must be a number in [2^-57, 1]";
    const char *size_msg = "tessary_binomial_v: every size must be a whole number in [0, 2^53]";
    const char *prob_msg = "tessary_binomial_v: every p must lie in [0, 1]";
    const char *nbinom_msg =
        "tessary_nbinom_v: every size must be finite and > 0, every p in (0, 1], and every mean at most 2^60";
    const char *mu_msg = "tessary_nbinom_mu_v: every size must be finite and > 0, and every mu in [0, 2^60]";
    const char *hyper_msg =
        "tessary_hyper_v: every m, nb and k must be whole numbers >= 0, m + nb at most 2^53 and k at most m + nb";
    const int64_t na = TESSARY_NA_COUNT;
    struct row {
        const dlaw *law;
        tuple bad;      // the element under test
        tuple good;     // a valid element beside it
        const char *msg;  // nullptr: degenerate, giving `limit`; "": NaN
        int64_t limit;
    };
    const std::vector<row> rows = {
        {&poisson, {0.0}, {2.0}, nullptr, 0},
        {&poisson, {-1e-300}, {2.0}, poisson_msg, 0},
        {&poisson, {inf}, {2.0}, poisson_msg, 0},
        {&poisson, {0x1p61}, {2.0}, poisson_msg, 0},
        {&poisson, {nan_}, {2.0}, "", 0},
        {&geometric, {1.0}, {0.5}, nullptr, 0},
        {&geometric, {0.0}, {0.5}, geometric_msg, 0},
        {&geometric, {0x1p-58}, {0.5}, geometric_msg, 0},
        {&geometric, {1.5}, {0.5}, geometric_msg, 0},
        {&geometric, {nan_}, {0.5}, "", 0},
        {&binomial, {0, 0.3}, {4, 0.5}, nullptr, 0},
        {&binomial, {7, 0.0}, {4, 0.5}, nullptr, 0},
        {&binomial, {7, 1.0}, {4, 0.5}, nullptr, 7},
        {&binomial, {0x1p53, 1.0}, {4, 0.5}, nullptr, int64_t(1) << 53},
        {&binomial, {2.5, 0.5}, {4, 0.5}, size_msg, 0},
        {&binomial, {-1, 0.5}, {4, 0.5}, size_msg, 0},
        {&binomial, {0x1p53 + 2, 0.5}, {4, 0.5}, size_msg, 0},
        {&binomial, {inf, 0.5}, {4, 0.5}, size_msg, 0},
        {&binomial, {5, 1.1}, {4, 0.5}, prob_msg, 0},
        {&binomial, {5, -0.1}, {4, 0.5}, prob_msg, 0},
        {&binomial, {nan_, 0.5}, {4, 0.5}, "", 0},
        {&binomial, {5, nan_}, {4, 0.5}, "", 0},
        {&nbinom, {2, 1.0}, {2, 0.5}, nullptr, 0},
        {&nbinom, {0, 0.5}, {2, 0.5}, nbinom_msg, 0},
        {&nbinom, {inf, 0.5}, {2, 0.5}, nbinom_msg, 0},
        {&nbinom, {2, 0.0}, {2, 0.5}, nbinom_msg, 0},
        {&nbinom, {1e20, 1e-3}, {2, 0.5}, nbinom_msg, 0},  // mean above 2^60
        {&nbinom, {2, nan_}, {2, 0.5}, "", 0},
        {&nbinom_mu, {2, 0.0}, {2, 3.0}, nullptr, 0},
        {&nbinom_mu, {0, 1.0}, {2, 3.0}, mu_msg, 0},
        {&nbinom_mu, {2, -1.0}, {2, 3.0}, mu_msg, 0},
        {&nbinom_mu, {2, 0x1p61}, {2, 3.0}, mu_msg, 0},
        {&nbinom_mu, {inf, 1.0}, {2, 3.0}, mu_msg, 0},
        {&nbinom_mu, {nan_, 1.0}, {2, 3.0}, "", 0},
        {&hyper, {0, 5, 3}, {5, 5, 4}, nullptr, 0},
        {&hyper, {5, 0, 3}, {5, 5, 4}, nullptr, 3},
        {&hyper, {5, 5, 0}, {5, 5, 4}, nullptr, 0},
        {&hyper, {5, 5, 10}, {5, 5, 4}, nullptr, 5},
        {&hyper, {2.5, 5, 1}, {5, 5, 4}, hyper_msg, 0},
        {&hyper, {5, 5, 11}, {5, 5, 4}, hyper_msg, 0},
        {&hyper, {0x1p52, 0x1p52 + 2, 1}, {5, 5, 4}, hyper_msg, 0},
        {&hyper, {-1, 5, 1}, {5, 5, 4}, hyper_msg, 0},
        {&hyper, {5, 5, nan_}, {5, 5, 4}, "", 0},
    };
    for (const row &r : rows) {
        const dlaw &law = *r.law;
        std::string what = std::string(law.name) + " (";
        for (double v : r.bad) what += std::to_string(v) + " ";
        what += ")";
        const bool refused = r.msg != nullptr, is_nan = refused && !*r.msg;

        // Every value with the element, without status.
        arrays one;
        for (double v : r.bad) one.push_back({v});
        dist_rng g = seeded_rng(9);
        const tessary_rng before = *g;
        values x(4, 42);
        const bool ok = law.v(x.data(), 4, one, nullptr, g.get());
        const bool untouched = std::memcmp(g->state, before.state, sizeof before.state) == 0 && g->pos == before.pos &&
                               g->byte_offset == before.byte_offset;
        EXPECT_TRUE(untouched) << what;
        if (refused && !is_nan) {
            EXPECT_FALSE(ok) << what;
            EXPECT_STREQ(tessary_last_error(g.get()), r.msg) << what;
        } else {
            EXPECT_TRUE(ok) << what;
            EXPECT_EQ(x, values(4, is_nan ? na : r.limit)) << what;
        }

        // Beside a valid element, with status: the valid values are the
        // request of them alone.
        arrays mixed;
        for (size_t q = 0; q < r.bad.size(); q++) mixed.push_back({r.good[q], r.bad[q]});
        std::vector<unsigned char> status(6, 0);
        dist_rng h = seeded_rng(10);
        values y(6, 42);
        ASSERT_TRUE(law.v(y.data(), 6, mixed, status.data(), h.get())) << what;
        values alone(refused ? 3 : 6);
        arrays good;
        for (double v : r.good) good.push_back({v});
        if (!refused) good = mixed;
        dist_rng k = seeded_rng(10);
        ASSERT_TRUE(law.v(alone.data(), alone.size(), good, nullptr, k.get()));
        for (size_t i = 0; i < 6; i++) {
            const bool bad = i % 2 == 1;
            EXPECT_EQ(status[i], bad && refused ? 1 : 0) << what << " value " << i;
            if (bad && refused) EXPECT_EQ(y[i], na) << what;
            else if (bad) EXPECT_EQ(y[i], r.limit) << what;
            else EXPECT_EQ(y[i], alone[refused ? i / 2 : i]) << what;
        }
    }
}

// The _each entry points are the _v functions with one element per value
// (equal elements one scalar call; pieces of TESSARY_V_PIECE values), a NaN
// refused with their own message.
TEST(PerValueDiscrete, EachIsTheVCall) {
    {
        const size_t n = 3000;
        const std::vector<double> l(n, 30.0);
        values x(n), y(n);
        dist_rng a = seeded_rng(61), b = seeded_rng(61);
        ASSERT_TRUE(tessary_poisson_each(x.data(), n, l.data(), a.get()));
        ASSERT_TRUE(tessary_poisson(y.data(), n, 30.0, b.get()));
        EXPECT_EQ(x, y);
    }
    const size_t n = TESSARY_V_PIECE + 3000;
    for (bool constant : {true, false}) {
        std::vector<int64_t> size(n);
        std::vector<double> dsize(n), p(n);
        for (size_t i = 0; i < n; i++) {
            const size_t j = constant ? 0 : scattered(i, 4);
            size[i] = j % 2 ? 40 : 7;
            dsize[i] = double(size[i]);
            p[i] = j < 2 ? 0.3 : 0.65;
        }
        values x(n), y(n);
        dist_rng a = seeded_rng(62), b = seeded_rng(62);
        ASSERT_TRUE(tessary_binomial_each(x.data(), n, size.data(), p.data(), a.get()));
        ASSERT_TRUE(tessary_binomial_v(y.data(), n, dsize.data(), n, p.data(), n, nullptr, b.get()));
        EXPECT_EQ(x, y) << (constant ? "constant" : "pieces");
        EXPECT_EQ(std::memcmp(a->state, b->state, sizeof a->state), 0);
        EXPECT_EQ(a->pos, b->pos);
    }
    dist_rng g = seeded_rng(63);
    int64_t v[2];
    const double l[] = {1.0, nan_};
    EXPECT_FALSE(tessary_poisson_each(v, 2, l, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary_poisson_each: every lambda must be a number in [0, 2^60]");
    const int64_t s[] = {3, 3};
    EXPECT_FALSE(tessary_binomial_each(v, 2, s, l, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()),
                 "tessary_binomial_each: every size must lie in [0, 2^53] and every p in [0, 1]");
}
