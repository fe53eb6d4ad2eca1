// Distinct generators on distinct threads share nothing: each thread's output
// equals what the same seed gives on one thread. Run under ThreadSanitizer in
// CI (build with -DTESSARY_SANITIZE=thread).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kat.h"
#include "tessary.h"

namespace {

struct job {
    std::string engine;
    int32_t seed;
    std::string sampler;
};

uint64_t bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Creates, seeds and draws; every value as a 64-bit pattern.
std::vector<uint64_t> run(const job &j) {
    std::vector<uint64_t> out;
    tessary_rng *g = tessary_create(j.engine.c_str());
    tessary_randomize(g);  // the entropy source, from several threads at once
    const uint32_t key[2] = {static_cast<uint32_t>(j.seed), 3};
    tessary_seed(j.seed, key, 2, g);
    tessary_bitexact(g, j.seed % 2 == 0);
    const size_t n = 20000;
    std::vector<double> x(n);
    std::vector<int32_t> k(n);
    if (j.sampler == "u01") tessary_u01(x.data(), n, g);
    else if (j.sampler == "norm") tessary_normal(x.data(), n, 1, 2, g);
    else if (j.sampler == "gamma") tessary_gamma(x.data(), n, 0.5, 1, g);
    else if (j.sampler == "beta") tessary_beta(x.data(), n, 2, 0.7, g);
    else if (j.sampler == "gumbel") tessary_gumbel(x.data(), n, 0, 1, g);
    else if (j.sampler == "mvn") {
        const double sigma[4] = {2, 1, 1, 2};
        tessary_mvn("N", nullptr, sigma, 2, n / 2, x.data(), static_cast<int>(n / 2), nullptr, g);
    } else if (j.sampler == "int") tessary_int(k.data(), n, -5, 1000000, g);
    else if (j.sampler == "perm") tessary_perm(k.data(), static_cast<int32_t>(n), g);
    else if (j.sampler == "sample") tessary_sample(k.data(), 1000000, static_cast<int32_t>(n), g);
    if (j.sampler == "int" || j.sampler == "perm" || j.sampler == "sample")
        for (int32_t v : k) out.push_back(static_cast<uint32_t>(v));
    else
        for (double v : x) out.push_back(bits(v));
    // A copy and a saved image continue the same stream.
    tessary_rng *copy = tessary_duplicate(g);
    unsigned char img[TESSARY_IMAGE_BYTES];
    int len = sizeof img;
    tessary_serialize(img, &len, g);
    uint64_t w[3] = {0, 0, 0};
    tessary_uint64(w, 3, 0, copy);
    out.insert(out.end(), w, w + 3);
    tessary_deserialize(img, len, copy);
    tessary_uint64(w, 3, 0, copy);
    out.insert(out.end(), w, w + 3);
    tessary_free(copy);
    tessary_free(g);
    return out;
}

}  // namespace

TEST(Threads, DistinctGeneratorsMatchTheirSingleThreadedOutput) {
    const std::vector<std::string> engines = engine_names();
    const char *samplers[] = {"u01", "norm", "gamma", "beta", "gumbel", "mvn", "int", "perm", "sample"};
    std::vector<job> jobs;
    // Every engine at least once, on at least 16 threads.
    const size_t threads_wanted = engines.size() > 16 ? engines.size() : 16;
    for (size_t i = 0; i < threads_wanted; i++)
        jobs.push_back({engines[i % engines.size()], 100 + static_cast<int32_t>(i), samplers[i % 9]});

    std::vector<std::vector<uint64_t>> expected;
    for (const job &j : jobs) expected.push_back(run(j));

    constexpr int rounds = 4;
    std::vector<std::vector<std::vector<uint64_t>>> got(jobs.size(), std::vector<std::vector<uint64_t>>(rounds));
    std::vector<std::thread> threads;
    for (size_t t = 0; t < jobs.size(); t++)
        threads.emplace_back([&, t] {
            for (int r = 0; r < rounds; r++) got[t][r] = run(jobs[t]);
        });
    for (std::thread &th : threads) th.join();
    for (size_t t = 0; t < jobs.size(); t++)
        for (int r = 0; r < rounds; r++)
            EXPECT_EQ(got[t][r], expected[t]) << jobs[t].engine << " " << jobs[t].sampler << " round " << r;
}

// ---- One generator on several threads (tessary_threads) ----------------------
//
// A bulk fill split over threads gives the one-thread call's values and leaves
// the generator exactly where that call leaves it (compared as images, then by
// the words drawn next), for every count of threads, from fresh and partly
// used buffers (a partly used word included), for engines that can advance
// and, on one thread, for those that cannot.

#include "core/parallel.h"
#include "dist/dist.h"

using tessary_impl::parts_for;
using tessary_impl::slow_capacity_override;
using tessary_impl::thread_min_words_override;

