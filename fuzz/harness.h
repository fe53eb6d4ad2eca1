// Fuzz harnesses: each turns arbitrary bytes into calls of the exported
// functions and checks the generator's invariants after every call. They are
// shared by the libFuzzer targets in this directory and by the regression test
// that replays committed inputs (tests/test_fuzz_regressions.cpp). A harness
// returns an empty string when every check held, else what went wrong.
//
// Invariants checked after each call:
//   - 0 <= pos <= 144, 0 <= byte_offset <= 7, and the read cursor
//     8 * pos + byte_offset never passes the end of the buffer;
//   - a valid generator keeps its engine and its engine's refill function;
//     an invalid one has no refill function (only a deserialize may make it
//     valid);
//   - success clears the message; failure sets a non-empty message and leaves
//     state, engine, buffer, position, byte offset and flags as they were;
//   - tessary_last_error returns the stored message;
//   - integer results lie in their range, permutations and samples are
//     distinct, uniforms lie in [0, 1), beta values in [2^-1022, 1 - 2^-52].
// Counts are capped so that one input runs in milliseconds; outputs are
// allocated with their exact size, so the address sanitizer sees any write
// past the end.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/internal.h"
#include "tessary.h"

using namespace tessary_impl;

namespace fuzz {

// Bytes of the input, read front to back; zeros once they run out.
struct reader {
    const uint8_t *p;
    size_t n;
    size_t at = 0;
    bool empty() const { return at >= n; }
    uint8_t u8() { return at < n ? p[at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    uint64_t u64() { return static_cast<uint64_t>(u32()) | (static_cast<uint64_t>(u32()) << 32); }
    bool bit() { return (u8() & 1) != 0; }

    // Counts: mostly small, crossing buffer refills (144 words), sometimes 0.
    size_t count(size_t cap = 700) {
        const uint8_t c = u8();
        if (c < 16) return 0;
        if (c < 32) return c - 15;
        return u16() % (cap + 1);
    }
    // Doubles: the values that matter for parameter checks, or raw bits.
    double real() {
        static const double special[] = {
            0.0, -0.0, 1.0, -1.0, 0.5, 2.0, 3.0, 1e-300, 1e300, 1e-10,
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::min(),
            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
            0.9999999999999999, 1e-320, 100.0, -7.5};
        const uint8_t c = u8();
        if (c < 192) return special[c % (sizeof special / sizeof special[0])];
        double d;
        const uint64_t bits = u64();
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    int32_t i32() {
        static const int32_t special[] = {0, 1, -1, 2, 999, 1000, 1001, 65535, 65536,
                                          std::numeric_limits<int32_t>::max(),
                                          std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max() - 1, -1000};
        const uint8_t c = u8();
        if (c < 160) return special[c % (sizeof special / sizeof special[0])];
        return static_cast<int32_t>(u32());
    }
    int64_t i64() {
        static const int64_t special[] = {0, 1, -1, 9999, 10000, 10001, 1LL << 32,
                                          std::numeric_limits<int64_t>::max(),
                                          std::numeric_limits<int64_t>::min(),
                                          std::numeric_limits<int64_t>::max() - 1};
        const uint8_t c = u8();
        if (c < 160) return special[c % (sizeof special / sizeof special[0])];
        return static_cast<int64_t>(u64());
    }
};

// The first error found; later ones are dropped.
struct verdict {
    std::string error;
    bool ok() const { return error.empty(); }
    void fail(const std::string &what) {
        if (error.empty()) error = what;
    }
};

// Everything of a generator that a failed call must leave as it was.
struct snapshot {
    uint64_t state[TESSARY_STATE_WORDS];
    int32_t engine_id, pos, byte_offset;
    tessary_refill_fn refill;
    bool full_mantissa, bitexact;
    uint64_t buf[TESSARY_BUFFER_WORDS];
    explicit snapshot(const tessary_rng *g) {
        std::memcpy(state, g->state, sizeof state);
        engine_id = g->engine_id;
        pos = g->pos;
        byte_offset = g->byte_offset;
        refill = g->refill;
        full_mantissa = g->full_mantissa;
        bitexact = g->bitexact;
        std::memcpy(buf, g->buf, sizeof buf);
    }
    bool same(const tessary_rng *g) const {
        return std::memcmp(state, g->state, sizeof state) == 0 && engine_id == g->engine_id &&
               pos == g->pos && byte_offset == g->byte_offset && refill == g->refill &&
               full_mantissa == g->full_mantissa && bitexact == g->bitexact &&
               std::memcmp(buf, g->buf, sizeof buf) == 0;
    }
};

inline void check_generator(const tessary_rng *g, verdict &v, const char *after) {
    const std::string where = std::string(" after ") + after;
    if (g->pos < 0 || g->pos > buffer_words) v.fail("buffer position out of range" + where);
    if (g->byte_offset < 0 || g->byte_offset > 7) v.fail("byte offset out of range" + where);
    if (8 * static_cast<long>(g->pos) + g->byte_offset > 8 * buffer_words)
        v.fail("read cursor past the buffer" + where);
    if (g->engine_id == 0) {
        if (g->refill) v.fail("invalid generator with a refill function" + where);
    } else {
        const engine_row *row = engine_by_id(g->engine_id);
        if (!row) v.fail("engine code not in the table" + where);
        else if (g->refill != row->refill) v.fail("refill function not the engine's" + where);
    }
    if (tessary_last_error(g) != g->msg) v.fail("tessary_last_error differs from the message" + where);
}

// The result of one call: the message agrees with the result, and a failure
// changed nothing but the message.
inline void check_call(bool ok, const snapshot &before, const tessary_rng *g, verdict &v,
                       const char *what) {
    if (ok && g->msg) v.fail(std::string(what) + " succeeded with a message: " + g->msg);
    if (!ok) {
        if (!g->msg || !*g->msg) v.fail(std::string(what) + " failed without a message");
        if (!before.same(g)) v.fail(std::string(what) + " failed but changed the generator");
    }
    if (g->engine_id != before.engine_id) v.fail(std::string(what) + " changed the engine");
    check_generator(g, v, what);
}

// Output array of exactly n elements, or none.
template <class T>
struct out_array {
    std::vector<T> v;
    T *ptr = nullptr;
    out_array(size_t n, bool null) {
        if (!null) {
            v.reserve(n ? n : 1);  // a real pointer even for n = 0
            v.resize(n);
            ptr = v.data();
        }
    }
};

template <class T>
inline void check_bounded(const std::vector<T> &x, T bound, verdict &v, const char *what) {
    if (bound == 0) return;
    for (T a : x)
        if (a >= bound) {
            v.fail(std::string(what) + " value at or above its bound");
            return;
        }
}

inline const char *engine_name(int i) { return i < engine_count ? engine_table[i].name : "no-such-engine"; }

// ---- One sampler call with arguments from the input ----------------------

constexpr int sampler_ops = 25;

// Calls sampler op (0..sampler_ops-1) on g and checks the call.
inline void call_sampler(int op, tessary_rng *g, reader &r, verdict &v) {
    const snapshot before(g);
    const bool null = (r.u8() & 15) == 0;
    // A refused null output must be refused before the count is used.
    const size_t n = null ? (r.bit() ? SIZE_MAX : r.count()) : r.count();
    bool ok = false;
    const char *what = "?";
    switch (op) {
    case 0: {
        what = "tessary_raw";
        out_array<unsigned char> o(n, null);
        ok = tessary_raw(o.ptr, n, g);
        break;
    }
    case 1: {
        what = "tessary_uint8";
        out_array<uint8_t> o(n, null);
        const uint8_t b = r.u8();
        ok = tessary_uint8(o.ptr, n, b, g);
        if (ok) check_bounded<uint8_t>(o.v, b, v, what);
        break;
    }
    case 2: {
        what = "tessary_uint16";
        out_array<uint16_t> o(n, null);
        const uint16_t b = r.bit() ? r.u16() : static_cast<uint16_t>(r.u8());
        ok = tessary_uint16(o.ptr, n, b, g);
        if (ok) check_bounded<uint16_t>(o.v, b, v, what);
        break;
    }
    case 3: {
        what = "tessary_uint32";
        out_array<uint32_t> o(n, null);
        const uint32_t b = r.bit() ? r.u32() : static_cast<uint32_t>(r.u16());
        ok = tessary_uint32(o.ptr, n, b, g);
        if (ok) check_bounded<uint32_t>(o.v, b, v, what);
        break;
    }
    case 4: {
        what = "tessary_uint64";
        out_array<uint64_t> o(n, null);
        const uint64_t b = r.bit() ? r.u64() : static_cast<uint64_t>(r.u16());
        ok = tessary_uint64(o.ptr, n, b, g);
        if (ok) check_bounded<uint64_t>(o.v, b, v, what);
        break;
    }
    case 5: {
        what = "tessary_int";
        out_array<int32_t> o(n, null);
        const int32_t lo = r.i32(), hi = r.i32();
        ok = tessary_int(o.ptr, n, lo, hi, g);
        if (ok && lo > hi) v.fail("tessary_int accepted m > n");
        if (ok)
            for (int32_t a : o.v)
                if (a < lo || a > hi) { v.fail("tessary_int value outside m..n"); break; }
        break;
    }
    case 6: {
        what = "tessary_long_long";
        out_array<long long> o(n, null);
        const long long lo = r.i64(), hi = r.i64();
        ok = tessary_long_long(o.ptr, n, lo, hi, g);
        if (ok && lo > hi) v.fail("tessary_long_long accepted m > n");
        if (ok)
            for (long long a : o.v)
                if (a < lo || a > hi) { v.fail("tessary_long_long value outside m..n"); break; }
        break;
    }
    case 7: {
        what = "tessary_perm";
        int32_t len = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        const int32_t refused = std::numeric_limits<int32_t>::max();
        if (len > 3007 && len != refused) len = 3000 + len % 8;
        // Lengths the call must refuse or ignore get a one-element array.
        out_array<int32_t> o(len > 0 && len != refused ? static_cast<size_t>(len) : 1, null);
        int32_t *out = o.ptr;
        ok = tessary_perm(out, len, g);
        if (ok && len == std::numeric_limits<int32_t>::max()) v.fail("tessary_perm accepted 2^31 - 1");
        if (ok && len > 0 && out) {
            std::vector<char> seen(static_cast<size_t>(len), 0);
            for (int32_t i = 0; i < len; i++) {
                const int32_t a = out[i];
                if (a < 0 || a >= len || seen[static_cast<size_t>(a)]++) {
                    v.fail("tessary_perm is not a permutation");
                    break;
                }
            }
        }
        break;
    }
    case 8: {
        what = "tessary_sample";
        int32_t pop = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        int32_t k = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        // The reservoir method walks the whole population: keep it small.
        if (k >= 0 && k <= pop && k >= pop / 2 && pop > 5000) k = k % 64;
        if (k > 3000 && k <= pop) k = k % 3000;
        const bool fits = k >= 0 && k <= pop;
        out_array<int32_t> o(fits ? static_cast<size_t>(k) : 1, null);
        ok = tessary_sample(o.ptr, pop, k, g);
        if (ok && !fits) v.fail("tessary_sample accepted k outside 0..n");
        if (ok && fits) {
            std::set<int32_t> seen;
            for (int32_t i = 0; i < k; i++) {
                const int32_t a = o.v[static_cast<size_t>(i)];
                if (a < 0 || a >= pop || !seen.insert(a).second) {
                    v.fail("tessary_sample values not distinct in 0..n-1");
                    break;
                }
            }
        }
        break;
    }
    default: {
        out_array<double> o(n, null);
        double *x = o.ptr;
        const double a = r.real(), b = r.real(), c = r.real();
        switch (op) {
        case 9:
            what = "tessary_u01";
            ok = tessary_u01(x, n, g);
            if (ok)
                for (double u : o.v)
                    if (!(u >= 0.0 && u < 1.0)) { v.fail("tessary_u01 value outside [0,1)"); break; }
            break;
        case 10: what = "tessary_unif"; ok = tessary_unif(x, n, a, b, g); break;
        case 11: what = "tessary_norm"; ok = tessary_norm(x, n, g); break;
        case 12: what = "tessary_normal"; ok = tessary_normal(x, n, a, b, g); break;
        case 13: what = "tessary_exp"; ok = tessary_exp(x, n, a, g); break;
        case 14: what = "tessary_lognormal"; ok = tessary_lognormal(x, n, a, b, g); break;
        case 15: what = "tessary_gumbel"; ok = tessary_gumbel(x, n, a, b, g); break;
        case 16: what = "tessary_pareto"; ok = tessary_pareto(x, n, a, b, g); break;
        case 17: what = "tessary_weibull"; ok = tessary_weibull(x, n, a, b, g); break;
        case 18: what = "tessary_skew_normal"; ok = tessary_skew_normal(x, n, a, b, c, g); break;
        case 19: what = "tessary_gamma"; ok = tessary_gamma(x, n, a, b, g); break;
        case 20: what = "tessary_chi2"; ok = tessary_chi2(x, n, a, g); break;
        case 21:
            what = "tessary_beta";
            ok = tessary_beta(x, n, a, b, g);
            if (ok)
                for (double y : o.v)
                    if (!std::isnan(y) && !(y >= 0x1p-1022 && y <= 1.0 - 0x1p-52)) {
                        v.fail("tessary_beta value outside [2^-1022, 1 - 2^-52]");
                        break;
                    }
            break;
        case 22: what = "tessary_t"; ok = tessary_t(x, n, a, g); break;
        case 23: what = "tessary_f"; ok = tessary_f(x, n, a, b, g); break;
        default: {
            what = "tessary_mvn";
            static const char *const transp[] = {"N", "T", "n", "X", nullptr, "Tail"};
            const char *t = transp[r.u8() % 6];
            const int d = r.bit() ? static_cast<int>(r.u8() % 6) : (r.bit() ? -1 : 0);
            const int dd = d > 0 ? d : 1;
            const size_t draws = n % 41;
            const int ld_choice = r.u8() % 6;
            const long base = t && *t == 'T' ? dd : static_cast<long>(draws);
            const int ldX = ld_choice == 0 ? static_cast<int>(base) + 1
                            : ld_choice == 1 ? static_cast<int>(base) - 1
                            : ld_choice == 2 ? 0
                            : ld_choice == 3 ? -1
                                             : static_cast<int>(base);
            const size_t cols = t && *t == 'T' ? draws : static_cast<size_t>(dd);
            out_array<double> X(ldX > 0 ? static_cast<size_t>(ldX) * cols : 1, null);
            std::vector<double> sigma(static_cast<size_t>(dd) * dd), mu(static_cast<size_t>(dd)),
                L(static_cast<size_t>(dd) * dd);
            const int shape = r.u8() % 4;  // 0 identity-like, 1 singular, 2 raw, 3 zero
            for (int j = 0; j < dd; j++)
                for (int i = 0; i < dd; i++)
                    sigma[static_cast<size_t>(i + j * dd)] =
                        shape == 0 ? (i == j ? 1.0 + i : 0.3)
                        : shape == 1 ? 1.0
                        : shape == 2 ? r.real()
                                     : 0.0;
            for (double &m : mu) m = r.real();
            for (double &l : L) l = r.real();
            const uint8_t which = r.u8();
            const double *S = (which & 1) ? sigma.data() : nullptr;
            const double *M = (which & 2) ? mu.data() : nullptr;
            double *Lp = (which & 4) ? L.data() : nullptr;
            ok = tessary_mvn(t, M, S, d, draws, X.ptr, ldX, Lp, g);
            break;
        }
        }
        break;
    }
    }
    check_call(ok, before, g, v, what);
}

// ---- State operations with arguments from the input ----------------------

constexpr int state_ops = 9;

// Seeding, state, parameters, jumps, modes; op 0..state_ops-1.
inline void call_state_op(int op, tessary_rng *g, reader &r, verdict &v) {
    const snapshot before(g);
    bool ok = false;
    const char *what = "?";
    const bool null = (r.u8() & 7) == 0;
    switch (op) {
    case 0: {
        what = "tessary_seed";
        int len = static_cast<int>(r.u8() % 20) - 2;
        std::vector<uint32_t> key(len > 0 ? static_cast<size_t>(len) : 0);
        for (uint32_t &w : key) w = r.u32();
        ok = tessary_seed(static_cast<int32_t>(r.u32()), null ? nullptr : key.data(), len, g);
        break;
    }
    case 1: {
        what = "tessary_set_state";
        int words = static_cast<int>(r.u8() % 36) - 1;
        std::vector<uint64_t> w(words > 0 ? static_cast<size_t>(words) : 0);
        const uint8_t fill = r.u8();
        for (uint64_t &x : w) x = fill < 64 ? 0 : fill < 96 ? 1 : r.u64();
        ok = tessary_set_state(null ? nullptr : w.data(), words, g);
        break;
    }
    case 2: {
        uint64_t w[3] = {r.u64(), r.u64(), r.u64()};
        if (r.u8() < 64) w[0] &= ~1ULL;
        switch (r.u8() % 6) {
        case 0: what = "tessary_pcg64_set_inc"; ok = tessary_pcg64_set_inc(null ? nullptr : w, g); break;
        case 1: what = "tessary_cwg128_set_weyl"; ok = tessary_cwg128_set_weyl(null ? nullptr : w, g); break;
        case 2: {
            what = "tessary_chacha_set_nonce";
            const uint32_t nonce[3] = {static_cast<uint32_t>(w[0]), static_cast<uint32_t>(w[1]),
                                       static_cast<uint32_t>(w[2])};
            ok = tessary_chacha_set_nonce(null ? nullptr : nonce, g);
            break;
        }
        case 3: what = "tessary_philox_set_key"; ok = tessary_philox_set_key(null ? nullptr : w, g); break;
        case 4: what = "tessary_squares_set_key"; ok = tessary_squares_set_key(null ? 0 : w[1], g); break;
        default: what = "tessary_sfc64_set_abc"; ok = tessary_sfc64_set_abc(null ? nullptr : w, g); break;
        }
        break;
    }
    case 3: {
        what = "tessary_jump";
        static const int ps[] = {0, 1, 32, 48, 64, 96, 127, 128, 192, -1, 256, 2147483647};
        const uint8_t c = r.u8();
        const int p = c < 200 ? ps[c % 12] : static_cast<int>(r.u32());
        ok = tessary_jump(p, g);
        break;
    }
    case 4: {
        what = "tessary_advance";
        const uint64_t delta[2] = {r.u64(), r.u8() < 128 ? 0 : r.u64()};
        if (r.bit()) {
            what = "tessary_advance_words";
            ok = tessary_advance_words(null ? nullptr : delta, g);
        } else {
            ok = tessary_advance(null ? nullptr : delta, g);
        }
        break;
    }
    case 5: {
        const bool enable = r.bit();
        if (r.bit()) {
            what = "tessary_full_mantissa";
            ok = tessary_full_mantissa(g, enable);
            if (ok && g->full_mantissa != enable) v.fail("full_mantissa not stored");
        } else {
            what = "tessary_bitexact";
            ok = tessary_bitexact(g, enable);
            if (ok && g->bitexact != enable) v.fail("bitexact not stored");
        }
        // The mode switches keep the buffer.
        if (ok && (g->pos != before.pos || g->byte_offset != before.byte_offset ||
                   std::memcmp(g->buf, before.buf, sizeof before.buf) != 0))
            v.fail(std::string(what) + " touched the buffer");
        break;
    }
    case 6: {
        // pcg_jump and pcg_advance are unchecked arithmetic for valid pcg64
        // generators; p is kept small (the loop runs p times).
        if (g->engine_id != eng_pcg64) return;
        what = "pcg_jump/pcg_advance";
        if (r.bit()) pcg_jump(static_cast<int>(r.u8()) - 8, g);
        else {
            const uint64_t delta[2] = {r.u64(), r.u64()};
            pcg_advance(delta, g);
        }
        check_generator(g, v, what);
        return;
    }
    case 7: {
        what = "tessary_serialize";
        static const int sizes[] = {0, 1, 1431, 1432, 1433, 2000, -5};
        int len = sizes[r.u8() % 7];
        std::vector<unsigned char> buf(len > 0 ? static_cast<size_t>(len) : 1);
        const uint8_t how = r.u8() % 4;
        if (how == 0) ok = tessary_serialize(nullptr, &len, g);
        else if (how == 1) ok = tessary_serialize(buf.data(), nullptr, g);
        else ok = tessary_serialize(buf.data(), &len, g);
        if (how == 0 && ok && len != TESSARY_IMAGE_BYTES) v.fail("size query not 1432");
        if (ok && !before.same(g)) v.fail("tessary_serialize changed the generator");
        break;
    }
    default: {
        // An own image with a few bytes changed, at a chosen length.
        what = "tessary_deserialize";
        std::vector<unsigned char> img(TESSARY_IMAGE_BYTES + 8, 0);
        int len = TESSARY_IMAGE_BYTES;
        tessary_serialize(img.data(), &len, g);
        const int changes = r.u8() % 4;
        for (int i = 0; i < changes; i++) img[r.u16() % img.size()] ^= static_cast<unsigned char>(r.u8() | 1);
        static const int lens[] = {1432, 1431, 1440, 0, -1, 8};
        len = lens[r.u8() % 6];
        const snapshot fresh(g);
        ok = tessary_deserialize(null ? nullptr : img.data(), len, g);
        if (!ok && !fresh.same(g)) v.fail("tessary_deserialize failed but changed the generator");
        if (ok && before.engine_id != 0 && g->engine_id != before.engine_id)
            v.fail("tessary_deserialize changed the engine of a valid generator");
        if (ok) {
            if (g->msg) v.fail("tessary_deserialize succeeded with a message");
            check_generator(g, v, what);
        } else if (!g->msg) {
            v.fail("tessary_deserialize failed without a message");
        }
        return;  // the engine may legitimately change: checked above
    }
    }
    check_call(ok, before, g, v, what);
}

// ---- The three harnesses ---------------------------------------------------

// (a) An arbitrary image, loaded into an invalid generator, then a draw from
// every sampler on a copy of it.
inline std::string run_image(const uint8_t *data, size_t size) {
    verdict v;
    tessary_rng *g = tessary_create("no-such-engine");
    if (!g) return "allocation failed";
    const snapshot before(g);
    const int len = size > 4000 ? 4000 : static_cast<int>(size);
    const bool ok = tessary_deserialize(size ? data : nullptr, len, g);
    // A generator of the image's engine must judge the image the same way.
    const engine_row *row = size >= 8 ? engine_by_id(static_cast<int32_t>(
                                            data[4] | data[5] << 8 | data[6] << 16 | static_cast<uint32_t>(data[7]) << 24))
                                      : nullptr;
    tessary_rng *same_engine = row ? tessary_create(row->name) : nullptr;
    if (same_engine) {
        tessary_seed(1, nullptr, 0, same_engine);
        const snapshot mine(same_engine);
        const bool ok2 = tessary_deserialize(data, len, same_engine);
        if (ok2 != ok) v.fail("an image judged differently by a generator of its engine");
        else if (!ok && (!mine.same(same_engine) || same_engine->msg != g->msg))
            v.fail("a refused image changed a generator of its engine, or another message");
        else if (ok && std::memcmp(same_engine->state, g->state, sizeof g->state) != 0)
            v.fail("an image loaded differently into a generator of its engine");
        tessary_free(same_engine);
    }
    if (!ok) {
        if (!before.same(g)) v.fail("refused image changed the generator");
        if (!g->msg) v.fail("refused image without a message");
        check_generator(g, v, "refused image");
        tessary_free(g);
        return v.error;
    }
    if (g->msg) v.fail("loaded image with a message");
    check_generator(g, v, "tessary_deserialize");
    // Saving again gives the same bytes (the reserved field reads back zero).
    unsigned char again[TESSARY_IMAGE_BYTES];
    int n = TESSARY_IMAGE_BYTES;
    if (!tessary_serialize(again, &n, g)) v.fail("serialize after load failed");
    for (int i = 0; i < TESSARY_IMAGE_BYTES; i++) {
        const unsigned char want = (i >= 272 && i < 280) ? 0 : data[i];
        if (again[i] != want) {
            v.fail("image does not round-trip at byte " + std::to_string(i));
            break;
        }
    }
    // Arguments for the samplers come from the bytes after the image.
    reader r{data, size, static_cast<size_t>(TESSARY_IMAGE_BYTES)};
    for (int op = 0; op < sampler_ops && v.ok(); op++) {
        tessary_rng *copy = tessary_duplicate(g);
        if (!copy) break;
        copy->full_mantissa = (op & 1) != 0;
        copy->bitexact = (op & 2) != 0;
        call_sampler(op, copy, r, v);
        tessary_free(copy);
    }
    tessary_free(g);
    return v.error;
}

inline tessary_rng *seeded(int engine, reader &r) {
    tessary_rng *g = tessary_create(engine_name(engine));
    if (g && g->engine_id) tessary_seed(static_cast<int32_t>(r.u16()), nullptr, 0, g);
    return g;
}

// (b) State setting, parameter setters, jumps and advances with arbitrary
// words, run on every engine (and an invalid generator), each followed by
// a draw of words.
inline std::string run_setters(const uint8_t *data, size_t size) {
    verdict v;
    for (int engine = 0; engine <= engine_count && v.ok(); engine++) {
        reader r{data, size};
        tessary_rng *g = seeded(engine, r);
        if (!g) return "allocation failed";
        const int32_t id = g->engine_id;
        for (int step = 0; step < 16 && !r.empty() && v.ok(); step++) {
            const uint8_t op = r.u8();
            static const int ops[] = {1, 1, 2, 2, 3, 4, 5, 6, 0};
            call_state_op(ops[op % 9], g, r, v);
            if (g->engine_id != id) v.fail("the engine changed");
            uint64_t w[20];
            const snapshot before(g);
            const bool ok = tessary_uint64(w, 1 + op % 20, 0, g);
            check_call(ok, before, g, v, "tessary_uint64 after a state operation");
        }
        tessary_free(g);
    }
    return v.error;
}

// (c) A sequence of arbitrary calls on one generator.
inline std::string run_calls(const uint8_t *data, size_t size) {
    verdict v;
    reader r{data, size};
    tessary_rng *g = seeded(r.u8() % (engine_count + 1), r);
    if (!g) return "allocation failed";
    for (int step = 0; step < 64 && !r.empty() && v.ok(); step++) {
        const uint8_t op = r.u8() % (sampler_ops + state_ops + 3);
        const int32_t id = g->engine_id;
        if (op < sampler_ops) {
            call_sampler(op, g, r, v);
        } else if (op < sampler_ops + state_ops) {
            call_state_op(op - sampler_ops, g, r, v);
            if (id != 0 && g->engine_id != id) v.fail("a valid generator changed its engine");
        } else if (op == sampler_ops + state_ops) {
            // Continue with a copy: it must equal the source.
            tessary_rng *copy = tessary_duplicate(g);
            if (!copy) break;
            if (copy->msg) v.fail("copy has a message");
            copy->msg = g->msg;
            if (!snapshot(g).same(copy)) v.fail("copy differs from its source");
            copy->msg = nullptr;
            tessary_free(g);
            g = copy;
        } else if (op == sampler_ops + state_ops + 1) {
            int count = -1, nw = -1, dw = -1;
            const bool sized = tessary_engines(nullptr, nullptr, &count, &nw, &dw);
            if (!sized || count != engine_count || nw <= 0 || dw <= 0) v.fail("tessary_engines size query");
            std::vector<char> names(static_cast<size_t>(count * nw)), desc(static_cast<size_t>(count * dw));
            const uint8_t how = r.u8() % 3;
            const bool ok = tessary_engines(names.data(), how ? desc.data() : nullptr,
                                            how == 2 ? nullptr : &count, &nw, &dw);
            if (ok != (how == 1)) v.fail("tessary_engines result");
        } else {
            // The exported pivoted Cholesky routine, on arbitrary small input.
            static const char *const uplo[] = {"U", "u", "L", "x"};
            const int n = r.u8() % 7, lda = (n ? n : 1) + r.u8() % 3;
            std::vector<double> A(static_cast<size_t>(lda) * (n ? n : 1)), work(2 * static_cast<size_t>(n) + 1);
            for (double &a : A) a = r.real();
            std::vector<int> piv(static_cast<size_t>(n) + 1);
            int rank = -7, info = -7;
            tessary_dpstrf(uplo[r.u8() % 4], n, A.data(), lda, piv.data(), &rank, r.real(), work.data(),
                           &info);
            if (info != 0 && info != 1) v.fail("tessary_dpstrf info not 0 or 1");
            if (n > 0 && (rank < 0 || rank > n)) v.fail("tessary_dpstrf rank out of range");
        }
    }
    tessary_free(g);
    return v.error;
}

// Entry point shared by the fuzz targets: a failed check aborts, so that
// libFuzzer keeps the input.
inline int report(const std::string &error) {
    if (!error.empty()) {
        std::fprintf(stderr, "fuzz invariant violated: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}

}  // namespace fuzz
