// Integer samplers: the read cursor (alignment, units, refills), the bounded
// draw, ranges, permutations and samples. Most cases set the output buffer by
// hand so that expected values and cursor positions can be written down.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/wide.h"
#include "int/int.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

namespace {

// x128+ with a fixed state and an empty buffer.
rng_ptr fixed_rng() { return rng_ptr(rng_with_state("x128+", {0x0123456789abcdefULL, 0xfedcba9876543210ULL})); }

// A generator whose whole buffer is `word`, cursor at (pos, off).
rng_ptr buffer_of(uint64_t word, int pos = 0, int off = 0) {
    rng_ptr rng = fixed_rng();
    for (uint64_t &w : rng->buf) w = word;
    rng->pos = pos;
    rng->byte_offset = off;
    return rng;
}

struct cursor_at {
    int pos, off;
    bool operator==(const cursor_at &o) const { return pos == o.pos && off == o.off; }
};
std::ostream &operator<<(std::ostream &os, const cursor_at &c) { return os << "(" << c.pos << "," << c.off << ")"; }
cursor_at where(const tessary_rng *rng) { return {rng->pos, rng->byte_offset}; }

// Independent reader of the same stream: assembles units byte by byte from a
// copy of the generator and draws below a bound the textbook way.
struct model {
    rng_ptr g;
    uint32_t c;
    explicit model(const tessary_rng *rng) : g(tessary_duplicate(rng)), c(8 * rng->pos + rng->byte_offset) {}
    void align(int u) { c = (c + u - 1) / u * u; }
    uint64_t unit(int u) {
        if (c == 1152) {
            g->refill(g->buf, 144, g.get());
            c = 0;
        }
        uint64_t x = 0;
        for (int i = u - 1; i >= 0; i--) x = (x << 8) | ((g->buf[(c + i) / 8] >> (8 * ((c + i) % 8))) & 0xff);
        c += u;
        return x;
    }
    uint64_t below(int u, uint64_t b) {
        const uint64_t top = u == 8 ? ~0ULL : (1ULL << (8 * u)) - 1;  // 2^w - 1
        const uint64_t t = (top % b + 1) % b;                           // 2^w mod b
        for (;;) {
            const u128 m = u128(unit(u)) * b;
            if ((static_cast<uint64_t>(m) & top) >= t) return static_cast<uint64_t>(m >> (8 * u));
        }
    }
    cursor_at cursor() const { return c == 1152 ? cursor_at{144, 0} : cursor_at{int(c / 8), int(c % 8)}; }
};

}  // namespace

// ---- Read cursor ---------------------------------------------------------------

TEST(Raw, ThreeThousandBytesFromEmptyBufferRefillThreeTimes) {
    rng_ptr rng = fixed_rng();
    rng_ptr ref(tessary_duplicate(rng.get()));
    std::vector<unsigned char> out(3000);
    ASSERT_TRUE(tessary_raw(out.data(), out.size(), rng.get()));
    EXPECT_EQ(where(rng.get()), (cursor_at{87, 0}));
    for (size_t w = 0; w < 375; w++) {
        uint64_t word = next_word(ref.get());
        for (int b = 0; b < 8; b++) ASSERT_EQ(out[8 * w + b], (word >> (8 * b)) & 0xff) << w;
    }
    // The stream continues where the bytes stopped.
    EXPECT_EQ(next_word(rng.get()), next_word(ref.get()));
}

// Full-range 64-bit values go through the run copy: whole refills straight
// into the array, the buffer, cursor and state left as if every word had
// passed through the buffer (started inside a word, inside a buffer, and
// ending on a buffer's end or inside one).
TEST(Raw, FullRangeWordsEqualWordByWordDraws) {
    for (size_t n : {size_t(1), size_t(141), size_t(3 * 144 - 1), size_t(3 * 144 + 37)}) {
        rng_ptr rng = fixed_rng();
        unsigned char skip[3];
        ASSERT_TRUE(tessary_raw(skip, 3, rng.get()));
        rng_ptr ref(tessary_duplicate(rng.get()));
        std::vector<uint64_t> out(n);
        ASSERT_TRUE(tessary_uint64(out.data(), n, 0, rng.get()));
        for (size_t i = 0; i < n; i++) ASSERT_EQ(out[i], next_word(ref.get())) << "n " << n << ", word " << i;
        EXPECT_EQ(where(rng.get()), where(ref.get())) << n;
        EXPECT_EQ(0, std::memcmp(rng->buf, ref->buf, sizeof rng->buf)) << n;
        EXPECT_EQ(0, std::memcmp(rng->state, ref->state, sizeof rng->state)) << n;
    }
}

TEST(Raw, BytesOfTheFirstWordLeastSignificantFirst) {
    rng_ptr rng = buffer_of(0);
    rng->buf[0] = 0x0807060504030201ULL;
    unsigned char out[8];
    ASSERT_TRUE(tessary_raw(out, 8, rng.get()));
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], i + 1);
    EXPECT_EQ(where(rng.get()), (cursor_at{1, 0}));
}

TEST(Raw, ConsumingExactlyTheBufferLeavesItEmptyWithoutRefilling) {
    rng_ptr rng = buffer_of(0x1111111111111111ULL, 140, 3);
    std::vector<unsigned char> out(29);
    ASSERT_TRUE(tessary_raw(out.data(), out.size(), rng.get()));
    EXPECT_EQ(where(rng.get()), (cursor_at{144, 0}));
    EXPECT_EQ(rng->buf[0], 0x1111111111111111ULL);  // not refilled ahead of need
}

