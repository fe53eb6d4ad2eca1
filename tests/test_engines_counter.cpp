// Multiply-, counter-based and ranlux++ engines: counter
// wrap-around, and the properties their refill functions promise.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

// Draws n words through the engine's own refill pointer; the generator advances, so successive
// calls continue the stream.
static std::vector<uint64_t> refill(tessary_rng *rng, size_t n) {
    std::vector<uint64_t> out(n);
    rng->refill(out.data(), n, rng);
    return out;
}

// Copies the first n state words, leaving the generator as it is.
static std::vector<uint64_t> state_of(const tessary_rng *rng, size_t n) {
    return std::vector<uint64_t>(rng->state, rng->state + n);
}

// A step multiplies the state and adds the increment, so a zero state becomes the increment
// itself: words 0 and 1 end up equal to words 2 and 3, which stay fixed. The output of 0 comes
// from the state before that step.
TEST(Pcg64, ZeroStateGivesZeroThenTheIncrement) {
    rng_ptr g(rng_with_state("pcg64", {0, 0, 0x1234567890abcdefULL, 0x0fedcba987654321ULL}));
    EXPECT_EQ(refill(g.get(), 1)[0], 0u);
    EXPECT_EQ(state_of(g.get(), 4),
              (std::vector<uint64_t>{0x1234567890abcdefULL, 0x0fedcba987654321ULL, 0x1234567890abcdefULL,
                                     0x0fedcba987654321ULL}));
}

TEST(Squares, PureFunctionOfCounterAndKeyWrappingAt2To64) {
    const uint64_t key = 0xc8e4fd154ce32f6dULL;
    // ~0 - 2 is 2^64 - 3, so the counter wraps after three words, inside the first group of four
    // drawn below.
    rng_ptr one(rng_with_state("squares", {~0ULL - 2, key}));
    rng_ptr two(rng_with_state("squares", {~0ULL - 2, key}));
    const auto words = refill(one.get(), 8);
    // The declarators are initialised left to right, so a holds the first four words and b the
    // next four.
    auto a = refill(two.get(), 4), b = refill(two.get(), 4);
    a.insert(a.end(), b.begin(), b.end());
    EXPECT_EQ(words, a);
    // Counters 2^64 - 3 .. 2^64 - 1, then 0 .. 4.
    for (int i = 0; i < 8; i++) EXPECT_EQ(words[i], squares64_word(static_cast<uint64_t>(i) - 3, key)) << i;
    EXPECT_EQ(state_of(one.get(), 2), (std::vector<uint64_t>{5, key}));
    // Distinct counters give distinct words, and the key matters.
    EXPECT_NE(words[0], words[1]);
    EXPECT_NE(squares64_word(0, key), squares64_word(0, key + 2));
}

// The counter in word 3 rises by one per output word, so 100 becomes 244 after 144 words.
TEST(Sfc64, CounterGrowsByExactlyTheCount) {
    rng_ptr g(rng_with_state("sfc64", {9, 8, 7, 100}));
    refill(g.get(), 144);
    EXPECT_EQ(g->state[3], 244u);
}

// Each block of four words uses one value of c0. The first block here uses 2^64 - 1 and the second
// uses 0, so it must match a generator started at c0 = 0. A carry would have turned c1 from 5 into
// 6.
TEST(Philox, CounterC0WrapsWithoutCarry) {
    const uint64_t c1 = 5, c2 = 6, c3 = 7, k0 = 0x1111, k1 = 0x2222;
    rng_ptr g(rng_with_state("philox", {~0ULL, c1, c2, c3, k0, k1}));
    const auto words = refill(g.get(), 8);
    rng_ptr at_zero(rng_with_state("philox", {0, c1, c2, c3, k0, k1}));
    const auto second = refill(at_zero.get(), 4);
    EXPECT_EQ(std::vector<uint64_t>(words.begin() + 4, words.end()), second);
    EXPECT_EQ(state_of(g.get(), 6), (std::vector<uint64_t>{1, c1, c2, c3, k0, k1}));
    // A refill of 144 words is 36 blocks.
    refill(g.get(), 144);
    // The two earlier blocks left c0 at 1, and 36 more bring it to 37.
    EXPECT_EQ(g->state[0], 37u);
}

