// The vector kernels give the same words, values, buffer and state at every
// instruction-set level the CPU supports (core/isa.h): each case runs at the
// baseline and again at each wider level from the same generator. ctest also
// runs the whole suite capped at each level through TESSARY_ISA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/internal.h"
#include "core/isa.h"
#include "engines/engines.h"
#include "kat.h"

using namespace tessary_impl;

namespace {

// Puts the chosen level back whatever a test does.
struct isa_guard {
    ~isa_guard() { isa_override(-1); }
};

using fill = std::function<bool(std::vector<unsigned char> &, size_t, tessary_rng *)>;

template <class T, class F>
fill filler(F f) {
    return [f](std::vector<unsigned char> &out, size_t n, tessary_rng *g) {
        out.assign(n * sizeof(T), 0);
        return f(reinterpret_cast<T *>(out.data()), n, g);
    };
}

struct draw_case {
    const char *name;
    fill f;
};

const std::vector<draw_case> &draw_cases() {
    static const std::vector<draw_case> cases = {
        {"words", filler<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) { return tessary_uint64(x, n, 0, g); })},
        {"bytes", filler<unsigned char>([](unsigned char *x, size_t n, tessary_rng *g) { return tessary_raw(x, n, g); })},
        {"u01", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_u01(x, n, g); })},
        {"u01 53-bit", filler<double>([](double *x, size_t n, tessary_rng *g) {
             tessary_full_mantissa(g, true);
             return tessary_u01(x, n, g);
         })},
        {"unif", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_unif(x, n, -3.0, 5.0, g); })},
        {"norm", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_norm(x, n, g); })},
        {"normal", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_normal(x, n, 1.0, 2.0, g); })},
        {"exp", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_exp(x, n, 1.0, g); })},
        {"int below 100", filler<int32_t>([](int32_t *x, size_t n, tessary_rng *g) { return tessary_int(x, n, 0, 99, g); })},
        {"int below 10^9",
         filler<int32_t>([](int32_t *x, size_t n, tessary_rng *g) { return tessary_int(x, n, -5, 999999994, g); })},
        {"uint64 below 10^9",
         filler<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) { return tessary_uint64(x, n, 1000000000, g); })},
        {"uint64 below 3", filler<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) { return tessary_uint64(x, n, 3, g); })},
        {"uint64 below 2^63 + 1", filler<uint64_t>([](uint64_t *x, size_t n, tessary_rng *g) {
             return tessary_uint64(x, n, (1ULL << 63) + 1, g);
         })},
        {"uint8 below 7", filler<uint8_t>([](uint8_t *x, size_t n, tessary_rng *g) { return tessary_uint8(x, n, 7, g); })},
        {"long long", filler<long long>([](long long *x, size_t n, tessary_rng *g) {
             return tessary_long_long(x, n, -1000000000000LL, 1000000000000LL, g);
         })},
        {"gamma", filler<double>([](double *x, size_t n, tessary_rng *g) { return tessary_gamma(x, n, 0.7, 1.0, g); })},
    };
    return cases;
}

struct outcome {
    std::vector<unsigned char> values;
    std::vector<unsigned char> generator;  // the whole generator block, message aside
};

// From a fixed state with the cursor inside a word: the case's draws in
// three calls of the given lengths, then the generator as it ends.
outcome run(const char *engine, const draw_case &c, const std::vector<size_t> &lengths) {
    std::unique_ptr<tessary_rng, rng_deleter> g(tessary_create(engine));
    EXPECT_TRUE(tessary_seed(2024, nullptr, 0, g.get()));
    unsigned char skip[3];
    EXPECT_TRUE(tessary_raw(skip, sizeof skip, g.get()));
    outcome o;
    for (size_t n : lengths) {
        std::vector<unsigned char> part;
        EXPECT_TRUE(c.f(part, n, g.get())) << c.name;
        o.values.insert(o.values.end(), part.begin(), part.end());
    }
    g->msg = nullptr;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(g.get());
    o.generator.assign(p, p + sizeof(tessary_rng));
    return o;
}

}  // namespace