// Alignment happens once per call, is stored even for n = 0, and decides
// where the next unit starts.
TEST(Cursor, AlignmentPerUnitWidthIsStoredEvenForZeroValues) {
    struct row {
        const char *what;
        std::function<bool(tessary_rng *)> draw;
        int off;
        cursor_at want;
    };
    uint16_t u16[1];
    uint32_t u32[1];
    uint64_t u64[1];
    unsigned char raw[1];
    int32_t i32[1];
    long long i64[1];
    const std::vector<row> rows = {
        {"raw", [&](tessary_rng *r) { return tessary_raw(raw, 0, r); }, 3, {5, 3}},
        {"uint8", [&](tessary_rng *r) { return tessary_uint8(raw, 0, 7, r); }, 3, {5, 3}},
        {"uint16 full", [&](tessary_rng *r) { return tessary_uint16(u16, 0, 0, r); }, 3, {5, 4}},
        {"uint16 full, 7", [&](tessary_rng *r) { return tessary_uint16(u16, 0, 0, r); }, 7, {6, 0}},
        {"uint16 bounded", [&](tessary_rng *r) { return tessary_uint16(u16, 0, 9, r); }, 1, {5, 2}},
        {"uint32 full", [&](tessary_rng *r) { return tessary_uint32(u32, 0, 0, r); }, 3, {5, 4}},
        {"uint32 full, 4", [&](tessary_rng *r) { return tessary_uint32(u32, 0, 0, r); }, 4, {5, 4}},
        {"uint32 full, 5", [&](tessary_rng *r) { return tessary_uint32(u32, 0, 0, r); }, 5, {6, 0}},
        {"uint32 below 1000", [&](tessary_rng *r) { return tessary_uint32(u32, 0, 1000, r); }, 3, {5, 4}},
        {"uint32 below 1001", [&](tessary_rng *r) { return tessary_uint32(u32, 0, 1001, r); }, 1, {5, 4}},
        {"uint64 full", [&](tessary_rng *r) { return tessary_uint64(u64, 0, 0, r); }, 3, {6, 0}},
        {"uint64 below 10000", [&](tessary_rng *r) { return tessary_uint64(u64, 0, 10000, r); }, 3, {5, 4}},
        {"uint64 below 10001", [&](tessary_rng *r) { return tessary_uint64(u64, 0, 10001, r); }, 1, {6, 0}},
        {"int width 1000", [&](tessary_rng *r) { return tessary_int(i32, 0, 1, 1000, r); }, 1, {5, 2}},
        {"int width 1001", [&](tessary_rng *r) { return tessary_int(i32, 0, 1, 1001, r); }, 1, {5, 4}},
        {"int full", [&](tessary_rng *r) { return tessary_int(i32, 0, INT32_MIN, INT32_MAX, r); }, 5, {6, 0}},
        {"long long width 10001", [&](tessary_rng *r) { return tessary_long_long(i64, 0, 0, 10000, r); }, 1, {6, 0}},
        {"long long full", [&](tessary_rng *r) { return tessary_long_long(i64, 0, LLONG_MIN, LLONG_MAX, r); }, 1, {6, 0}},
        {"bounded fill", [&](tessary_rng *r) { bounded_fill_i32(i32, 0, 0, 5, r); return true; }, 3, {5, 4}},
    };
    for (const row &r : rows) {
        rng_ptr rng = buffer_of(0, 5, r.off);
        ASSERT_TRUE(r.draw(rng.get())) << r.what;
        EXPECT_EQ(where(rng.get()), r.want) << r.what;
    }
    // An empty buffer stays empty: no refill for zero values.
    rng_ptr rng = buffer_of(0, 144, 0);
    ASSERT_TRUE(tessary_uint64(u64, 0, 0, rng.get()));
    EXPECT_EQ(where(rng.get()), (cursor_at{144, 0}));
}

TEST(Cursor, WordPartlyUsedByBytesIsContinuedOrSkipped) {
    rng_ptr rng = buffer_of(0);
    rng->buf[0] = 0x0123456789abcdefULL;
    rng->buf[1] = 0xaaaaaaaabbbbbbbbULL;
    uint8_t b[3];
    ASSERT_TRUE(tessary_uint8(b, 3, 0, rng.get()));
    EXPECT_EQ(b[0], 0xef);
    EXPECT_EQ(b[2], 0xab);
    rng_ptr copy(tessary_duplicate(rng.get()));
    uint32_t v32;
    ASSERT_TRUE(tessary_uint32(&v32, 1, 0, rng.get()));  // bytes 4..7 of word 0
    EXPECT_EQ(v32, 0x01234567u);
    EXPECT_EQ(where(rng.get()), (cursor_at{1, 0}));
    uint64_t v64;
    ASSERT_TRUE(tessary_uint64(&v64, 1, 0, copy.get()));  // the next word
    EXPECT_EQ(v64, 0xaaaaaaaabbbbbbbbULL);
    EXPECT_EQ(where(copy.get()), (cursor_at{2, 0}));
}

// ---- Bounded draws -------------------------------------------------------------

TEST(Bounded, UnitWidthSwitchesAtTheStatedBounds) {
    // Word 0 holds the units; values are the high halves of unit * bound.
    struct row {
        const char *what;
        uint64_t bound;
        int bits;  // width of the value written
        int off;
        uint64_t value;
        cursor_at want;
    } rows[] = {
        {"uint32 below 1000: 16-bit unit 0xcdef", 1000, 32, 0, 804, {0, 2}},
        {"uint32 below 1001: 32-bit unit at byte 4", 1001, 32, 1, 4, {1, 0}},
        {"uint64 below 10000: 16-bit unit 0xcdef", 10000, 64, 0, 8044, {0, 2}},
        {"uint64 below 10001: the whole word", 10001, 64, 0, 44, {1, 0}},
    };
    for (const row &r : rows) {
        rng_ptr rng = buffer_of(0, 0, r.off);
        rng->buf[0] = 0x0123456789abcdefULL;
        uint64_t got;
        if (r.bits == 32) {
            uint32_t v;
            ASSERT_TRUE(tessary_uint32(&v, 1, static_cast<uint32_t>(r.bound), rng.get()));
            got = v;
        } else {
            ASSERT_TRUE(tessary_uint64(&got, 1, r.bound, rng.get()));
        }
        EXPECT_EQ(got, r.value) << r.what;
        EXPECT_EQ(where(rng.get()), r.want) << r.what;
    }
}

