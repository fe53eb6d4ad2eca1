// Distinct generators on distinct threads share nothing: each thread's output
// equals what the same seed gives on one thread. Run under ThreadSanitizer in
// CI (build with -DTESSARY_SANITIZE=thread).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
