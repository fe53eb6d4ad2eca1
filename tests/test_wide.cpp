// The two-word 128-bit arithmetic that 32-bit targets use gives the native
// type's results: compared on a 64-bit host over operands at the limb and
// word borders.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/wide.h"

using namespace tessary_impl;

#if defined(__SIZEOF_INT128__)

namespace {

// The __extension__ prefix keeps GCC and Clang quiet about this non-ISO type in pedantic builds.
// Its arithmetic is the reference for the checks below.
__extension__ typedef unsigned __int128 native;

// Values beside 2^32, 2^63 and 2^64, where carries between 32-bit limbs or between words begin or
// end.
const uint64_t edges[] = {0,
                          1,
                          2,
                          3,
                          0x00000000ffffffffULL,
                          0x0000000100000000ULL,
                          0x00000001ffffffffULL,
                          0x7fffffffffffffffULL,
                          0x8000000000000000ULL,
                          0xfffffffeffffffffULL,
                          0xffffffff00000000ULL,
                          0xffffffff00000001ULL,
                          0xfffffffffffffffeULL,
                          0xffffffffffffffffULL,
                          0xda942042e4dd58b5ULL,  // the PCG64 multiplier
                          0xd2e7470ee14c6c93ULL,  // a Philox multiplier
                          0x0123456789abcdefULL};

// The high word is widened before the shift, because shifting a 64-bit value by 64 is undefined.
native to_native(u128_pair v) { return (static_cast<native>(v.hi) << 64) | v.lo; }

// 128-bit operands from pairs of edge words: every border in both halves.
std::vector<native> wide_operands() {
    std::vector<native> out;
    // 17 high words times 6 low words give 102 operands, so the pair test runs through 10404
    // ordered pairs.
    const uint64_t lows[] = {0, 1, 0xffffffffULL, 0x8000000000000000ULL, ~0ULL, 0xe4dd58b5ULL};
    for (uint64_t hi : edges)
        for (uint64_t lo : lows) out.push_back((static_cast<native>(hi) << 64) | lo);
    return out;
}

}  // namespace

TEST(Wide, LimbProductEqualsNativeProduct) {
    for (uint64_t a : edges)
        for (uint64_t b : edges) {
            // One factor is widened first, or the product would wrap at 64 bits. The largest case,
            // ~0 times ~0, is 2^128 - 2^65 + 1: high word 0xfffffffffffffffe, low word 1.
            const native p = static_cast<native>(a) * b;
            uint64_t hi = 0, hi2 = 0;
            EXPECT_EQ(mul64_limbs(a, b, &hi), static_cast<uint64_t>(p)) << std::hex << a << " * " << b;
            EXPECT_EQ(hi, static_cast<uint64_t>(p >> 64)) << std::hex << a << " * " << b;
            EXPECT_EQ(mul64_wide(a, b, &hi2), static_cast<uint64_t>(p));
            EXPECT_EQ(hi2, hi);
            EXPECT_EQ(mul64_high(a, b), hi);
        }
}

TEST(Wide, PairArithmeticEqualsNativeModulo2To128) {
    const std::vector<native> ops = wide_operands();
    for (native a : ops) {
        const u128_pair pa(static_cast<uint64_t>(a), static_cast<uint64_t>(a >> 64));
        // The constructor takes the low word first. With the halves swapped the results below
        // would mean nothing, so a failure here ends the test.
        ASSERT_TRUE(to_native(pa) == a);
        for (native b : ops) {
            const u128_pair pb(static_cast<uint64_t>(b), static_cast<uint64_t>(b >> 64));
            EXPECT_TRUE(to_native(pa + pb) == a + b);
            EXPECT_TRUE(to_native(pa - pb) == a - b);
            EXPECT_TRUE(to_native(pa * pb) == a * b);
            EXPECT_TRUE(to_native(pa ^ pb) == (a ^ b));
            EXPECT_TRUE(to_native(pa | pb) == (a | b));
            EXPECT_TRUE(to_native(pa & pb) == (a & b));
            EXPECT_EQ(pa == pb, a == b);
            EXPECT_EQ(pa != pb, a != b);
            EXPECT_EQ(pa < pb, a < b);
            u128_pair acc = pa;
            acc *= pb;
            acc += pb;
            EXPECT_TRUE(to_native(acc) == a * b + b);
        }
        // At 0 and 64 a formula that joins the words with shifts by n and 64 - n would shift a
        // word by 64, which is undefined.
        for (int n : {0, 1, 16, 31, 32, 48, 63, 64, 65, 96, 127}) {
            EXPECT_TRUE(to_native(pa << n) == a << n) << n;
            EXPECT_TRUE(to_native(pa >> n) == a >> n) << n;
        }
        EXPECT_TRUE(to_native(-pa) == -a);
        EXPECT_TRUE(to_native(~pa) == ~a);
        EXPECT_EQ(static_cast<uint64_t>(pa), static_cast<uint64_t>(a));
        EXPECT_EQ(static_cast<uint32_t>(pa), static_cast<uint32_t>(a));
        // Both words count: 2^64 has a zero low word but is true.
        EXPECT_EQ(static_cast<bool>(pa), a != 0);
    }
}

TEST(Wide, IntegersConvertAsToTheNativeType) {
    // Small literals, negative ones sign-extended, and unsigned widths.
    EXPECT_TRUE(to_native(u128_pair(1)) == native(1));
    EXPECT_TRUE(to_native(u128_pair(-1)) == native(-1));
    EXPECT_TRUE(to_native(u128_pair(int64_t(-5))) == native(int64_t(-5)));
    EXPECT_TRUE(to_native(u128_pair(0xffffffffu)) == native(0xffffffffu));
    // 96 * (2^65 - 1) = 192 * 2^64 - 96, so the low word is 2^64 - 96 and the high word 191: 96
    // from its own product plus a carry of 95.
    EXPECT_TRUE(to_native(96 * u128_pair(~0ULL, 1)) == 96 * ((native(1) << 64) | ~0ULL));
    // The signed-carry helpers of the ranlux++ reduction.
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(-2), INT64_MIN, INT64_MAX}) {
        const native extended = static_cast<native>(static_cast<__int128>(v));
        EXPECT_TRUE(u128_from_signed<native>(v) == extended);
        EXPECT_TRUE(to_native(u128_from_signed<u128_pair>(v)) == extended);
        // The shift is done on the unsigned type, as shifting a negative signed value left is
        // undefined before C++20. The 12345 fills the low word, which the shift by 64 must drop:
        // for v = -1 the result is still -1.
        const __int128 s = static_cast<__int128>(static_cast<native>(v) << 64) + 12345;
        const native shifted = static_cast<native>(s >> 64);
        EXPECT_TRUE(u128_sar64(static_cast<native>(s)) == shifted) << v;
        const u128_pair ps(12345, static_cast<uint64_t>(v));
        EXPECT_TRUE(to_native(u128_sar64(ps)) == shifted) << v;
    }
}

#endif