TEST(Bounded, BoundOneWritesZerosAndStillConsumesAUnitPerValue) {
    rng_ptr rng = buffer_of(0xffffffffffffffffULL);
    uint8_t u8[5] = {9, 9, 9, 9, 9};
    ASSERT_TRUE(tessary_uint8(u8, 5, 1, rng.get()));
    EXPECT_EQ(where(rng.get()), (cursor_at{0, 5}));
    for (uint8_t v : u8) EXPECT_EQ(v, 0);

    uint16_t u16[3];
    uint32_t u32[3];
    uint64_t u64[3];
    int32_t i32[3];
    long long i64[3];
    const std::vector<std::function<bool(tessary_rng *)>> draws = {
        [&](tessary_rng *r) { return tessary_uint16(u16, 3, 1, r) && u16[0] + u16[1] + u16[2] == 0; },
        [&](tessary_rng *r) { return tessary_uint32(u32, 3, 1, r) && u32[0] + u32[1] + u32[2] == 0; },
        [&](tessary_rng *r) { return tessary_uint64(u64, 3, 1, r) && u64[0] + u64[1] + u64[2] == 0; },
        [&](tessary_rng *r) { return tessary_int(i32, 3, -7, -7, r) && i32[0] == -7 && i32[2] == -7; },
        [&](tessary_rng *r) { return tessary_long_long(i64, 3, 1LL << 40, 1LL << 40, r) && i64[2] == 1LL << 40; },
    };
    for (size_t i = 0; i < draws.size(); i++) {
        rng_ptr g = buffer_of(0xffffffffffffffffULL);
        EXPECT_TRUE(draws[i](g.get())) << i;
        EXPECT_EQ(where(g.get()), (cursor_at{0, 6})) << i;
    }
}

TEST(Bounded, Bound255RejectsExactlyTheByteZero) {
    rng_ptr rng = buffer_of(0);
    rng->buf[0] = 0x0000000080ff0201ULL;  // bytes 01 02 ff 80 00 00 00 00
    rng->buf[1] = 0x00000000000000ffULL;
    uint8_t v[4];
    ASSERT_TRUE(tessary_uint8(v, 4, 255, rng.get()));
    // 1*255 -> 0, 2*255 -> 1, 255*255 -> 254, 128*255 -> 127; the next call
    // rejects the four zero bytes left in word 0 and takes 0xff of word 1.
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{0, 1, 254, 127}));
    EXPECT_EQ(where(rng.get()), (cursor_at{0, 4}));
    ASSERT_TRUE(tessary_uint8(v, 1, 255, rng.get()));
    EXPECT_EQ(v[0], 254);
    EXPECT_EQ(where(rng.get()), (cursor_at{1, 1}));
}

TEST(Bounded, RejectionAtTheLastUnitIsFollowedByUnitZeroOfTheNextBuffer) {
    // The last unit is taken where it stands: accepted, it empties the buffer
    // without a refill.
    rng_ptr full = buffer_of(0xffffffffffffffffULL, 143, 5);
    uint32_t last;
    ASSERT_TRUE(tessary_uint32(&last, 1, 1000, full.get()));
    EXPECT_EQ(last, 999u);
    EXPECT_EQ(where(full.get()), (cursor_at{144, 0}));
    EXPECT_EQ(full->buf[0], 0xffffffffffffffffULL);

    rng_ptr rng = buffer_of(0xffffffffffffffffULL, 143, 6);
    rng->buf[143] = 0x0000ffffffffffffULL;  // last 16-bit unit 0: rejected below 1000
    model m(rng.get());
    m.g->refill(m.g->buf, 144, m.g.get());
    const uint64_t next0 = m.g->buf[0];
    m.c = 0;
    uint32_t v;
    ASSERT_TRUE(tessary_uint32(&v, 1, 1000, rng.get()));
    EXPECT_EQ(v, m.below(2, 1000));
    EXPECT_EQ(where(rng.get()), m.cursor());
    EXPECT_EQ(rng->buf[0], next0);
    // Unit 0 of the new buffer was the first candidate (accepted unless its
    // low half fell below 536).
    if ((uint32_t(next0 & 0xffff) * 1000u & 0xffff) >= 536) {
        EXPECT_EQ(where(rng.get()), (cursor_at{0, 2}));
    }
}

TEST(Bounded, OneRejectedUnitInsideALongRunIsSkipped) {
    // Units 0xffff give 99 below 100 (low half 65436); one zero unit (low
    // half 0 < 36) in the middle of a run is consumed and dropped.
    for (int at : {0, 10, 63, 64, 200}) {
        rng_ptr rng = buffer_of(0xffffffffffffffffULL);
        rng->buf[at / 4] &= ~(0xffffULL << (16 * (at % 4)));
        std::vector<uint32_t> v(300, 7);
        ASSERT_TRUE(tessary_uint32(v.data(), v.size(), 100, rng.get()));
        EXPECT_EQ(std::count(v.begin(), v.end(), 99u), 300) << at;
        EXPECT_EQ(where(rng.get()), (cursor_at{75, 2})) << at;  // 301 units
    }
}

TEST(Bounded, FullRangeIntsAreTheRawPatterns) {
    rng_ptr rng = buffer_of(0, 0, 1);
    rng->buf[0] = 0x80000000fffffff0ULL;
    rng->buf[1] = 0x00000001ffffffffULL;
    rng->buf[2] = 0x8000000000000000ULL;
    int32_t i32[3];
    ASSERT_TRUE(tessary_int(i32, 3, INT32_MIN, INT32_MAX, rng.get()));
    EXPECT_EQ(std::vector<int32_t>(i32, i32 + 3), (std::vector<int32_t>{INT32_MIN, -1, 1}));
    EXPECT_EQ(where(rng.get()), (cursor_at{2, 0}));
    long long i64;
    ASSERT_TRUE(tessary_long_long(&i64, 1, LLONG_MIN, LLONG_MAX, rng.get()));
    EXPECT_EQ(i64, LLONG_MIN);
    // Width 2^32 - 1 still takes 32-bit units: 0xffffffff * (2^32-1) >> 32.
    rng_ptr g = buffer_of(0xffffffffffffffffULL);
    ASSERT_TRUE(tessary_int(i32, 2, INT32_MIN, INT32_MAX - 1, g.get()));
    EXPECT_EQ(i32[0], INT32_MAX - 1);
    EXPECT_EQ(where(g.get()), (cursor_at{1, 0}));
}

