// Streams of the ziggurat laws: the values and the generator afterwards are
// those of one call, however the values are asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../bench/engine_names.h"
#include "tessary.h"

namespace {

struct rng_free {
    void operator()(tessary_rng *g) const { tessary_free(g); }
};
using rng_ptr = std::unique_ptr<tessary_rng, rng_free>;

struct stream_close {
    void operator()(tessary_stream *s) const { tessary_stream_close(s); }
};
using stream_ptr = std::unique_ptr<tessary_stream, stream_close>;

bool same_generator(const tessary_rng *a, const tessary_rng *b) {
    return std::memcmp(a->state, b->state, sizeof a->state) == 0 && a->pos == b->pos &&
           a->byte_offset == b->byte_offset && std::memcmp(a->buf, b->buf, sizeof a->buf) == 0;
}

bool same_bits(const std::vector<double> &a, const std::vector<double> &b, size_t n) {
    return std::memcmp(a.data(), b.data(), n * sizeof(double)) == 0;
}

struct law_case {
    const char *law;
    std::vector<double> p;
    bool bitexact;
};

// One call of the law's function.
bool one_call(const law_case &c, double *x, size_t n, tessary_rng *g) {
    const std::string law = c.law;
    const std::vector<double> &p = c.p;
    if (law == "norm") return tessary_norm(x, n, g);
    if (law == "normal") return tessary_normal(x, n, p[0], p[1], g);
    if (law == "exp") return tessary_exp(x, n, p[0], g);
    if (law == "lognormal") return tessary_lognormal(x, n, p[0], p[1], g);
    if (law == "pareto") return tessary_pareto(x, n, p[0], p[1], g);
    if (law == "weibull") return tessary_weibull(x, n, p[0], p[1], g);
    return false;
}

// The stream of n values read in parts of the given lengths (cycled; the
// last part takes what is left) against one call on a duplicate: the
// generator right after open, and every value.
void expect_one_call(tessary_rng *g, const law_case &c, size_t n, const std::vector<size_t> &parts,
                     const std::string &what) {
    rng_ptr twin(tessary_duplicate(g));
    std::vector<double> want(n + 1);  // an array even for none
    ASSERT_TRUE(one_call(c, want.data(), n, twin.get())) << what;
    stream_ptr s(tessary_stream_open(c.law, c.p.data(), static_cast<int>(c.p.size()), n, g));
    ASSERT_TRUE(s) << what << ": " << tessary_last_error(g);
    EXPECT_EQ(tessary_last_error(g), nullptr) << what;
    EXPECT_TRUE(same_generator(g, twin.get())) << what << ": generator after open";
    std::vector<double> got(n + 1);
    size_t done = 0;
    for (size_t k = 0; done < n; k++) {
        const size_t len = std::min(parts[k % parts.size()], n - done);
        ASSERT_TRUE(tessary_stream_next(got.data() + done, len, s.get())) << what;
        done += len;
    }
    EXPECT_TRUE(same_bits(got, want, n)) << what;
    double extra;
    EXPECT_FALSE(tessary_stream_next(&extra, 1, s.get())) << what << ": a value past the end";
    EXPECT_TRUE(tessary_stream_next(&extra, 0, s.get())) << what;
}

}  // namespace

// Every engine, counts around the stream's pieces of 4096 elements and the
// buffer of 144 words, parts of odd lengths, starting from a partly used
// word.
TEST(Stream, EveryEngineGivesOneCall) {
    const law_case normal{"normal", {1.5, 2.0}, false};
    for (const std::string &engine : bench::engine_names()) {
        rng_ptr g(tessary_create(engine.c_str()));
        ASSERT_TRUE(tessary_seed(11, nullptr, 0, g.get()));
        uint8_t byte;
        ASSERT_TRUE(tessary_uint8(&byte, 1, 0, g.get()));
        for (size_t n : {0, 1, 2, 143, 4095, 4096, 4097, 3 * 4096 + 1, 50001}) {
            expect_one_call(g.get(), normal, n, {1, 4095, 7000, 144}, engine + " N " + std::to_string(n));
            expect_one_call(g.get(), {"exp", {1.0}, false}, n, {n ? n : 1},
                            engine + " exp N " + std::to_string(n));
        }
    }
}