namespace {

using sampler_fn = std::function<std::vector<uint64_t>(size_t n, tessary_rng *g)>;

struct sampler_case {
    const char *name;
    sampler_fn draw;
};

template <class T>
std::vector<uint64_t> as_words(const std::vector<T> &v) {
    std::vector<uint64_t> out(v.size());
    for (size_t i = 0; i < v.size(); i++) {
        uint64_t w = 0;
        std::memcpy(&w, &v[i], sizeof(T));
        out[i] = w;
    }
    return out;
}

template <class T, class F>
sampler_fn fill_of(F f) {
    return [f](size_t n, tessary_rng *g) {
        std::vector<T> x(n + 1);  // never a null array
        EXPECT_TRUE(f(x.data(), n, g)) << tessary_last_error(g);
        x.pop_back();
        return as_words(x);
    };
}

// The samplers that use threads, with parameters that reach their less common
// paths (unif with an overflowing width, Weibull with shapes 1, 2 and other).
const std::vector<sampler_case> &threaded_samplers() {
    static const std::vector<sampler_case> cases = {
        {"raw", fill_of<unsigned char>([](unsigned char *x, size_t n, tessary_rng *g) { return tessary_raw(x, n, g); })},
        {"uint8", fill_of<uint8_t>([](uint8_t *x, size_t n, tessary_rng *g) { return tessary_uint8(x, n, 0, g); })},
        {"uint16", fill_of<uint16_t>([](uint16_t *x, size_t n, tessary_rng *g) { return tessary_uint16(x, n, 0, g); })},
        {"uint32", fill_of<uint32_t>([](uint32_t *x, size_t n, tessary_rng *g) { return tessary_uint32(x, n, 0, g); })},
        {"uint64", fill_of<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) { return tessary_uint64(x, n, 0, g); })},
        {"u01", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_u01(x, n, g); })},
        {"unif", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_unif(x, n, -3, 5, g); })},
        {"unif_wide", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_unif(x, n, -1.5e308, 1.7e308, g);
         })},
        {"norm", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_norm(x, n, g); })},
        {"normal", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_normal(x, n, -2, 3, g); })},
        {"exp", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_exp(x, n, 1, g); })},
        {"exp_scaled", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_exp(x, n, 0.25, g); })},
        {"lognormal", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_lognormal(x, n, 0.5, 2, g);
         })},
        {"gumbel", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_gumbel(x, n, 1, 2, g); })},
        {"pareto", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_pareto(x, n, 2, 3, g); })},
        {"weibull", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_weibull(x, n, 1.5, 2, g);
         })},
        {"weibull2", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_weibull(x, n, 2, 1, g); })},
        {"skew_normal", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_skew_normal(x, n, 1, 2, -3, g);
         })},
        {"cauchy", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_cauchy(x, n, 1, 2, g); })},
        {"logistic", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_logistic(x, n, 1, 2, g);
         })},
        {"laplace", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_laplace(x, n, 1, 2, g); })},
        {"choice_replace", fill_of<int32_t>([](int32_t *x, size_t n, tessary_rng *g) {
             const double w[5] = {0.5, 3, 0, 1e-9, 2};
             return tessary_choice(x, n, w, 5, true, g);
         })},
        {"alias_one_weight", fill_of<int32_t>([](int32_t *x, size_t n, tessary_rng *g) {
             // Every word gives index 1, and is still taken.
             const char *why = nullptr;
             const double w[3] = {0, 1, 0};
             tessary_alias *t = tessary_alias_create(w, 3, &why);
             const bool ok = t && tessary_alias_draw(x, n, t, g);
             tessary_alias_free(t);
             return ok;
         })},
        // The gamma family: the normals and the boost of shapes below 1 on
        // threads (a scale near the top of the range and tiny shapes reach
        // the boost's other paths; a NaN shape the NaN request).
        {"gamma_2", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_gamma(x, n, 2, 1, g); })},
        {"gamma_0.3", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_gamma(x, n, 0.3, 2, g); })},
        {"gamma_huge", fill_of<double>([](double *x, size_t n, tessary_rng *g) {
             return tessary_gamma(x, n, 0.5, 1.7e308, g);
         })},
        {"chi2_1", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_chi2(x, n, 1, g); })},
        {"beta_tiny", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_beta(x, n, 0.01, 0.02, g); })},
        {"beta_nan", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_beta(x, n, NAN, 2, g); })},
        {"t_5", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_t(x, n, 5, g); })},
        {"f_0.5_7", fill_of<double>([](double *x, size_t n, tessary_rng *g) { return tessary_f(x, n, 0.5, 7, g); })},
        // Bounded integers: 16-bit units, 32-bit units with few and with many
        // rejections, 8- and 64-bit units.
        {"int_100", fill_of<int32_t>([](int32_t *x, size_t n, tessary_rng *g) { return tessary_int(x, n, -5, 94, g); })},
        {"int_1e9", fill_of<int32_t>([](int32_t *x, size_t n, tessary_rng *g) {
             return tessary_int(x, n, 1, 1000000000, g);
         })},
        {"uint32_3e9", fill_of<uint32_t>([](uint32_t *x, size_t n, tessary_rng *g) {
             return tessary_uint32(x, n, 3000000000u, g);
         })},
        {"uint8_7", fill_of<uint8_t>([](uint8_t *x, size_t n, tessary_rng *g) { return tessary_uint8(x, n, 7, g); })},
        {"uint64_big", fill_of<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) {
             return tessary_uint64(x, n, (uint64_t{1} << 63) + 12345, g);
         })},
        {"long_long", fill_of<long long>([](long long *x, size_t n, tessary_rng *g) {
             return tessary_long_long(x, n, -3, 9996, g);
         })},
    };
    return cases;
}