// Every sampler against the byte-by-byte model, over several buffers and
// from awkward starting offsets: covers refills inside a call, rejected units
// and the cursor written back.
TEST(Bounded, LongRunsMatchTheByteByteModel) {
    struct row {
        const char *what;
        std::function<std::vector<uint64_t>(tessary_rng *, size_t)> draw;
        std::function<uint64_t(model &)> one;  // one value of the model, after `first`
        std::function<void(model &)> first;
    };
    auto as_u64 = [](auto *p, size_t n) {
        std::vector<uint64_t> v(n);
        for (size_t i = 0; i < n; i++) v[i] = static_cast<uint64_t>(p[i]);
        return v;
    };
    auto align = [](int u) { return [u](model &m) { m.align(u); }; };
    auto u8 = [&](uint8_t b) {
        return [&, b](tessary_rng *r, size_t n) { std::vector<uint8_t> v(n); EXPECT_TRUE(tessary_uint8(v.data(), n, b, r)); return as_u64(v.data(), n); };
    };
    auto u16 = [&](uint16_t b) {
        return [&, b](tessary_rng *r, size_t n) { std::vector<uint16_t> v(n); EXPECT_TRUE(tessary_uint16(v.data(), n, b, r)); return as_u64(v.data(), n); };
    };
    auto u32 = [&](uint32_t b) {
        return [&, b](tessary_rng *r, size_t n) { std::vector<uint32_t> v(n); EXPECT_TRUE(tessary_uint32(v.data(), n, b, r)); return as_u64(v.data(), n); };
    };
    auto u64 = [&](uint64_t b) {
        return [&, b](tessary_rng *r, size_t n) { std::vector<uint64_t> v(n); EXPECT_TRUE(tessary_uint64(v.data(), n, b, r)); return v; };
    };
    auto i32 = [&](int32_t lo, int32_t hi) {
        return [&, lo, hi](tessary_rng *r, size_t n) { std::vector<int32_t> v(n); EXPECT_TRUE(tessary_int(v.data(), n, lo, hi, r)); return as_u64(v.data(), n); };
    };
    auto i64 = [&](long long lo, long long hi) {
        return [&, lo, hi](tessary_rng *r, size_t n) { std::vector<long long> v(n); EXPECT_TRUE(tessary_long_long(v.data(), n, lo, hi, r)); return as_u64(v.data(), n); };
    };
    auto below = [](int u, uint64_t b, uint64_t add = 0) { return [=](model &m) { return add + m.below(u, b); }; };
    auto unit = [](int u) { return [u](model &m) { return m.unit(u); }; };
    const uint64_t big = 0xb000000000000001ULL;  // rejects about 31% of words
    const std::vector<row> rows = {
        {"uint8 full", u8(0), unit(1), align(1)},
        {"uint8 below 100", u8(100), below(1, 100), align(1)},
        {"uint8 below 200", u8(200), below(1, 200), align(1)},
        {"uint16 full", u16(0), unit(2), align(2)},
        {"uint16 below 40000", u16(40000), below(2, 40000), align(2)},
        {"uint32 full", u32(0), unit(4), align(4)},
        {"uint32 below 100", u32(100), below(2, 100), align(2)},
        {"uint32 below 1000", u32(1000), below(2, 1000), align(2)},
        {"uint32 below 1001", u32(1001), below(4, 1001), align(4)},
        {"uint32 below 3e9", u32(3000000000u), below(4, 3000000000u), align(4)},
        {"uint64 full", u64(0), unit(8), align(8)},
        {"uint64 below 10000", u64(10000), below(2, 10000), align(2)},
        {"uint64 below 10001", u64(10001), below(8, 10001), align(8)},
        {"uint64 below 0xb0..01", u64(big), below(8, big), align(8)},
        {"int -5..5", i32(-5, 5), below(2, 11, uint64_t(int64_t(-5))), align(2)},
        {"int 2^31-3000..2^31-1", i32(INT32_MAX - 2999, INT32_MAX), below(4, 3000, INT32_MAX - 2999), align(4)},
        {"int full", i32(INT32_MIN, INT32_MAX), [](model &m) { return uint64_t(int64_t(int32_t(m.unit(4)))); }, align(4)},
        {"long long -10^6..0", i64(-1000000, 0), below(8, 1000001, uint64_t(-1000000LL)), align(8)},
        {"long long 0..9999", i64(0, 9999), below(2, 10000), align(2)},
    };
    for (const row &r : rows) {
        for (cursor_at start : {cursor_at{141, 0}, cursor_at{141, 3}, cursor_at{143, 5}}) {
            rng_ptr rng = fixed_rng();
            uint64_t w[1];
            tessary_uint64(w, 1, 0, rng.get());  // fill the buffer
            rng->pos = start.pos;
            rng->byte_offset = start.off;
            model m(rng.get());
            std::vector<uint64_t> got = r.draw(rng.get(), 1500);
            r.first(m);
            for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], r.one(m)) << r.what << " value " << i << " from " << start;
            EXPECT_EQ(where(rng.get()), m.cursor()) << r.what;
        }
    }
}

// ---- Failures --------------------------------------------------------------------

