// Jumps of 2^p steps and the pcg64 advance, checked against independent
// computations: bit-matrix powers of the xor-family transitions, single LCG
// steps, and modular powers of the ranlux++ multiplier.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"
#include "gf2.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

// Two calls with the same name and seed must give the same state, since the tests below compare
// such twins word for word. The check is EXPECT because ASSERT returns without a value, which
// gtest allows only in void functions.
static rng_ptr seeded(const char *engine, int seed = 21) {
    rng_ptr g(tessary_create(engine));
    EXPECT_TRUE(tessary_seed(seed, nullptr, 0, g.get()));
    return g;
}

TEST(Jump, XorFamilyEqualsTransitionMatrixPowers) {
    // The entry ps must ascend, because the loop below raises one matrix further from exponent to
    // exponent and never restarts it. step moves the raw state words on by one in place, and bits
    // is the state width.
    struct engine {
        const char *name;
        int bits;
        void (*step)(uint64_t *);
        std::vector<int> ps;
    } engines[] = {
        {"x128+", 128, x128p_transition, {32, 64, 96}},
        {"xoro++", 128, xoropp_transition, {32, 64, 96}},
        {"x256++", 256, xoshiro256_transition, {32, 64, 96, 128, 192}},
        {"x256**", 256, xoshiro256_transition, {32, 64, 96, 128, 192}},
    };
    for (const auto &e : engines) {
        gf2_matrix m = gf2_matrix::of_transition(e.bits, e.step);
        // e_done is the exponent m already stands at: m is the transition T to the power 2^e_done,
        // starting with T itself at 0. Going from 32 to 64 raises m to the power 2^32 again, and
        // (2^32) * (2^32) = 2^64.
        int e_done = 0;
        for (int p : e.ps) {
            SCOPED_TRACE(std::string(e.name) + " p=" + std::to_string(p));
            m = m.power_of_two(p - e_done);
            e_done = p;
            rng_ptr g = seeded(e.name);
            // Room for the widest state, 256 bits. For the 128-bit engines only the first two
            // words count, so the comparison stops at bits / 8 bytes. The product has to be taken
            // before the jump, which overwrites the state.
            uint64_t expect[4];
            m.apply(g->state, expect);
            ASSERT_TRUE(tessary_jump(p, g.get()));
            EXPECT_EQ(0, std::memcmp(g->state, expect, e.bits / 8));
        }
        // The transition is the one the refill applies: one step, one word.
        rng_ptr a = seeded(e.name), b = seeded(e.name);
        uint64_t w;
        a->refill(&w, 1, a.get());
        e.step(b->state);
        EXPECT_EQ(0, std::memcmp(a->state, b->state, e.bits / 8)) << e.name;
    }
}

TEST(Jump, LaneEnginesJumpEveryLaneAlone) {
    for (const char *name : {"x256++simd", "x256**simd"}) {
        SCOPED_TRACE(name);
        rng_ptr g = seeded(name);
        // Eight lanes of four words, stored by word and then by lane: word r of a lane sits at 8 *
        // r + lane, so lane 2 owns words 2, 10, 18 and 26.
        uint64_t start[32];
        std::memcpy(start, g->state, sizeof start);
        ASSERT_TRUE(tessary_jump(96, g.get()));
        for (int lane = 0; lane < 8; lane++) {
            rng_ptr alone(rng_with_state("x256++", {start[lane], start[8 + lane], start[16 + lane], start[24 + lane]}));
            ASSERT_TRUE(tessary_jump(96, alone.get()));
            for (int r = 0; r < 4; r++) EXPECT_EQ(g->state[8 * r + lane], alone->state[r]) << "lane " << lane;
            // Neighbouring lanes stay one lane jump apart even after the jump by 2^96, because
            // both jumps are powers of the same transition and so commute. Lane 7 has no successor
            // to compare with.
            if (lane < 7) {
                uint64_t next[4] = {g->state[lane], g->state[8 + lane], g->state[16 + lane], g->state[24 + lane]};
                jump_by_polynomial(next, 4, xoshiro256_lane_jump, 4, xoshiro256_transition);
                for (int r = 0; r < 4; r++) EXPECT_EQ(g->state[8 * r + lane + 1], next[r]);
            }
        }
    }
}

// ---- pcg64 ---------------------------------------------------------------

static void pcg_steps(tessary_rng *g, size_t n) {
    // One word costs one state step, so asking refill for n words moves the state by exactly n.
    // The words themselves are thrown away.
    std::vector<uint64_t> sink(n);
    g->refill(sink.data(), n, g);
}