struct start_case {
    const char *name;
    size_t skip_bytes;  // raw bytes drawn before the call: 0, a partly used word, most of a buffer
};

const start_case starts[] = {{"fresh", 0}, {"partial word", 3}, {"mid buffer", 8 * 100 + 5}, {"buffer end", 8 * 144}};

struct outcome {
    std::vector<uint64_t> values;
    std::vector<unsigned char> image;
    std::vector<uint64_t> next;
};

std::vector<unsigned char> image_of(tessary_rng *g) {
    std::vector<unsigned char> out(TESSARY_IMAGE_BYTES);
    int len = TESSARY_IMAGE_BYTES;
    EXPECT_TRUE(tessary_serialize(out.data(), &len, g));
    return out;
}

outcome run_with_threads(const char *engine, const start_case &s, const sampler_case &c, size_t n, int threads) {
    tessary_rng *g = tessary_create(engine);
    const uint32_t key[1] = {7};
    EXPECT_TRUE(tessary_seed(2024, key, 1, g));
    std::vector<unsigned char> skip(s.skip_bytes);
    if (!skip.empty()) {
        EXPECT_TRUE(tessary_raw(skip.data(), skip.size(), g));
    }
    EXPECT_TRUE(tessary_threads(g, threads));
    outcome o;
    o.values = c.draw(n, g);
    o.image = image_of(g);
    // The next draws, of bytes first (a partly used word must be the same).
    unsigned char b[3];
    EXPECT_TRUE(tessary_raw(b, 3, g));
    uint64_t w[4];
    EXPECT_TRUE(tessary_uint64(w, 4, 0, g));
    o.next.assign(b, b + 3);
    o.next.insert(o.next.end(), w, w + 4);
    EXPECT_EQ(g->threads, threads);
    tessary_free(g);
    return o;
}

void expect_same_on_threads(const char *engine, const sampler_case &c, const std::vector<size_t> &sizes,
                            const std::vector<int> &counts, bool every_start = true) {
    for (const start_case &s : starts)
        for (size_t n : sizes) {
            if (!every_start && s.skip_bytes != 3) continue;
            const outcome one = run_with_threads(engine, s, c, n, 1);
            for (int threads : counts) {
                const outcome many = run_with_threads(engine, s, c, n, threads);
                SCOPED_TRACE(std::string(engine) + " " + c.name + " " + s.name + " n=" + std::to_string(n) +
                             " threads=" + std::to_string(threads));
                EXPECT_TRUE(many.values == one.values);
                EXPECT_TRUE(many.image == one.image);
                EXPECT_EQ(many.next, one.next);
            }
        }
}

// Parts of a few words each: many cuts inside buffers, at their ends and
// across whole refills, with small requests.
struct small_parts {
    explicit small_parts(uint64_t words) { thread_min_words_override(words); }
    ~small_parts() { thread_min_words_override(0); }
};

// Under a sanitizer every word costs tens of times more: fewer sizes and
// counts there (the cases that find faults in the splitting stay).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Engines of each kind of refill: lanes, one stream, counters, blocks.
const char *const advancing_engines[] = {"x256++simd", "pcg64", "philox", "chacha20", "ranlux++"};

}  // namespace

TEST(Threads, SmallPartsGiveTheOneThreadValuesAndGenerator) {
    const small_parts cut(1);
    const std::vector<size_t> sizes =
        sanitized ? std::vector<size_t>{0, 145, 3 * 144 * 4 + 5} : std::vector<size_t>{0, 1, 145, 1000, 3 * 144 * 4 + 5};
    const std::vector<int> counts = sanitized ? std::vector<int>{3, 16} : std::vector<int>{2, 3, 8, 16};
    size_t i = 0;
    for (const sampler_case &c : threaded_samplers())
        for (int k = 0; k < (sanitized ? 1 : 2); k++, i++)
            expect_same_on_threads(advancing_engines[i % 5], c, sizes, counts);
}