TEST(Failure, MessagesLeaveCursorAndOutputUntouched) {
    struct row {
        const char *msg;
        std::function<bool(tessary_rng *, bool null_out)> call;
    };
    int32_t i32[4] = {7, 7, 7, 7};
    long long i64[4] = {7, 7, 7, 7};
    uint64_t u64[4] = {7, 7, 7, 7};
    auto pick = [](bool null_out, auto *p) { return null_out ? nullptr : p; };
    const std::vector<row> rows = {
        {"invalid arguments to tessary_raw", [&](tessary_rng *r, bool z) { return tessary_raw(pick(z, reinterpret_cast<unsigned char *>(u64)), 4, r); }},
        {"tessary uint8: invalid arguments", [&](tessary_rng *r, bool z) { return tessary_uint8(pick(z, reinterpret_cast<uint8_t *>(u64)), 4, 3, r); }},
        {"tessary uint16: invalid arguments", [&](tessary_rng *r, bool z) { return tessary_uint16(pick(z, reinterpret_cast<uint16_t *>(u64)), 0, 3, r); }},
        {"tessary uint32: invalid arguments", [&](tessary_rng *r, bool z) { return tessary_uint32(pick(z, reinterpret_cast<uint32_t *>(u64)), 4, 0, r); }},
        {"invalid arguments to tessary_uint64", [&](tessary_rng *r, bool z) { return tessary_uint64(pick(z, u64), 4, 10, r); }},
        {"invalid arguments to tessary_int", [&](tessary_rng *r, bool z) { return tessary_int(pick(z, i32), 4, 5, 4, r); }},
        {"invalid arguments to tessary_long_long", [&](tessary_rng *r, bool z) { return tessary_long_long(pick(z, i64), 4, 0, -1, r); }},
        {"invalid arguments to tessary_perm", [&](tessary_rng *r, bool z) { return tessary_perm(pick(z, i32), -3, r); }},
        {"invalid arguments to tessary_sample", [&](tessary_rng *r, bool z) { return tessary_sample(pick(z, i32), 4, 2, r); }},
        {"invalid arguments to tessary_sample_long", [&](tessary_rng *r, bool z) { return tessary_sample_long(pick(z, i64), 4, 2, r); }},
    };
    for (const row &r : rows) {
        // Null output, and an invalid generator (no engine to refill from).
        rng_ptr rng = buffer_of(0x5555, 3, 1);
        EXPECT_FALSE(r.call(rng.get(), true));
        EXPECT_STREQ(tessary_last_error(rng.get()), r.msg);
        EXPECT_EQ(where(rng.get()), (cursor_at{3, 1}));
        rng_ptr bad(tessary_create("no such engine"));
        EXPECT_FALSE(r.call(bad.get(), false)) << r.msg;
        EXPECT_STREQ(tessary_last_error(bad.get()), r.msg);
        EXPECT_EQ(where(bad.get()), (cursor_at{0, 0}));
        EXPECT_FALSE(r.call(nullptr, false)) << r.msg;
    }
    EXPECT_EQ(i32[0], 7);
    EXPECT_EQ(i64[0], 7);
    EXPECT_EQ(u64[0], 7u);

    struct bad_arg {
        const char *msg;
        std::function<bool(tessary_rng *)> call;
    };
    const std::vector<bad_arg> bad_args = {
        {"tessary int: m must be <= n", [&](tessary_rng *r) { return tessary_int(i32, 4, 5, 4, r); }},
        {"tessary int: m must be <= n", [&](tessary_rng *r) { return tessary_int(i32, 0, INT32_MAX, INT32_MIN, r); }},
        {"tessary long long: m must be <= n", [&](tessary_rng *r) { return tessary_long_long(i64, 4, 0, -1, r); }},
        {"tessary perm: len must be <= 2^31 - 2", [&](tessary_rng *r) { return tessary_perm(i32, INT32_MAX, r); }},
        {"invalid arguments to tessary_sample", [&](tessary_rng *r) { return tessary_sample(i32, 4, 5, r); }},
        {"invalid arguments to tessary_sample", [&](tessary_rng *r) { return tessary_sample(i32, 4, -1, r); }},
        {"invalid arguments to tessary_sample", [&](tessary_rng *r) { return tessary_sample(i32, -2, 0, r); }},
        {"invalid arguments to tessary_sample_long", [&](tessary_rng *r) { return tessary_sample_long(i64, 4, 5, r); }},
        {"invalid arguments to tessary_sample_long", [&](tessary_rng *r) { return tessary_sample_long(i64, 4, -1, r); }},
        {"tessary sample_long: out of memory", [&](tessary_rng *r) { return tessary_sample_long(i64, LLONG_MAX, LLONG_MAX / 2, r); }},
    };
    for (const bad_arg &b : bad_args) {
        rng_ptr rng = buffer_of(0x5555, 3, 1);
        EXPECT_FALSE(b.call(rng.get()));
        EXPECT_STREQ(tessary_last_error(rng.get()), b.msg);
        EXPECT_EQ(where(rng.get()), (cursor_at{3, 1}));
    }
    EXPECT_EQ(i32[0], 7);
    EXPECT_EQ(i64[0], 7);
}

TEST(Failure, SuccessClearsTheMessage) {
    rng_ptr rng = fixed_rng();
    int32_t v[2];
    EXPECT_FALSE(tessary_int(v, 2, 1, 0, rng.get()));
    ASSERT_NE(tessary_last_error(rng.get()), nullptr);
    EXPECT_TRUE(tessary_int(v, 2, 0, 1, rng.get()));
    EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
    EXPECT_FALSE(tessary_perm(nullptr, 1, rng.get()));
    EXPECT_TRUE(tessary_sample(v, 5, 2, rng.get()));
    EXPECT_EQ(tessary_last_error(rng.get()), nullptr);
}

// ---- Permutations and samples -------------------------------------------------

TEST(Perm, EmptyAndNegativeDrawNothingAndOneTakesOneUnit) {
    int32_t out[2] = {-9, -9};
    for (int32_t n : {0, -1, INT32_MIN}) {
        rng_ptr rng = buffer_of(0, 7, 3);
        EXPECT_TRUE(tessary_perm(out, n, rng.get()));
        EXPECT_EQ(where(rng.get()), (cursor_at{7, 3}));
        EXPECT_EQ(out[0], -9);
    }
    rng_ptr rng = buffer_of(0, 7, 3);
    EXPECT_TRUE(tessary_perm(out, 1, rng.get()));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -9);
    EXPECT_EQ(where(rng.get()), (cursor_at{7, 6}));  // aligned to byte 4, one 16-bit unit
}