// Each law with its map, both modes of exp and log where they enter.
TEST(Stream, EveryLawGivesOneCall) {
    const law_case cases[] = {
        {"norm", {}, false},
        {"normal", {0.0, 1.0}, false},
        {"normal", {-3.0, 0.25}, false},
        {"exp", {2.5}, false},
        {"lognormal", {0.5, 1.5}, false},
        {"lognormal", {0.5, 1.5}, true},
        {"pareto", {2.0, 3.0}, false},
        {"pareto", {2.0, 3.0}, true},
        {"weibull", {1.0, 2.0}, false},
        {"weibull", {2.0, 1.0}, false},
        {"weibull", {0.7, 3.0}, true},
        {"normal", {0.0, NAN}, false},
    };
    rng_ptr g(tessary_create("pcg64"));
    ASSERT_TRUE(tessary_seed(5, nullptr, 0, g.get()));
    for (const law_case &c : cases) {
        ASSERT_TRUE(tessary_bitexact(g.get(), c.bitexact));
        expect_one_call(g.get(), c, 20011, {5000, 3}, std::string(c.law) + (c.bitexact ? " bitexact" : ""));
    }
}

// The generator is free after open: drawing from it, switching its modes or
// freeing it leaves the stream's values alone. On threads, the stream gives
// the threaded call's values and generator.
TEST(Stream, GeneratorFreeAfterOpenAndThreads) {
    const law_case c{"lognormal", {0.0, 1.0}, false};
    const size_t n = 300001;
    rng_ptr g(tessary_create("x256++simd"));
    ASSERT_TRUE(tessary_seed(9, nullptr, 0, g.get()));
    ASSERT_TRUE(tessary_threads(g.get(), 4));
    rng_ptr twin(tessary_duplicate(g.get()));
    std::vector<double> want(n), got(n);
    ASSERT_TRUE(one_call(c, want.data(), n, twin.get()));
    stream_ptr s(tessary_stream_open(c.law, c.p.data(), 2, n, g.get()));
    ASSERT_TRUE(s);
    EXPECT_TRUE(same_generator(g.get(), twin.get()));
    ASSERT_TRUE(tessary_bitexact(g.get(), true));
    ASSERT_TRUE(tessary_norm(got.data(), 1000, g.get()));
    g.reset();
    ASSERT_TRUE(tessary_stream_next(got.data(), n, s.get()));
    EXPECT_TRUE(same_bits(got, want, n));
}

// Refusals: NULL, the message, the generator unchanged; and the refusals of
// next.
TEST(Stream, Refusals) {
    rng_ptr g(tessary_create("philox"));
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, g.get()));
    uint8_t byte;
    ASSERT_TRUE(tessary_uint8(&byte, 1, 0, g.get()));  // a partly used word, kept on failure
    const double two[] = {0.0, 1.0}, bad_sigma[] = {0.0, -1.0}, bad_exp[] = {0.0};
    struct refusal {
        const char *law;
        const double *p;
        int n_params;
        const char *msg;
    } refusals[] = {
        {nullptr, two, 2, "tessary stream_open: law is null"},
        {"gamma", two, 2, "tessary stream_open: unknown law"},
        {"Normal", two, 2, "tessary stream_open: unknown law"},
        {"normal", two, 1, "tessary stream_open: wrong number of parameters"},
        {"norm", two, 2, "tessary stream_open: wrong number of parameters"},
        {"exp", nullptr, 1, "tessary stream_open: params is null"},
        {"normal", bad_sigma, 2, "invalid arguments to tessary_normal"},
        {"lognormal", bad_sigma, 2, "invalid arguments to tessary_lognormal"},
        {"exp", bad_exp, 1, "invalid arguments to tessary_exp"},
        {"pareto", bad_sigma, 2, "invalid arguments to tessary_pareto"},
        {"weibull", bad_sigma, 2, "invalid arguments to tessary_weibull"},
    };
    for (const refusal &r : refusals) {
        rng_ptr before(tessary_duplicate(g.get()));
        EXPECT_EQ(tessary_stream_open(r.law, r.p, r.n_params, 10, g.get()), nullptr) << r.msg;
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        EXPECT_TRUE(same_generator(g.get(), before.get())) << r.msg;
    }
    EXPECT_EQ(tessary_stream_open("norm", nullptr, 0, 10, nullptr), nullptr);
    rng_ptr invalid(tessary_create("no-such-engine"));
    EXPECT_EQ(tessary_stream_open("norm", nullptr, 0, 10, invalid.get()), nullptr);
    EXPECT_STREQ(tessary_last_error(invalid.get()), "invalid arguments to tessary_norm");

    stream_ptr s(tessary_stream_open("norm", nullptr, 0, 10, g.get()));
    ASSERT_TRUE(s);
    double x[11];
    EXPECT_FALSE(tessary_stream_next(x, 1, nullptr));
    EXPECT_FALSE(tessary_stream_next(nullptr, 1, s.get()));
    EXPECT_TRUE(tessary_stream_next(nullptr, 0, s.get()));
    EXPECT_FALSE(tessary_stream_next(x, 11, s.get()));
    EXPECT_TRUE(tessary_stream_next(x, 10, s.get()));
    tessary_stream_close(nullptr);
}
