// The lane engines give the same words and states whatever vector width the
// compiler used: the AVX2 build against the baseline build.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engines/engines.h"
#include "kat.h"

// The AVX2 copy exists only on x86 targets (tests/CMakeLists.txt).
#if defined(TESSARY_TEST_AVX2_LANES) && (defined(__x86_64__) || defined(__i386__))

void refill_x256pp_simd_alt(uint64_t *out, size_t count, tessary_rng *rng);
void refill_x256ss_simd_alt(uint64_t *out, size_t count, tessary_rng *rng);
void refill_sfc64_simd_alt(uint64_t *out, size_t count, tessary_rng *rng);

TEST(LaneEngines, Avx2BuildEqualsBaselineBuild) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this CPU";
    struct variant { const char *name; tessary_refill_fn alt; } cases[] = {
        {"x256++simd", refill_x256pp_simd_alt},
        {"x256**simd", refill_x256ss_simd_alt},
        {"sfc64simd", refill_sfc64_simd_alt}};
    for (const auto &c : cases) {
        std::unique_ptr<tessary_rng, rng_deleter> a(tessary_create(c.name));
        ASSERT_TRUE(tessary_seed(11, nullptr, 0, a.get()));
        std::unique_ptr<tessary_rng, rng_deleter> b(tessary_duplicate(a.get()));
        std::vector<uint64_t> x(144 * 3), y(144 * 3);
        for (int r = 0; r < 3; r++) {
            a->refill(&x[144 * r], 144, a.get());
            c.alt(&y[144 * r], 144, b.get());
        }
        EXPECT_EQ(x, y) << c.name;
        EXPECT_EQ(0, std::memcmp(a->state, b->state, sizeof a->state)) << c.name;
    }
}

#endif