TEST(Perm, InsideOutShuffleFromKnownUnits) {
    // Every 16-bit unit 0x8001 draws j = floor((i+1)/2) for small widths.
    rng_ptr rng = buffer_of(0x8001800180018001ULL);
    int32_t out[5];
    ASSERT_TRUE(tessary_perm(out, 5, rng.get()));
    EXPECT_EQ(std::vector<int32_t>(out, out + 5), (std::vector<int32_t>{0, 2, 4, 1, 3}));
    EXPECT_EQ(where(rng.get()), (cursor_at{1, 2}));
}

TEST(Perm, MatchesTheModelAcrossTheUnitSwitch) {
    // Draws of widths up to 1000 take 16-bit units, wider ones 32-bit units
    // from the next multiple of 4 bytes; rejected units are consumed.
    // Twenty permutations in a row meet the rejection of single draws about
    // twenty times.
    rng_ptr rng = fixed_rng();
    model m(rng.get());
    for (int32_t n : {1001, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000,
                      3000, 3000, 3000, 3000, 3000, 3000}) {
        std::vector<int32_t> out(n), want(n);
        ASSERT_TRUE(tessary_perm(out.data(), n, rng.get()));
        for (int32_t i = 0; i < n; i++) {
            const uint32_t w = uint32_t(i) + 1;
            const int u = w <= 1000 ? 2 : 4;
            m.align(u);
            int32_t j = int32_t(m.below(u, w));
            if (j != i) want[i] = want[j];
            want[j] = i;
        }
        EXPECT_EQ(out, want) << n;
        EXPECT_EQ(where(rng.get()), m.cursor()) << n;
    }
}

TEST(Sample, AllOfNEqualsThePermutation) {
    for (int32_t n : {1, 2, 7, 1500}) {
        rng_ptr a = fixed_rng();
        rng_ptr b(tessary_duplicate(a.get()));
        std::vector<int32_t> s(n), p(n);
        ASSERT_TRUE(tessary_sample(s.data(), n, n, a.get()));
        ASSERT_TRUE(tessary_perm(p.data(), n, b.get()));
        EXPECT_EQ(s, p) << n;
        EXPECT_EQ(where(a.get()), where(b.get()));
    }
}

TEST(Sample, ZeroOfN) {
    int32_t out[1] = {-9};
    for (int32_t n : {0, 2, 1000}) {
        rng_ptr rng = buffer_of(0, 7, 3);
        EXPECT_TRUE(tessary_sample(out, n, 0, rng.get()));
        EXPECT_EQ(where(rng.get()), (cursor_at{7, 3})) << n;
    }
    // n = 1 takes the reservoir method: one draw of width 1.
    rng_ptr rng = buffer_of(0, 7, 3);
    EXPECT_TRUE(tessary_sample(out, 1, 0, rng.get()));
    EXPECT_EQ(where(rng.get()), (cursor_at{7, 6}));
    EXPECT_EQ(out[0], -9);
}

namespace {
size_t requested_bytes = 0;
void *recording_alloc(size_t bytes) {
    requested_bytes = bytes;
    return std::malloc(bytes);
}
void *failing_alloc(size_t) { return nullptr; }
}  // namespace

TEST(Sample, FourOfTenByHashSetAndFiveOfTenByReservoir) {
    // Units 0x8001 draw floor(w/2) below w. Hash set, widths 7, 8, 9, 10:
    // 3, 4, then 4 again (already chosen, so i = 8), 5.
    rng_ptr rng = buffer_of(0x8001800180018001ULL);
    int32_t out[5];
    sample_into(out, 10, 4, rng.get(), recording_alloc);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{3, 4, 8, 5}));
    EXPECT_EQ(requested_bytes, 8 * sizeof(int32_t));
    EXPECT_EQ(where(rng.get()), (cursor_at{1, 0}));

    // k = 5 is not below 10/2: reservoir, ten draws of widths 1..10.
    rng = buffer_of(0x8001800180018001ULL);
    ASSERT_TRUE(tessary_sample(out, 10, 5, rng.get()));
    EXPECT_EQ(std::vector<int32_t>(out, out + 5), (std::vector<int32_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(where(rng.get()), (cursor_at{2, 4}));

    // Without a table the reservoir method serves k = 4 as well.
    rng = buffer_of(0x8001800180018001ULL);
    sample_into(out, 10, 4, rng.get(), failing_alloc);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{0, 2, 4, 6}));
    EXPECT_EQ(where(rng.get()), (cursor_at{2, 4}));
}

TEST(Sample, TableIsTheSmallestPowerOfTwoOfAtLeastTwiceK) {
    const std::pair<int32_t, size_t> cases[] = {{1, 2}, {2, 4}, {3, 8}, {4, 8}, {5, 16}, {1000, 2048}, {1024, 2048}};
    for (auto [k, entries] : cases) {
        rng_ptr rng = fixed_rng();
        std::vector<int32_t> out(k);
        sample_into(out.data(), 10000000, k, rng.get(), recording_alloc);
        EXPECT_EQ(requested_bytes, entries * sizeof(int32_t)) << k;
    }
}

TEST(Sample, CollisionsYieldTheLargestValueOfTheStep) {
    // Every draw returns 0 (units 0xffff... give w-1; units 1 give 0): the
    // first step takes 0, every later one finds 0 taken and takes i.
    rng_ptr rng = buffer_of(0x0001000100010001ULL);
    int32_t out[6];
    ASSERT_TRUE(tessary_sample(out, 100, 6, rng.get()));
    EXPECT_EQ(std::vector<int32_t>(out, out + 6), (std::vector<int32_t>{0, 95, 96, 97, 98, 99}));
}

// ---- Statistics with fixed seeds ---------------------------------------------------

namespace {
rng_ptr seeded(int32_t seed, const char *engine = nullptr) {
    rng_ptr rng(tessary_create(engine));
    tessary_seed(seed, nullptr, 0, rng.get());
    return rng;
}
double chi_square(const std::vector<double> &count, double expected) {
    double s = 0;
    for (double c : count) s += (c - expected) * (c - expected) / expected;
    return s;
}
}  // namespace