TEST(Advance, Pcg64EqualsSingleSteps) {
    for (uint64_t n : {1u, 2u, 1000u, 4097u}) {
        rng_ptr a = seeded("pcg64"), b = seeded("pcg64");
        // The distance is a 128-bit number with the low word first.
        const uint64_t delta[2] = {n, 0};
        next_word(a.get());  // a refill: both move on 144 steps
        next_word(b.get());
        // A successful call has to clear an older message, so one is planted here.
        a->msg = "stale";
        ASSERT_TRUE(tessary_advance(delta, a.get()));
        EXPECT_EQ(tessary_last_error(a.get()), nullptr);
        // Position 144 marks the buffer as used up. The words left over from the draw above belong
        // to the old place in the stream, so the next draw has to refill from the advanced state.
        EXPECT_EQ(a->pos, 144);
        pcg_steps(b.get(), n);
        EXPECT_EQ(0, std::memcmp(a->state, b->state, sizeof a->state)) << n;
    }
    // By 0: state kept, buffer still emptied.
    rng_ptr z = seeded("pcg64");
    next_word(z.get());
    const uint64_t s0 = z->state[0], s1 = z->state[1];
    const uint64_t zero[2] = {0, 0};
    ASSERT_TRUE(tessary_advance(zero, z.get()));
    EXPECT_EQ(z->state[0], s0);
    EXPECT_EQ(z->state[1], s1);
    EXPECT_EQ(z->pos, 144);
    // The period is 2^128: 2^128 - 1 steps and one more come back.
    const uint64_t all[2] = {~0ULL, ~0ULL}, one[2] = {1, 0};
    // Modulo the period, 2^128 - 1 steps are one step back, so the state must differ here and
    // return with the single step that follows.
    ASSERT_TRUE(tessary_advance(all, z.get()));
    EXPECT_NE(z->state[0], s0);
    ASSERT_TRUE(tessary_advance(one, z.get()));
    EXPECT_EQ(z->state[0], s0);
    EXPECT_EQ(z->state[1], s1);
}

TEST(Jump, Pcg64JumpOfPEqualsAdvanceBy2ToP) {
    for (int p = 0; p <= 127; p++) {
        rng_ptr a = seeded("pcg64", p), b = seeded("pcg64", p);
        // 2^p split over two words: p = 3 gives {8, 0} and p = 70 gives {0, 64}. The conditions
        // also keep each shift count within 0 to 63, as a shift by 64 or more, or by a negative
        // count, is undefined.
        const uint64_t delta[2] = {p < 64 ? 1ULL << p : 0, p >= 64 ? 1ULL << (p - 64) : 0};
        ASSERT_TRUE(tessary_jump(p, a.get()));
        ASSERT_TRUE(tessary_advance(delta, b.get()));
        EXPECT_EQ(0, std::memcmp(a->state, b->state, sizeof a->state)) << p;
    }
    // The loop only compares jump and advance with each other. This ties them to real stepping:
    // 2^10 = 1024 words drawn.
    rng_ptr c = seeded("pcg64"), d = seeded("pcg64");
    ASSERT_TRUE(tessary_jump(10, c.get()));
    pcg_steps(d.get(), 1024);
    EXPECT_EQ(0, std::memcmp(c->state, d->state, sizeof c->state));
}

TEST(Jump, RawPcgFunctionsTouchOnlyTheState) {
    rng_ptr g = seeded("pcg64");
    next_word(g.get());
    // Taken after the draw, so ref starts from the same state as g. The marks set next go into g
    // and into the later copy, before, against which the untouched fields are checked.
    rng_ptr ref(tessary_duplicate(g.get()));
    g->byte_offset = 3;
    g->msg = "kept";
    rng_ptr before(tessary_duplicate(g.get()));
    // tessary_jump refuses a negative exponent for pcg64, but the raw function accepts it, so the
    // range check belongs to the public call.
    pcg_jump(-5, g.get());  // p <= 0: one step
    pcg_steps(ref.get(), 1);
    EXPECT_EQ(g->state[0], ref->state[0]);
    EXPECT_EQ(g->state[1], ref->state[1]);
    const uint64_t three[2] = {3, 0};
    pcg_advance(three, g.get());
    pcg_steps(ref.get(), 3);
    EXPECT_EQ(0, std::memcmp(g->state, ref->state, sizeof g->state));
    EXPECT_STREQ(g->msg, "kept");
    EXPECT_EQ(g->pos, before->pos);
    EXPECT_EQ(g->byte_offset, 3);
    EXPECT_EQ(0, std::memcmp(g->buf, before->buf, sizeof g->buf));
}

// ---- ranlux++ ------------------------------------------------------------

static const uint64_t modulus[9] = {1, 0, 0, 0xffff000000000000ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL};

// x - m when x >= m: the least residue of a value below 2m, given as nine
// words and a carry bit of weight 2^576.
static void least_residue(uint64_t *x, bool carry = false) {
    // The modulus above is m = 2^576 - 2^240 + 1, lowest word first. The scan runs from the top
    // word down, and the first differing word decides. If all nine are equal it falls through and
    // the subtraction gives 0. A set carry means the value is at least 2^576, hence above m, so no
    // comparison is needed.
    for (int i = 8; i >= 0 && !carry; i--) {
        if (x[i] != modulus[i]) {
            if (x[i] < modulus[i]) return;
            break;
        }
    }
    uint64_t borrow = 0;
    for (int i = 0; i < 9; i++) {
        // A negative difference wraps around in 128 bits and leaves the high half non-zero, which
        // is the borrow. For example 0 - 1 gives a low word of all ones and borrow 1. With a carry
        // coming in, the borrow out of the last word cancels it and can be dropped.
        const u128 d = static_cast<u128>(x[i]) - modulus[i] - borrow;
        x[i] = static_cast<uint64_t>(d);
        borrow = static_cast<uint64_t>(d >> 64) ? 1 : 0;
    }
}

TEST(Jump, RanluxTablesArePowersOfTheMultiplier) {
    uint64_t t[9];
    std::memcpy(t, ranluxpp_multiplier, sizeof t);
    int done = 0;
    for (int row = 0; row < 5; row++) {
        const int p = ranluxpp_jump_exponents[row];
        // Each pass squares t, so after p passes it is the multiplier to the power 2^p. done
        // carries over between rows, which relies on ascending exponents in the table.
        for (; done < p; done++) ranluxpp_mulmod(t, t, t);
        // The comparison is by bytes, so t must be the least residue. Reducing it does not disturb
        // the later squarings, which work modulo m.
        least_residue(t);
        EXPECT_EQ(0, std::memcmp(t, ranluxpp_jump_table[row], sizeof t)) << "p=" << p;
    }
    // From each table on its own: T_q = T_p squared q - p times (T_64 is
    // T_32 to the power 2^32, not T_32 squared, which is T_33).
    for (int row = 0; row + 1 < 5; row++) {
        uint64_t sq[9];
        std::memcpy(sq, ranluxpp_jump_table[row], sizeof sq);
        for (int i = ranluxpp_jump_exponents[row]; i < ranluxpp_jump_exponents[row + 1]; i++)
            ranluxpp_mulmod(sq, sq, sq);
        least_residue(sq);
        EXPECT_EQ(0, std::memcmp(sq, ranluxpp_jump_table[row + 1], sizeof sq)) << row;
    }
}

TEST(Jump, RanluxFromOneHoldsTheTableAndFromTwoItsDouble) {
    for (int row = 0; row < 5; row++) {
        const int p = ranluxpp_jump_exponents[row];
        SCOPED_TRACE(p);
        // A jump multiplies the state by T_p modulo m, so a state of 1 turns into T_p itself. The
        // result is compared unreduced, so the jump has to leave the least residue.
        rng_ptr one(rng_with_state("ranlux++", {1}));
        ASSERT_TRUE(tessary_jump(p, one.get()));
        EXPECT_EQ(0, std::memcmp(one->state, ranluxpp_jump_table[row], 9 * sizeof(uint64_t)));
        // 2 T_p, then its least residue: below 2m, so one subtraction of m
        // at most (a carry out of 576 bits means 2 T_p >= m).
        uint64_t twice[9];
        uint64_t carry = 0;
        for (int i = 0; i < 9; i++) {
            // Doubling is a shift by one bit over nine words, where the top bit of each word
            // becomes the lowest bit of the next. A word of 0x8000000000000001 becomes 2 and hands
            // on 1.
            twice[i] = (ranluxpp_jump_table[row][i] << 1) | carry;
            carry = ranluxpp_jump_table[row][i] >> 63;
        }
        least_residue(twice, carry != 0);
        rng_ptr two(rng_with_state("ranlux++", {2}));
        ASSERT_TRUE(tessary_jump(p, two.get()));
        EXPECT_EQ(0, std::memcmp(two->state, twice, sizeof twice));
    }
    // A jump by 2^32 and then a step equal a step and then the jump.
    rng_ptr a = seeded("ranlux++"), b = seeded("ranlux++");
    uint64_t sink[9];
    ASSERT_TRUE(tessary_jump(32, a.get()));
    a->refill(sink, 9, a.get());
    b->refill(sink, 9, b.get());
    ASSERT_TRUE(tessary_jump(32, b.get()));
    // Nine words can hold both x and x + m when x is small, so equal residues may differ in their
    // bytes. Reducing both sides makes the comparison fair.
    least_residue(a->state);
    least_residue(b->state);
    EXPECT_EQ(0, std::memcmp(a->state, b->state, 9 * sizeof(uint64_t)));
}

// ---- Refusals ------------------------------------------------------------

TEST(Jump, RefusalsChangeNothingButTheMessage) {
    const char *only = "tessary_jump: only supported for pcg64, xor-family engines and ranlux++";
    const char *pcg = "unsupported jump exponent (must be in [0,127])";
    const char *short_set = "unsupported jump exponent (must be 32/64/96)";
    const char *long_set = "unsupported jump exponent (must be 32/64/96/128/192)";
    struct row {
        const char *engine;
        int p;
        const char *msg;
    } rows[] = {
        {"bogus", 32, "tessary_jump: invalid rng"},
        {"squares", 32, only}, {"sfc64", 64, only}, {"philox", 32, only},
        {"cwg128", 32, only}, {"chacha20", 32, only}, {"sfc64simd", 32, only},
        {"pcg64", 128, pcg}, {"pcg64", -1, pcg},
        {"x128+", 128, short_set}, {"xoro++", 0, short_set}, {"x128+", -32, short_set},
        {"x256++", 48, long_set}, {"x256**", 160, long_set}, {"x256++simd", 0, long_set},
        {"x256**simd", 256, long_set}, {"ranlux++", 33, long_set},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.engine) + " p=" + std::to_string(r.p));
        rng_ptr g(tessary_create(r.engine));
        // An unknown name still yields an object, but with engine_id 0, and nothing can be drawn
        // from it. For the others the draw puts the buffer in mid-use, and the non-zero
        // byte_offset set next would reveal a refusal that resets it.
        if (g->engine_id) next_word(g.get());
        g->byte_offset = 1;
        rng_ptr before(tessary_duplicate(g.get()));
        EXPECT_FALSE(tessary_jump(r.p, g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        // The message pointer is the one field a refusal may change, so it is copied over before
        // the whole structs are compared.
        before->msg = g->msg;
        EXPECT_EQ(0, std::memcmp(before.get(), g.get(), sizeof(tessary_rng)));
    }
    EXPECT_FALSE(tessary_jump(32, nullptr));
    // Accepted edges; flags and the increment stay.
    rng_ptr p = seeded("pcg64");
    ASSERT_TRUE(tessary_full_mantissa(p.get(), true));
    // For pcg64 words 2 and 3 of the state hold the increment, which selects the stream, so a jump
    // must leave them alone.
    const uint64_t inc0 = p->state[2], inc1 = p->state[3];
    EXPECT_TRUE(tessary_jump(127, p.get()));
    EXPECT_TRUE(tessary_jump(0, p.get()));
    EXPECT_TRUE(p->full_mantissa);
    EXPECT_EQ(p->state[2], inc0);
    EXPECT_EQ(p->state[3], inc1);
}

TEST(Advance, Refusals) {
    const uint64_t one[2] = {1, 0};
    EXPECT_FALSE(tessary_advance(one, nullptr));
    // The rows also fix the order of the checks: an invalid generator is reported before a null
    // delta, and a null delta before an unsupported engine.
    struct row {
        const char *engine;
        const uint64_t *delta;
        const char *msg;
    } rows[] = {
        {"bogus", one, "tessary advance: invalid rng"},
        {"bogus", nullptr, "tessary advance: invalid rng"},
        {"pcg64", nullptr, "tessary advance: delta is null"},
        {"x256++", nullptr, "tessary advance: delta is null"},
        {"x256++", one, "tessary advance: only supported for pcg64"},
        {"ranlux++", one, "tessary advance: only supported for pcg64"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.msg);
        rng_ptr g(tessary_create(r.engine));
        rng_ptr before(tessary_duplicate(g.get()));
        EXPECT_FALSE(tessary_advance(r.delta, g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        before->msg = g->msg;
        EXPECT_EQ(0, std::memcmp(before.get(), g.get(), sizeof(tessary_rng)));
    }
}