// State word 5 packs the block counter in its high half and a nonce word in its low half. The
// first eight words use counter 2^32 - 1 and the next eight use 0, leaving 1 with the low half
// still 0xb.
TEST(ChaCha20, BlockCounterWrapsAt2To32WithoutTouchingTheNonce) {
    const uint64_t nonce_lo = 0x0000000a00000009ULL;  // nonce words 8, 9
    const uint64_t last = 0xffffffff0000000bULL;      // nonce word 10 = 0xb, counter 2^32 - 1
    rng_ptr g(rng_with_state("chacha20", {1, 2, 3, 4, nonce_lo, last}));
    const auto words = refill(g.get(), 16);
    rng_ptr at_zero(rng_with_state("chacha20", {1, 2, 3, 4, nonce_lo, 0x000000000000000bULL}));
    EXPECT_EQ(std::vector<uint64_t>(words.begin() + 8, words.end()), refill(at_zero.get(), 8));
    EXPECT_EQ(state_of(g.get(), 6), (std::vector<uint64_t>{1, 2, 3, 4, nonce_lo, 0x000000010000000bULL}));
    // A refill of 144 words is 18 blocks.
    refill(g.get(), 144);
    EXPECT_EQ(g->state[5] >> 32, 19u);
}

// Five blocks run from counter 0xfffffffe through 0xffffffff, 0, 1 and 2, leaving 3. The wrap thus
// falls in the middle of the first four blocks, and the fifth is one beyond a group of four.
TEST(ChaCha20, FourBlocksAtOnceEqualFourSingleBlocksAcrossTheWrap) {
    const std::vector<uint64_t> start = {0x0706050403020100ULL, 5, 6, 7, 0x4a00000009000000ULL,
                                         0xfffffffe00000000ULL};
    rng_ptr wide(rng_with_state("chacha20", start));
    rng_ptr single(rng_with_state("chacha20", start));
    std::vector<uint64_t> one_by_one;
    for (int b = 0; b < 5; b++) {
        const auto block = refill(single.get(), 8);
        one_by_one.insert(one_by_one.end(), block.begin(), block.end());
    }
    EXPECT_EQ(refill(wide.get(), 40), one_by_one);
    EXPECT_EQ(wide->state[5], 0x0000000300000000ULL);
}

TEST(RanluxPP, ZeroStaysZero) {
    // Each step multiplies the state modulo m, so zero can never turn into anything else.
    rng_ptr g(rng_with_state("ranlux++", {}));
    for (uint64_t w : refill(g.get(), 144)) EXPECT_EQ(w, 0u);
    EXPECT_EQ(state_of(g.get(), 9), std::vector<uint64_t>(9, 0));
}

TEST(RanluxPP, StateAtOrAboveModulusActsAsItsResidue) {
    // m + 5 = 2^576 - 2^240 + 6.
    rng_ptr big(rng_with_state("ranlux++", {6, 0, 0, 0xffff000000000000ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL}));
    rng_ptr small(rng_with_state("ranlux++", {5}));
    // Eighteen words are two steps of nine, so the second step also checks that the reduced state
    // carries on correctly.
    EXPECT_EQ(refill(big.get(), 18), refill(small.get(), 18));
}

TEST(RanluxPP, PartialStepWritesItsFirstWordsAndCompletesTheStep) {
    rng_ptr ten(rng_with_state("ranlux++", {1}));
    rng_ptr full(rng_with_state("ranlux++", {1}));
    // Ten words are one whole step of nine plus the first word of a second.
    const auto words = refill(ten.get(), 10);
    const auto expect = refill(full.get(), 18);
    EXPECT_EQ(words, std::vector<uint64_t>(expect.begin(), expect.begin() + 10));
    // The second step's other eight words are dropped, not kept for the next call: the state is
    // already where a refill of 18 leaves it.
    EXPECT_EQ(0, std::memcmp(ten->state, full->state, sizeof ten->state));
}

// Block engines never write past count, even for counts they are not built for.
TEST(BlockEngines, OddCountsWriteNothingBeyondCount) {
    for (const char *name : {"sfc64", "squares", "cwg128", "philox", "chacha20", "ranlux++"}) {
        SCOPED_TRACE(name);
        rng_ptr g(tessary_create(name));
        ASSERT_TRUE(tessary_seed(3, nullptr, 0, g.get()));
        // None of these counts is a multiple of philox's four-word or chacha20's eight-word block,
        // so the last block is cut short.
        for (size_t n : {1u, 3u, 5u, 7u}) {
            // The extra element at index n holds a marker that shows whether the word just past
            // the count was overwritten.
            std::vector<uint64_t> out(n + 1, 0xababababababababULL);
            g->refill(out.data(), n, g.get());
            EXPECT_EQ(out[n], 0xababababababababULL) << n;
        }
    }
}