TEST(Isa, EveryLevelGivesTheBaselineResults) {
    isa_guard guard;
    const char *engines[] = {"x256++simd", "x256**simd", "sfc64simd", "chacha20", "pcg64"};
    // Short calls, one within a buffer, whole buffers written straight into
    // the array (odd counts leave a remainder for the scalar tails).
    const std::vector<size_t> lengths = {1, 145, 3 * 144 + 37};
    if (isa_supported() == isa_baseline) GTEST_SKIP() << "only the baseline level on this CPU and build";
    for (const char *engine : engines) {
        for (const draw_case &c : draw_cases()) {
            ASSERT_EQ(isa_baseline, isa_override(isa_baseline));
            const outcome base = run(engine, c, lengths);
            for (int level = isa_avx2; level <= isa_supported(); level++) {
                ASSERT_EQ(level, isa_override(level));
                const outcome wide = run(engine, c, lengths);
                EXPECT_TRUE(base.values == wide.values) << engine << ", " << c.name << " at " << isa_name(level);
                EXPECT_TRUE(base.generator == wide.generator)
                    << engine << ", " << c.name << " at " << isa_name(level) << ": buffer or state differs";
            }
        }
    }
}

TEST(Isa, LevelNamesAndFallback) {
    isa_guard guard;
    EXPECT_EQ(isa_baseline, isa_parse("baseline"));
    EXPECT_EQ(isa_baseline, isa_parse("sse2"));
    EXPECT_EQ(isa_avx2, isa_parse("AVX2"));
    EXPECT_EQ(isa_avx512, isa_parse("avx512"));
    for (const char *bad : {"", "avx", "avx2 ", "avx5120", "native"}) EXPECT_EQ(-1, isa_parse(bad)) << bad;
    EXPECT_EQ(-1, isa_parse(nullptr));
    for (int level = 0; level < isa_level_count; level++) EXPECT_EQ(level, isa_parse(isa_name(level)));

    // A level above the CPU's gives the best it has; -1 the chosen level.
    EXPECT_EQ(isa_supported(), isa_override(isa_avx512));
    EXPECT_EQ(isa_baseline, isa_override(isa_baseline));
    // TESSARY_ISA (ctest sets it for the isa_* runs) caps the chosen level.
    const int cap = isa_parse(std::getenv("TESSARY_ISA"));
    const int expected = cap < 0 || cap > isa_supported() ? isa_supported() : cap;
    EXPECT_EQ(expected, isa_override(-1));
    EXPECT_EQ(expected, isa_active());
}

// Seeding spreads the lanes with a table for the lane jump: each lane must be
// the one before it moved by the polynomial jump, for states of every kind
// (sparse ones too: each nibble of the table is then checked alone).
TEST(LaneSpreading, TableJumpEqualsPolynomialJump) {
    std::vector<std::vector<uint64_t>> lane0 = {{1, 0, 0, 0},
                                                {0, 0, 0, 1ULL << 63},
                                                {~0ULL, ~0ULL, ~0ULL, ~0ULL},
                                                {0x0123456789abcdefULL, 0, 0xfedcba9876543210ULL, 0}};
    uint64_t x = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 20; i++) {
        std::vector<uint64_t> s(4);
        for (auto &w : s) w = x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        lane0.push_back(s);
    }
    for (int bit = 0; bit < 256; bit += 17) {
        std::vector<uint64_t> s(4, 0);
        s[bit / 64] = 1ULL << (bit % 64);
        lane0.push_back(s);
    }
    for (const auto &s : lane0) {
        uint64_t state[32] = {0};
        for (int r = 0; r < 4; r++) state[r] = s[r];  // the given form: lane 0's words
        spread_xoshiro_lanes(state);
        uint64_t lane[4] = {s[0], s[1], s[2], s[3]};
        for (int l = 0; l < 8; l++) {
            for (int r = 0; r < 4; r++) ASSERT_EQ(lane[r], state[8 * r + l]) << "lane " << l << " row " << r;
            jump_by_polynomial(lane, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
        }
    }
}