// The ziggurats' slow elements when a part's list runs out of room: none
// listed (every part's slow elements left to the calling thread's pass), one
// listed (the pass stops at the second), and room that runs out in a later
// chunk of a part (the chunks above it left whole).
TEST(Threads, ZigguratPartsWithoutRoomForTheirSlowElements) {
    const small_parts cut(16);
    for (size_t cap : {1, 2, 301}) {
        slow_capacity_override(cap);
        for (const sampler_case &c : threaded_samplers())
            if (std::string(c.name) == "norm" || std::string(c.name) == "exp")
                for (const char *engine : {"x256++simd", "philox"})
                    expect_same_on_threads(engine, c, {40, 1000, 5000, 60000}, {2, 3, 16});
    }
    slow_capacity_override(0);
}

// Requests of a few million values cut into parts of at least 2^16 words,
// so that every part spans many refills.
TEST(Threads, LargeRequestsGiveTheOneThreadValuesAndGenerator) {
    const small_parts cut(uint64_t{1} << 16);
    const size_t n = 3 * (size_t{1} << 20) + 7;
    const char *const engines[] = {"x256++simd", "pcg64", "chacha20"};
    size_t i = 0;
    // The fills themselves; their transforms are covered by the small parts.
    const std::set<std::string> transforms = {"lognormal", "gumbel", "pareto",   "weibull", "weibull2",
                                              "skew_normal", "cauchy", "logistic", "laplace"};
    for (const sampler_case &c : threaded_samplers())
        if (!transforms.count(c.name) && i < (sanitized ? 3 : 100))
            expect_same_on_threads(engines[i++ % 3], c, {n}, {2, 3, 8, 16}, false);
}

TEST(Threads, EnginesThatCannotAdvanceDrawOnOneThread) {
    const small_parts cut(1);
    for (const char *engine : {"sfc64", "sfc64simd", "cwg128"})
        for (const sampler_case &c : threaded_samplers()) expect_same_on_threads(engine, c, {1000}, {8});
    // No part at all: such a generator never needs an advance.
    tessary_rng *g = tessary_create("sfc64");
    ASSERT_TRUE(tessary_threads(g, 8));
    EXPECT_EQ(parts_for(g, 1u << 30), 1);
    tessary_free(g);
}

TEST(Threads, CountIsCheckedKeptAndCopied) {
    EXPECT_FALSE(tessary_threads(nullptr, 2));
    tessary_rng *g = tessary_create("pcg64");
    EXPECT_EQ(g->threads, 0);  // the default: one thread
    for (int bad : {-1, -1000, TESSARY_THREADS_MAX + 1}) {
        ASSERT_TRUE(tessary_threads(g, 5));
        EXPECT_FALSE(tessary_threads(g, bad)) << bad;
        EXPECT_STREQ(tessary_last_error(g), "tessary threads: count must be between 0 and 1024");
        EXPECT_EQ(g->threads, 5);
    }
    EXPECT_TRUE(tessary_threads(g, 0));
    EXPECT_EQ(tessary_last_error(g), nullptr);
    const unsigned hw = std::thread::hardware_concurrency();
    EXPECT_EQ(g->threads, hw == 0 ? 1 : static_cast<int>(hw < TESSARY_THREADS_MAX ? hw : TESSARY_THREADS_MAX));
    EXPECT_TRUE(tessary_threads(g, TESSARY_THREADS_MAX));
    EXPECT_EQ(parts_for(g, uint64_t{1} << 40), TESSARY_THREADS_MAX);
    EXPECT_EQ(parts_for(g, 3 * TESSARY_THREAD_MIN_WORDS - 1), 2);
    EXPECT_EQ(parts_for(g, 2 * TESSARY_THREAD_MIN_WORDS - 1), 1);

    // Copied by duplication; seeding, state images and jumps leave it alone.
    ASSERT_TRUE(tessary_threads(g, 6));
    tessary_rng *copy = tessary_duplicate(g);
    EXPECT_EQ(copy->threads, 6);
    ASSERT_TRUE(tessary_threads(copy, 2));
    const std::vector<unsigned char> img = image_of(copy);
    ASSERT_TRUE(tessary_deserialize(img.data(), TESSARY_IMAGE_BYTES, g));
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, g));
    ASSERT_TRUE(tessary_jump(64, g));
    EXPECT_EQ(g->threads, 6);
    // The image does not hold the count: two generators that differ only in
    // it have the same image.
    ASSERT_TRUE(tessary_deserialize(img.data(), TESSARY_IMAGE_BYTES, g));
    EXPECT_TRUE(image_of(g) == img);
    tessary_free(copy);
    tessary_free(g);
}