TEST(Statistics, BoundedDrawsAreUniform) {
    // Chi-square over small bounds; limits are far beyond the 1e-6 quantile
    // for these degrees of freedom (at most 12 cells).
    const size_t n = 600000;
    struct row {
        const char *what;
        uint64_t cells;
        std::function<std::vector<uint64_t>(tessary_rng *)> draw;
    };
    const std::vector<row> rows = {
        {"uint8 below 6", 6, [&](tessary_rng *r) { std::vector<uint8_t> v(n); tessary_uint8(v.data(), n, 6, r); return std::vector<uint64_t>(v.begin(), v.end()); }},
        {"uint16 below 7", 7, [&](tessary_rng *r) { std::vector<uint16_t> v(n); tessary_uint16(v.data(), n, 7, r); return std::vector<uint64_t>(v.begin(), v.end()); }},
        {"uint32 below 10", 10, [&](tessary_rng *r) { std::vector<uint32_t> v(n); tessary_uint32(v.data(), n, 10, r); return std::vector<uint64_t>(v.begin(), v.end()); }},
        {"uint32 3e9 / 3e8", 10, [&](tessary_rng *r) { std::vector<uint32_t> v(n); tessary_uint32(v.data(), n, 3000000000u, r); std::vector<uint64_t> o; for (auto x : v) o.push_back(x / 300000000u); return o; }},
        {"uint64 below 12", 12, [&](tessary_rng *r) { std::vector<uint64_t> v(n); tessary_uint64(v.data(), n, 12, r); return v; }},
        {"int -3..3", 7, [&](tessary_rng *r) { std::vector<int32_t> v(n); tessary_int(v.data(), n, -3, 3, r); std::vector<uint64_t> o; for (auto x : v) o.push_back(uint64_t(x + 3)); return o; }},
        {"long long 10^12 + 0..11", 12, [&](tessary_rng *r) { std::vector<long long> v(n); tessary_long_long(v.data(), n, 1000000000000LL, 1000000000011LL, r); std::vector<uint64_t> o; for (auto x : v) o.push_back(uint64_t(x - 1000000000000LL)); return o; }},
    };
    for (const row &r : rows) {
        rng_ptr rng = seeded(12345);
        std::vector<double> count(r.cells);
        for (uint64_t x : r.draw(rng.get())) {
            ASSERT_LT(x, r.cells) << r.what;
            count[x]++;
        }
        EXPECT_LT(chi_square(count, double(n) / r.cells), 45.0) << r.what;
    }
}

TEST(Statistics, PermutationsPlaceEveryValueEverywhereEquallyOften) {
    rng_ptr rng = seeded(777);
    const int n = 6, reps = 60000;
    std::vector<double> count(n * n);
    int32_t out[n];
    for (int r = 0; r < reps; r++) {
        ASSERT_TRUE(tessary_perm(out, n, rng.get()));
        for (int i = 0; i < n; i++) count[i * n + out[i]]++;
    }
    EXPECT_LT(chi_square(count, double(reps) / n), 90.0);  // 25 degrees of freedom
    // A long permutation is a permutation.
    std::vector<int32_t> big(100000);
    ASSERT_TRUE(tessary_perm(big.data(), 100000, rng.get()));
    std::sort(big.begin(), big.end());
    for (int32_t i = 0; i < 100000; i++) ASSERT_EQ(big[i], i);
}

TEST(Statistics, SamplesAreDistinctAndEachValueEquallyLikely) {
    rng_ptr rng = seeded(4242);
    for (auto [n, k] : {std::pair{10000000, 1000}, std::pair{1000, 499}, std::pair{1000, 500}, std::pair{1000, 999}}) {
        std::vector<int32_t> out(k);
        ASSERT_TRUE(tessary_sample(out.data(), n, k, rng.get()));
        std::set<int32_t> seen(out.begin(), out.end());
        EXPECT_EQ(seen.size(), size_t(k)) << n << " " << k;
        EXPECT_GE(*seen.begin(), 0);
        EXPECT_LT(*seen.rbegin(), n);
    }
    // Inclusion frequency of each value: k/n, by both methods.
    for (int32_t k : {3, 7}) {
        const int n = 10, reps = 50000;
        std::vector<double> count(n);
        int32_t out[7];
        for (int r = 0; r < reps; r++) {
            ASSERT_TRUE(tessary_sample(out, n, k, rng.get()));
            for (int i = 0; i < k; i++) count[out[i]]++;
        }
        // Counts are multinomial-like with variance below reps*k/n.
        EXPECT_LT(chi_square(count, double(reps) * k / n), 45.0) << k;
    }
    // The documented order: with k < n/2 position i never holds a value
    // above n - k + i; with k >= n/2 the first position is uniform.
    for (int32_t k : {3, 7}) {
        const int n = 10, reps = 50000;
        std::vector<double> first(n);
        int32_t out[7];
        for (int r = 0; r < reps; r++) {
            ASSERT_TRUE(tessary_sample(out, n, k, rng.get()));
            first[out[0]]++;
            if (k < n / 2) {
                for (int i = 0; i < k; i++) ASSERT_LE(out[i], n - k + i);
            }
        }
        if (k >= n / 2) {
            EXPECT_LT(chi_square(first, double(reps) / n), 30.0);  // 9 degrees of freedom
        }
    }
}

