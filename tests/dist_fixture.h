// Fixtures of the continuous-sampler tests: a generator whose refills hand
// out a scripted word sequence (and count themselves), bit helpers, and a
// Kolmogorov-Smirnov statistic against an exact distribution function.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/internal.h"
#include "kat.h"

using namespace tessary_impl;

using dist_rng = std::unique_ptr<tessary_rng, rng_deleter>;

inline uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

inline double double_of(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Refills write the next words of the script (zeros once it runs out).
struct word_script {
    static std::vector<uint64_t> words;
    static size_t next;
    static int refills;
    static void refill(uint64_t *out, size_t count, tessary_rng *) {
        refills++;
        for (size_t i = 0; i < count; i++) out[i] = next < words.size() ? words[next++] : 0;
    }
};
inline std::vector<uint64_t> word_script::words;
inline size_t word_script::next = 0;
inline int word_script::refills = 0;

// An empty-buffered generator whose refills produce the given words in order.
inline dist_rng scripted_rng(std::vector<uint64_t> words) {
    word_script::words = std::move(words);
    word_script::next = 0;
    word_script::refills = 0;
    dist_rng rng(tessary_create("x256++"));
    rng->refill = word_script::refill;
    rng->pos = TESSARY_BUFFER_WORDS;
    rng->byte_offset = 0;
    return rng;
}

// A generator seeded for reproducible statistics.
inline dist_rng seeded_rng(int32_t seed, const char *engine = nullptr) {
    dist_rng rng(tessary_create(engine));
    tessary_seed(seed, nullptr, 0, rng.get());
    return rng;
}

// sqrt(n) * sup |F_n - F|: about 1.95 bounds it with probability 0.999.
inline double ks_statistic(std::vector<double> x, const std::function<double(double)> &cdf) {
    std::sort(x.begin(), x.end());
    const double n = static_cast<double>(x.size());
    double d = 0;
    for (size_t i = 0; i < x.size(); i++) {
        const double f = cdf(x[i]);
        d = std::max(d, std::max(f - i / n, (i + 1) / n - f));
    }
    return d * std::sqrt(n);
}

inline double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }
