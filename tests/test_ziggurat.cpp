// Normal and exponential ziggurats: tables, word conversions, slow paths,
// tails, buffer handling and the distributions themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dist/dist.h"
#include "dist/ziggurat_tables.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

// Counts of magnitudes. A word holds the layer in bits 0-7; the normal takes its sign from bit 8
// and a 52-bit magnitude from bits 9-60, the exponential a 53-bit magnitude from bits 8-60. Bits
// 61-63 are not used.
constexpr uint64_t Mn = 1ULL << 52, Me = 1ULL << 53;

// Draws one value from a script of words and reports through used how many of them it took. The
// script must supply the slow path's words too, and the draw must stay within one refill of 144
// words.
double fill_one(void (*fill)(double *, size_t, tessary_rng *), std::vector<uint64_t> words, int *used) {
    dist_rng rng = scripted_rng(std::move(words));
    double x = -1;
    fill(&x, 1, rng.get());
    *used = rng->pos;  // one refill: the position counts the words taken
    // The count is static and shared by the scripts; scripted_rng starts it afresh, since this
    // holds on repeated calls.
    EXPECT_EQ(word_script::refills, 1);
    return x;
}

// SplitMix64: supplies test words without a library engine. The state is passed by reference and
// moves on by a fixed step per call, so a starting value fixes the whole sequence.
uint64_t splitmix(uint64_t &s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

// Pins the tables in two ways: a few rows written out here, then the whole of both tables against
// the data file.
TEST(ZigguratTables, PublishedRowsBitForBit) {
    struct row {
        int j;
        double nw;
        uint64_t nk;
        double nf, ew;
        uint64_t ek;
        double ef;
    };
    // f[j] is the density at the right edge of layer j, and k the first magnitude that fails the
    // fast test. Layer 1 has k = 0, so its words always go to the slow path, which later tests
    // rely on. In layer 0 magnitudes from k up lie beyond r and lead to the tail.
    const row rows[] = {
        {0, 8.683627060801306e-16, 0xEF33D8025EF6A, 1.0, 9.655740063209183e-16, 0x1C5214272497C6, 1.0},
        {1, 4.779330175727737e-17, 0, 0.9771017012676716, 7.089014243955414e-18, 0, 0.9381436808621747},
        {2, 6.354352417405262e-17, 0xC08BE98FBC6A8, 0.9598790918001067, 1.1639412496691224e-17, 0x137D5BD79C317E,
         0.9004699299257465},
        {128, 3.409145347003126e-16, 0xFEDED0F909980, 0.30769741250429206, 1.8544609777975695e-16,
         0x1FC2C23CE98046, 0.18818119940425432},
        {254, 7.658936370805573e-16, 0xF66C5F7F0302C, 0.0026090727461021593, 7.706095350032097e-16,
         0x1DDDF62BAC0BB0, 0.0009672692823271745},
        {255, 8.113849337656484e-16, 0xF1A5A4B331C4A, 0.001260285930498598, 8.545517038584027e-16,
         0x1CDB4DD9E4E8C0, 0.00045413435384149677},
    };
    for (const row &r : rows) {
        EXPECT_EQ(zig_norm.layer[r.j].w, r.nw) << r.j;
        EXPECT_EQ(zig_norm.layer[r.j].k, r.nk) << r.j;
        EXPECT_EQ(zig_norm.f[r.j], r.nf) << r.j;
        EXPECT_EQ(zig_exp.layer[r.j].w, r.ew) << r.j;
        EXPECT_EQ(zig_exp.layer[r.j].k, r.ek) << r.j;
        EXPECT_EQ(zig_exp.f[r.j], r.ef) << r.j;
    }
    // The right edge of layer 255 is r itself: w times the number of magnitudes must give it
    // without a rounding error, about 3.654 for the normal and 7.697 for the exponential.
    EXPECT_EQ(zig_norm.layer[255].w * static_cast<double>(Mn), zig_rn);
    EXPECT_EQ(zig_exp.layer[255].w * static_cast<double>(Me), zig_re);
    EXPECT_EQ(bits_of(zig_rn), 0x400D3BB48209AD33ULL);
    EXPECT_EQ(bits_of(zig_rn_inv), 0x3FD183AA6C20E8C1ULL);
    EXPECT_EQ(bits_of(zig_re), 0x401EC9D9297EBB83ULL);

    // Every row equals the published data the generator read.
    const std::vector<kat_record> data = read_kat("ziggurat_tables.txt");
    ASSERT_EQ(data.size(), 256u);
    for (const kat_record &r : data) {
        const int j = std::stoi(r.fields[0]);
        // Field 0 is the row number in decimal. The fields read here are hexadecimal, with doubles
        // stored as their bit patterns, so no decimal rounding enters the comparison.
        auto hex = [&](int i) { return std::stoull(r.fields[i], nullptr, 16); };
        EXPECT_EQ(bits_of(zig_norm.layer[j].w), hex(1)) << j;
        EXPECT_EQ(zig_norm.layer[j].k, hex(3)) << j;
        EXPECT_EQ(bits_of(zig_norm.f[j]), hex(4)) << j;
        EXPECT_EQ(bits_of(zig_exp.layer[j].w), hex(6)) << j;
        EXPECT_EQ(zig_exp.layer[j].k, hex(8)) << j;
        EXPECT_EQ(bits_of(zig_exp.f[j]), hex(9)) << j;
    }
}

// The largest gap between the wedge's chord and the density curve, found by
// a ternary search over the integer magnitudes in long double: the listed
// rows are fixed values, every other row lies within a few units of it.
TEST(ZigguratTables, SqueezeBounds) {
    const struct {
        const ziggurat_table &t;
        int j;
        uint64_t s;
    } fixed[] = {
        {zig_norm, 1, 1116138658261804}, {zig_norm, 2, 37010008607890}, {zig_norm, 51, 680527552},
        {zig_norm, 52, 7563025},         {zig_norm, 53, 525301974},     {zig_norm, 128, 14796081487},
        {zig_norm, 255, 20983259948489}, {zig_exp, 1, 71887074725027},  {zig_exp, 2, 18040442135537},
        {zig_exp, 128, 105102883747},    {zig_exp, 255, 82964667684508},
    };
    // These rows must match exactly; the search below allows them a margin.
    for (const auto &f : fixed) EXPECT_EQ(f.t.s[f.j], f.s) << (&f.t == &zig_norm ? "normal " : "exp ") << f.j;

    for (int normal = 0; normal < 2; normal++) {
        const ziggurat_table &t = normal ? zig_norm : zig_exp;
        const uint64_t M = normal ? Mn : Me;
        for (int j = 1; j < 256; j++) {
            const long double W = t.layer[j].w, Fp = t.f[j - 1], Fj = t.f[j];
            const uint64_t K = t.layer[j].k;
            // Above the chord (concave part of the normal) or below it.
            const long double sign = (normal && j <= 51) ? 1 : -1;
            // Distance between curve and chord at magnitude m, in units of magnitude. The layer's
            // height is scaled to M - K, so the chord is simply M - m: it meets the curve at m =
            // K, where the density is f[j-1], and at m = M, where it is f[j]. The sign makes the
            // gap positive on the side where the curve lies.
            auto gap = [&](uint64_t m) {
                const long double x = static_cast<long double>(m) * W;
                const long double fx = normal ? std::exp(-x * x / 2) : std::exp(-x);
                const long double c = static_cast<long double>(M - K) * (fx - Fj) / (Fp - Fj);
                return sign * (c - static_cast<long double>(M - m));
            };
            uint64_t lo = K, hi = M - 1;
            // The normal density turns from concave to convex at x = 1, inside this layer. The
            // search needs a stretch with a single maximum, so it starts at or just past that
            // point. The + 1 keeps lo moving when the step rounds to 0.
            if (normal && j == 52) {  // below the chord beyond the inflection point
                while (static_cast<long double>(lo) * W < 1) lo += (hi - lo) / 64 + 1;
            }
            // Each round drops the outer third next to the smaller gap. While hi - lo is above 2
            // both inner points differ from the ends, so the range shrinks; the three or fewer
            // magnitudes left are tried one by one.
            while (hi - lo > 2) {
                const uint64_t a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
                if (gap(a) < gap(b))
                    lo = a;
                else
                    hi = b;
            }
            long double best = gap(lo);
            for (uint64_t m = lo + 1; m <= hi; m++) best = std::max(best, gap(m));
            const long double diff = static_cast<long double>(t.s[j]) - best;
            const bool listed = (normal && (j == 1 || j == 2 || j == 51 || j == 52 || j == 53 || j == 128 ||
                                            j == 255)) ||
                                (!normal && (j == 1 || j == 2 || j == 128 || j == 255));
            // The wider margin applies only to the rows already checked exactly above.
            EXPECT_LE(std::fabs(static_cast<double>(diff)), listed ? 12.0 : 2.0)
                << (normal ? "normal " : "exp ") << j << ": " << t.s[j] << " vs " << static_cast<double>(best);
        }
    }
}

// Runs single words and short scripts through each branch of the two fills, checking the value's
// bits and the number of words taken.
TEST(Ziggurat, WordConversions) {
    struct row {
        const char *what;
        void (*fill)(double *, size_t, tessary_rng *);
        std::vector<uint64_t> words;
        double want;
        int used;
    };
    // 0x0123456789ABCDEF has low byte 0xEF, layer 239, and bit 8 set, so the normal is negative.
    // 0x10000000000001FF gives layer 255 and m = 2^60 >> 9 = 2^51, half of the edge: -r / 2 =
    // -1.827. In the tail rows (Mn - 1) << 9 is layer 0 with the largest magnitude. With u_x = 1/2
    // the normal gives r + ln 2 / r, about 3.844. A first round of two zero words compares 0 > 0
    // and fails, which costs two more words. The exponential tail needs one word and never
    // rejects: r + ln 2, about 8.390.
    const row rows[] = {
        {"normal, word 0", fill_norm, {0}, 0.0, 1},
        {"normal, sign without magnitude is +0", fill_norm, {0x100}, 0.0, 1},
        {"normal, layer 239", fill_norm, {0x0123456789ABCDEF}, -0.0953071873168259, 1},
        {"normal, layer 255, m = 2^51", fill_norm, {0x10000000000001FF}, -1.8270764426805044, 1},
        {"exp, word 0", fill_exp, {0}, 0.0, 1},
        {"exp, layer 239", fill_exp, {0x0123456789ABCDEF}, 0.15663245132350437, 1},
        {"exp, layer 10, m = 2^52", fill_exp, {0x100000000000000A}, 0.14526397774561559, 1},
        // All ones fails the fast test; a top-heavy U lies far above the
        // chord (rejected), and the next word passes.
        {"normal, slow, rejected, redrawn", fill_norm, {~0ULL, ~0ULL, 0x0123456789ABCDEF}, -0.0953071873168259, 3},
        {"exp, slow, rejected, redrawn", fill_exp, {~0ULL, ~0ULL, 0x0123456789ABCDEF}, 0.15663245132350437, 3},
        // Layer 1 (never passes the fast test): U = 0 lies below the chord,
        // under the concave curve: accepted by the squeeze.
        {"normal, top layer, squeeze accept", fill_norm, {1 | (1ULL << 51 << 9), 0},
         0x1p51 * zig_norm.layer[1].w, 2},
        {"normal, top layer, squeeze reject", fill_norm, {1 | (1ULL << 51 << 9), ~0ULL, 0x0123456789ABCDEF},
         -0.0953071873168259, 3},
        {"exp, top layer, squeeze accept", fill_exp, {1 | (1ULL << 52 << 8), 0}, 0x1p52 * zig_exp.layer[1].w, 2},
        // Base layer beyond the rectangle: the tails. u_y from U = all ones is
        // large, u_x from V = 0 gives x = 0: r itself.
        {"normal tail", fill_norm, {(Mn - 1) << 9, ~0ULL, 0}, zig_rn, 3},
        {"normal tail, negative", fill_norm, {((Mn - 1) << 9) | 0x100, ~0ULL, 0}, -zig_rn, 3},
        {"normal tail, first round rejected", fill_norm, {(Mn - 1) << 9, 0, 0, ~0ULL, 0}, zig_rn, 5},
        {"normal tail, u_x = 1/2", fill_norm, {(Mn - 1) << 9, ~0ULL, 1ULL << 63},
         bitexact_log1p(-0.5) * -zig_rn_inv + zig_rn, 3},
        {"exp tail", fill_exp, {(Me - 1) << 8, 1ULL << 63}, zig_re - bitexact_log1p(-0.5), 2},
    };
    for (const row &r : rows) {
        int used = 0;
        const double x = fill_one(r.fill, r.words, &used);
        // Comparing bits tells +0 from -0, which == would not.
        EXPECT_EQ(bits_of(x), bits_of(r.want)) << r.what << ": " << x;
        EXPECT_EQ(used, r.used) << r.what;
    }
}

// The slow paths' words follow the block and serve its elements from the
// last one down: element i of [A, B] + tail equals the one-element fill of
// its own word followed by the words the later element left over.
TEST(Ziggurat, SlowPathWordsFollowTheBlockInDescendingOrder) {
    const uint64_t slow_a = 1 | (1ULL << 51 << 9);  // top layer: always slow
    const uint64_t slow_b = ~0ULL;
    const std::vector<uint64_t> tail = {~0ULL, 0x0123456789ABCDEF, 0, 0xFEDCBA9876543210ULL, 0};
    // The block's two words come first; what follows is shared by their slow paths.
    std::vector<uint64_t> words = {slow_a, slow_b};
    words.insert(words.end(), tail.begin(), tail.end());
    dist_rng rng = scripted_rng(words);
    double x[2];
    fill_norm(x, 2, rng.get());
    const int after = rng->pos;

    int used_b = 0, used_a = 0;
    std::vector<uint64_t> wb = {slow_b};
    wb.insert(wb.end(), tail.begin(), tail.end());
    EXPECT_EQ(bits_of(x[1]), bits_of(fill_one(fill_norm, wb, &used_b)));
    std::vector<uint64_t> wa = {slow_a};
    // used_b counts B's own word, which is not part of the tail, so B took used_b - 1 = 2 tail
    // words and A starts at the third.
    wa.insert(wa.end(), tail.begin() + (used_b - 1), tail.end());
    EXPECT_EQ(bits_of(x[0]), bits_of(fill_one(fill_norm, wa, &used_a)));
    // 2 + 2 + 1 = 5: the two block words, B's rejected U and its redrawn word, and A's U.
    EXPECT_EQ(after, 2 + (used_b - 1) + (used_a - 1));
    EXPECT_EQ(x[1], -0.0953071873168259);  // B: rejected, then the fast word
    EXPECT_EQ(x[0], 0x1p51 * zig_norm.layer[1].w);  // A: accepted with U = 0
}

// The slow path must fetch its words from a new refill when the block has used up the buffer, and
// the values already converted must survive that.
TEST(Ziggurat, BlockEndingWithTheBufferRefillsInTheSlowPath) {
    // Scripted: 144 words end the first refill; the last one is slow.
    std::vector<uint64_t> words(144, 0);
    // The last word of the first refill fails the fast test. Its U, all ones, and the redrawn word
    // are then words 0 and 1 of the second refill, which leaves the position at 2.
    words[143] = ~0ULL;
    words.push_back(~0ULL);
    words.push_back(0x0123456789ABCDEF);
    for (auto fill : {fill_norm, fill_exp}) {
        dist_rng rng = scripted_rng(words);
        std::vector<double> x(144);
        fill(x.data(), x.size(), rng.get());
        EXPECT_EQ(word_script::refills, 2);
        EXPECT_EQ(rng->pos, 2);
        EXPECT_EQ(x[143], fill == fill_norm ? -0.0953071873168259 : 0.15663245132350437);
        EXPECT_EQ(x[0], 0.0);
    }

    // A real engine: x256++ from state 1,2,3,4 first writes 0x2800001, whose
    // tiny u lies above the curve at the very edge of layer 255 (rejected),
    // then 0x3800067: layer 103, magnitude 0x1C000, accepted.
    dist_rng rng(rng_with_state("x256++", {1, 2, 3, 4}));
    // The last two buffered words become the block: a fast zero and a slow word. Position 142
    // leaves nothing behind them, so the slow path has to run the engine.
    rng->buf[142] = 0;
    rng->buf[143] = ~0ULL;
    rng->pos = 142;
    double x[2];
    ASSERT_TRUE(tessary_norm(x, 2, rng.get()));
    EXPECT_EQ(rng->pos, 2);
    EXPECT_EQ(rng->buf[0], 0x0000000002800001ULL);
    EXPECT_EQ(x[1], 114688.0 * zig_norm.layer[103].w);
    EXPECT_EQ(x[0], 0.0);
}

// Against slow paths that only ever run the plain density test: the
// squeeze must never change a decision.
TEST(Ziggurat, SqueezeAgreesWithThePlainDensityTest) {
    uint64_t s = 99;
    std::vector<uint64_t> block, extra;
    for (int normal = 0; normal < 2; normal++) {
        const ziggurat_table &t = normal ? zig_norm : zig_exp;
        block.clear();
        while (block.size() < 20000) {  // words that fail the fast test
            const uint64_t w = splitmix(s);
            const uint64_t m = normal ? (w >> 9) & (Mn - 1) : (w >> 8) & (Me - 1);
            // Keeping just the words with m >= k sends each of the 20000 elements into the slow
            // path.
            if (m >= t.layer[w & 0xFF].k) block.push_back(w);
        }
        extra.clear();
        // On average 20 spare words per element, for the U values, the redraws and the tail
        // rounds. The reference below reads them in the same order as the fill.
        for (int i = 0; i < 400000; i++) extra.push_back(splitmix(s));
        std::vector<uint64_t> words = block;
        words.insert(words.end(), extra.begin(), extra.end());
        dist_rng rng = scripted_rng(words);
        std::vector<double> x(block.size());
        (normal ? fill_norm : fill_exp)(x.data(), x.size(), rng.get());

        size_t next = 0;
        auto u53 = [](uint64_t w) { return static_cast<double>(w >> 11) * 0x1p-53; };
        // Elements are served from the last one down, so the reference must walk the block
        // backwards to share out the extra words alike.
        for (size_t i = block.size(); i-- > 0;) {
            uint64_t w = block[i];
            double want;
            for (;;) {
                const int j = static_cast<int>(w & 0xFF);
                const int sign = normal ? static_cast<int>((w >> 8) & 1) : 0;
                const uint64_t m = normal ? (w >> 9) & (Mn - 1) : (w >> 8) & (Me - 1);
                const double v = (sign ? -static_cast<double>(m) : static_cast<double>(m)) * t.layer[j].w;
                if (m < t.layer[j].k) {
                    want = v;
                    break;
                }
                // One U is taken before the layer is looked at. In layers above the base it picks
                // the height; in the base layer it is the tail's first uniform.
                const double u = u53(extra[next++]);
                if (j == 0) {
                    if (!normal) {
                        want = zig_re - bitexact_log1p(-u);
                        break;
                    }
                    double uy = u;
                    for (;;) {
                        // Tail words alternate: u_y, then u_x, then a new pair after a rejection.
                        // Swapping the two reads would keep the distribution but change the
                        // values.
                        const double xx = bitexact_log1p(-u53(extra[next++])) * -zig_rn_inv;
                        if (-bitexact_log1p(-uy) * 2 > xx * xx) {
                            want = sign ? -(xx + zig_rn) : xx + zig_rn;
                            break;
                        }
                        uy = u53(extra[next++]);
                    }
                    break;
                }
                // A height uniform between f[j] and f[j-1]. Layer 0 has been dealt with above, so
                // j - 1 is a valid index.
                const double y = (t.f[j - 1] - t.f[j]) * u + t.f[j];
                if (bitexact_exp(normal ? (v * -v) * 0.5 : -v) > y) {
                    want = v;
                    break;
                }
                // After a rejection a whole new word sets layer, sign and magnitude, and it may
                // pass the fast test.
                w = extra[next++];
            }
            ASSERT_EQ(bits_of(x[i]), bits_of(want)) << (normal ? "normal " : "exp ") << i;
        }
        ASSERT_LT(next, extra.size());
        // Position after the last word taken, from 1 to 144. A full buffer stays at 144 until
        // another word is needed: 288 words give 287 % 144 + 1 = 144, not 0.
        EXPECT_EQ(rng->pos, static_cast<int>((block.size() + next - 1) % 144 + 1));
    }
}

// The two mode switches must change neither the values of the samplers nor the number of words
// they take.
TEST(Ziggurat, IndependentOfBitexactAndFullMantissa) {
    std::vector<double> ref_n(30000), ref_e(30000), x(30000);
    dist_rng ref = seeded_rng(77);
    fill_norm(ref_n.data(), ref_n.size(), ref.get());
    fill_exp(ref_e.data(), ref_e.size(), ref.get());
    // Bit 0 of flags is the bitexact switch and bit 1 the full mantissa, so 1, 2 and 3 cover each
    // alone and both together.
    for (int flags = 1; flags < 4; flags++) {
        dist_rng rng = seeded_rng(77);
        ASSERT_TRUE(tessary_bitexact(rng.get(), flags & 1));
        ASSERT_TRUE(tessary_full_mantissa(rng.get(), flags & 2));
        ASSERT_TRUE(tessary_norm(x.data(), x.size(), rng.get()));
        for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(bits_of(x[i]), bits_of(ref_n[i])) << flags;
        ASSERT_TRUE(tessary_exp(x.data(), x.size(), 1.0, rng.get()));
        for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(bits_of(x[i]), bits_of(ref_e[i])) << flags;
        // Both generators have now made a normal and an exponential fill, in that order.
        EXPECT_EQ(rng->pos, ref->pos);
    }
}

// Checks the exported functions against the raw fills: scaling, the dropped partial word and the
// refusal of bad arguments.
TEST(Ziggurat, ExportedSamplersScaleAndRefuse) {
    // The two generators move in step: each fill on a is matched by an exported call of the same
    // length on b, so z holds the unscaled values behind x.
    dist_rng a = seeded_rng(3), b = seeded_rng(3);
    std::vector<double> z(1000), x(1000);
    fill_norm(z.data(), z.size(), a.get());
    ASSERT_TRUE(tessary_normal(x.data(), x.size(), 5.0, 2.0, b.get()));
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(x[i], z[i] * 2.0 + 5.0);
    fill_exp(z.data(), z.size(), a.get());
    ASSERT_TRUE(tessary_exp(x.data(), x.size(), 0.3, b.get()));
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(x[i], z[i] * 0.3);
    fill_norm(z.data(), z.size(), a.get());
    ASSERT_TRUE(tessary_normal(x.data(), x.size(), 0.0, 1.0, b.get()));
    for (size_t i = 0; i < x.size(); i++) ASSERT_EQ(bits_of(x[i]), bits_of(z[i]));

    // A NaN scale passes the check and gives NaN.
    ASSERT_TRUE(tessary_normal(x.data(), 1, 0.0, std::nan(""), b.get()));
    EXPECT_TRUE(std::isnan(x[0]));

    // len = 0 still drops a partly used word.
    b->byte_offset = 5;
    const int pos = b->pos;
    ASSERT_TRUE(tessary_exp(x.data(), 0, 1.0, b.get()));
    EXPECT_EQ(b->pos, pos + 1);
    EXPECT_EQ(b->byte_offset, 0);

    struct refusal {
        bool ok;
        const char *msg;
    };
    const int before = b->pos;
    // The six calls run in order while this array is built, so the stored error checked after the
    // loop is the last call's. msg only labels a failed expectation.
    const refusal refusals[] = {
        {tessary_norm(nullptr, 1, b.get()), "invalid arguments to tessary_norm"},
        {tessary_normal(nullptr, 1, 0, 1, b.get()), "invalid arguments to tessary_normal"},
        {tessary_normal(x.data(), 1, 0, 0, b.get()), "invalid arguments to tessary_normal"},
        {tessary_normal(x.data(), 1, 0, -1, b.get()), "invalid arguments to tessary_normal"},
        {tessary_exp(nullptr, 1, 1, b.get()), "invalid arguments to tessary_exp"},
        {tessary_exp(x.data(), 1, 0, b.get()), "invalid arguments to tessary_exp"},
    };
    for (const refusal &r : refusals) EXPECT_FALSE(r.ok) << r.msg;
    EXPECT_STREQ(tessary_last_error(b.get()), "invalid arguments to tessary_exp");
    EXPECT_EQ(b->pos, before);
    EXPECT_FALSE(tessary_norm(x.data(), 1, nullptr));
    EXPECT_FALSE(tessary_normal(x.data(), 1, 0, 1, nullptr));
    EXPECT_FALSE(tessary_exp(x.data(), 1, 1, nullptr));
    // An unknown engine name still gives an object that can hold an error message; sampling from
    // it is refused.
    dist_rng invalid(tessary_create("nope"));
    EXPECT_FALSE(tessary_norm(x.data(), 1, invalid.get()));
    EXPECT_STREQ(tessary_last_error(invalid.get()), "invalid arguments to tessary_norm");
}

// A million draws each: the whole distribution by Kolmogorov-Smirnov, and
// the tails beyond r, which the statistic barely sees, by their frequency.
TEST(Ziggurat, DistributionsAndTailFrequencies) {
    const size_t n = 1000000;
    std::vector<double> x(n);
    dist_rng rng = seeded_rng(11);

    ASSERT_TRUE(tessary_norm(x.data(), n, rng.get()));
    EXPECT_LT(ks_statistic(x, normal_cdf), 1.95);
    double tail = 0;
    for (double v : x) tail += std::fabs(v) >= zig_rn;
    // P(|Z| >= r) is about 2.58e-4, so some 258 values are expected. The count's standard
    // deviation is close to its square root, 16, and the test allows five of them, about 80 either
    // way.
    const double want_n = n * std::erfc(zig_rn / std::sqrt(2.0));
    EXPECT_LT(std::fabs(tail - want_n), 5 * std::sqrt(want_n)) << tail << " beyond r, expected " << want_n;

    ASSERT_TRUE(tessary_exp(x.data(), n, 1.0, rng.get()));
    EXPECT_LT(ks_statistic(x, [](double v) { return -std::expm1(-v); }), 1.95);
    tail = 0;
    for (double v : x) tail += v >= zig_re;
    // exp(-r) is about 4.54e-4: some 454 values expected, with about 107 allowed either way.
    const double want_e = n * std::exp(-zig_re);
    EXPECT_LT(std::fabs(tail - want_e), 5 * std::sqrt(want_e)) << tail << " beyond r, expected " << want_e;
}

// Words converted two at a time give what each gives alone, signed zeros,
// both halves of the exponential's 53-bit magnitude and odd lengths included.
TEST(Ziggurat, PairedConversionEqualsSingleWords) {
    uint64_t s = 5;
    // For the exponential the words from 0x0FFFFFFFFFFFFF00 on give magnitudes 2^52 - 1, 2^52 and
    // 2^52 + 1, on both sides of the point where the 53rd bit comes in. 0x100 is a sign bit with
    // no magnitude for the normal.
    std::vector<uint64_t> words = {0x100, 0, 0x0123456789ABCDEF, 0x10000000000001FF, 0x100000000000000A,
                                   0x0FFFFFFFFFFFFF00, 0x1000000000000000, 0x1000000000000100};
    while (words.size() < 3001) words.push_back(splitmix(s));
    for (auto fill : {fill_norm, fill_exp}) {
        const ziggurat_table &t = fill == fill_norm ? zig_norm : zig_exp;
        std::vector<uint64_t> fast;
        for (uint64_t w : words) {
            const uint64_t m = fill == fill_norm ? (w >> 9) & (Mn - 1) : (w >> 8) & (Me - 1);
            // Slow words are left out: they would need further words, which the one-word scripts
            // below do not have.
            if (m < t.layer[w & 0xFF].k) fast.push_back(w);
        }
        // One of the two lengths is odd whatever the count of fast words, so a last word without a
        // partner is covered.
        for (size_t len : {fast.size(), fast.size() - 1}) {
            dist_rng rng = scripted_rng(fast);
            std::vector<double> x(len);
            fill(x.data(), len, rng.get());
            for (size_t i = 0; i < len; i++) {
                int used = 0;
                ASSERT_EQ(bits_of(x[i]), bits_of(fill_one(fill, {fast[i]}, &used))) << i;
            }
        }
    }
}

// Whole refills that belong to the block may bypass the buffer; afterwards
// buffer, position and refill count are as if every word went through it.
TEST(Ziggurat, BufferAfterLongBlocksHoldsTheLastRefill) {
    std::vector<uint64_t> words(432);
    for (size_t i = 0; i < words.size(); i++) words[i] = i << 16;  // layer 0, small: all fast
    // 288 ends exactly with the second refill (position 144), 300 goes 12 words into a third, and
    // 143 stops one word short of the end of the first.
    for (size_t len : {288, 300, 143}) {
        for (auto fill : {fill_norm, fill_exp}) {
            dist_rng rng = scripted_rng(words);
            std::vector<double> x(len);
            fill(x.data(), len, rng.get());
            const size_t refills = (len + 143) / 144;
            EXPECT_EQ(word_script::refills, static_cast<int>(refills));
            EXPECT_EQ(rng->pos, static_cast<int>(len - (refills - 1) * 144));
            // The buffer must hold the whole refill, with the words beyond the block: after 300
            // values it is words 288 to 431, of which 12 are used.
            for (int k = 0; k < 144; k++) ASSERT_EQ(rng->buf[k], words[(refills - 1) * 144 + k]) << len;
            int used = 0;
            // fill_one starts a new script and resets the shared refill count, so it has to come
            // after the checks above.
            EXPECT_EQ(x[len - 1], fill_one(fill, {words[len - 1]}, &used));
        }
    }
}