// Samples of 64-bit populations: each candidate is a one-value
// tessary_long_long draw, repeats dropped, in the order drawn; every ordered
// pair is equally likely.
TEST(SampleLong, CandidatesAreOneValueDrawsWithRepeatsDropped) {
    for (long long n : {1LL, 3LL, 10000LL, 10001LL, 1LL << 40, LLONG_MAX}) {
        const long long k = n < 3 ? n : 3;
        rng_ptr rng = seeded(77), twin = seeded(77);
        std::vector<long long> out(k), want;
        ASSERT_TRUE(tessary_sample_long(out.data(), n, k, rng.get()));
        while (static_cast<long long>(want.size()) < k) {
            long long c;
            ASSERT_TRUE(tessary_long_long(&c, 1, 0, n - 1, twin.get()));
            if (std::find(want.begin(), want.end(), c) == want.end()) want.push_back(c);
        }
        EXPECT_EQ(out, want) << n;
        EXPECT_EQ(where(rng.get()), where(twin.get())) << n;
        EXPECT_EQ(rng->buf[0], twin->buf[0]);
    }
    // All of a small population: a permutation, candidates repeating often.
    rng_ptr rng = seeded(5);
    std::vector<long long> all(50);
    ASSERT_TRUE(tessary_sample_long(all.data(), 50, 50, rng.get()));
    std::sort(all.begin(), all.end());
    for (long long i = 0; i < 50; i++) ASSERT_EQ(all[i], i);
    // None of them draws nothing, not even an alignment.
    const cursor_at before = where(rng.get());
    ASSERT_TRUE(tessary_sample_long(all.data(), 50, 0, rng.get()));
    EXPECT_EQ(where(rng.get()), before);
}

TEST(SampleLong, EveryOrderedPairIsEquallyLikely) {
    rng_ptr rng = seeded(2718);
    const int n = 5, reps = 60000;
    std::vector<double> count(n * n);
    long long out[2];
    for (int r = 0; r < reps; r++) {
        ASSERT_TRUE(tessary_sample_long(out, n, 2, rng.get()));
        ASSERT_NE(out[0], out[1]);
        count[out[0] * n + out[1]]++;
    }
    std::vector<double> pairs;
    for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++)
            if (a != b) pairs.push_back(count[a * n + b]);
    EXPECT_LT(chi_square(pairs, double(reps) / (n * (n - 1))), 50.0);  // 19 degrees of freedom
}

// Bounds per value: every value is the draw of a one-value tessary_int call,
// so a run of equal bounds is one call's values and a request split anywhere
// is one request's values; the cursor ends where the calls leave it. The
// periods mix blocks of eight values drawn side by side (all narrow widths,
// all wide ones, with and without rejections) with values drawn one by one.
TEST(IntEach, EqualsOneValueCallsAndWholeRuns) {
    struct pairs {
        std::vector<int32_t> lo, hi;
    };
    auto table = [](size_t len, uint32_t seed, uint32_t max_width) {
        pairs p;
        for (size_t i = 0; i < len; i++) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t w = 1 + (seed >> 8) % max_width;
            p.lo.push_back(static_cast<int32_t>(seed % 2001) - 1000);
            p.hi.push_back(p.lo.back() + static_cast<int32_t>(w - 1));
        }
        return p;
    };
    std::vector<pairs> cases = {
        {{1, 5, -3}, {6, 1000, 4}},                    // 16-bit units, widths 6, 996, 8; period below a block
        {{0, 0}, {999, 1000}},                         // both sides of the unit switch
        table(64, 1, 1000),                            // narrow blocks
        table(64, 2, 2000000),                         // wide blocks
        table(61, 3, 1500),                            // narrow and wide mixed, an odd period
        {{INT32_MIN, 0}, {INT32_MAX, (1 << 30) + 1}},  // the full range, and a width with many rejections
        {{7}, {7}},                                    // width 1
    };
    // Wide widths with many rejections inside blocks, and a full-range pair
    // and a width-1 pair in the middle of them.
    pairs reject = table(40, 4, 2000000);
    for (size_t i = 0; i < reject.lo.size(); i += 3) reject.hi[i] = reject.lo[i] + (1 << 30);
    reject.lo[17] = INT32_MIN, reject.hi[17] = INT32_MAX;
    reject.hi[25] = reject.lo[25];
    cases.push_back(reject);
    for (const pairs &c : cases) {
        std::vector<int32_t> m(c.lo);
        std::vector<uint32_t> w;
        for (size_t i = 0; i < c.lo.size(); i++)
            w.push_back(static_cast<uint32_t>(c.hi[i]) - static_cast<uint32_t>(c.lo[i]) + 1u);
        const size_t n = 3000;  // several refills of the buffer
        rng_ptr a(tessary_create("x256++simd")), b(tessary_create("x256++simd"));
        ASSERT_TRUE(tessary_seed(11, nullptr, 0, a.get()) && tessary_seed(11, nullptr, 0, b.get()));
        std::vector<int32_t> got(n), want(n);
        int_each(got.data(), 301, m.data(), w.data(), m.size(), 0, a.get());
        int_each(got.data() + 301, n - 301, m.data(), w.data(), m.size(), 301, a.get());
        for (size_t i = 0; i < n; i++) {
            const size_t k = i % m.size();
            ASSERT_TRUE(tessary_int(&want[i], 1, c.lo[k], c.hi[k], b.get()));
        }
        EXPECT_EQ(got, want);
        uint64_t wa[4], wb[4];
        ASSERT_TRUE(tessary_uint64(wa, 4, 0, a.get()) && tessary_uint64(wb, 4, 0, b.get()));
        EXPECT_EQ(0, std::memcmp(wa, wb, sizeof wa));
    }
    // Equal bounds: one tessary_int call, for a narrow and a wide width.
    for (int32_t hi : {99, 123456789}) {
        rng_ptr a(tessary_create("pcg64")), b(tessary_create("pcg64"));
        ASSERT_TRUE(tessary_seed(3, nullptr, 0, a.get()) && tessary_seed(3, nullptr, 0, b.get()));
        std::vector<int32_t> got(5000), want(5000);
        const int32_t lo = 0;
        const std::vector<int32_t> m(16, lo);
        const std::vector<uint32_t> w(16, static_cast<uint32_t>(hi - lo) + 1u);
        int_each(got.data(), got.size(), m.data(), w.data(), m.size(), 0, a.get());
        ASSERT_TRUE(tessary_int(want.data(), want.size(), lo, hi, b.get()));
        EXPECT_EQ(got, want);
    }
}
