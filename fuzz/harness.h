// Fuzz harnesses: each turns arbitrary bytes into calls of the exported
// functions, picking rows of one table (call_table: a row per exported
// function, which makes its arguments from the bytes and checks the call),
// and checks the generator's invariants after every call. They are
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
// past the end. The rows of the samplers with parameters per value
// (tessary_<law>_v) are built where the library has them (TESSARY_HAVE_V,
// set by the build).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <type_traits>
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

// ---- The calls: one row per exported function ------------------------------
//
// A row names the exported function it calls and makes one call of it from
// the input: its arguments (counts, null pointers, edge values), the call,
// the check of the call (check_call) and checks of the values it gave. The
// harnesses below only pick rows. tests/test_fuzz_regressions.cpp checks
// that every function of tests/data/exported_symbols.txt has a row or is in
// not_fuzzed with its reason.

enum class call_kind {
    draw,   // a sampler: run once per row on a copy of an image's generator
    state,  // seeding, state, parameters, jumps, modes, images
    other,  // the rest: copies, listing, creation, version, pivoted Cholesky
};

struct call_row {
    const char *name;
    call_kind kind;
    // One call on g with arguments from r; may replace g by another
    // generator (of the same engine).
    void (*run)(const char *what, tessary_rng *&g, reader &r, verdict &v);
};

struct not_fuzzed_row {
    const char *name;
    const char *reason;
};

inline const not_fuzzed_row not_fuzzed[] = {
    {"tessary_free", "takes only the generator it ends; every harness frees each generator it makes"},
    {"tessary_alias_free", "takes only the table it ends; the alias rows free each table they make"},
    {"tessary_stream_close", "takes only the stream it ends; the stream rows close each stream they open"},
    {"tessary_last_error", "read after every call by check_generator"},
};

// A sampler's output: a null output (with a count up to SIZE_MAX, which
// must be refused before it is used) about once in 16, else a count from
// the input. Read before the call's own arguments.
struct out_size {
    bool null;
    size_t n;
};
inline out_size read_out_size(reader &r) {
    const bool null = (r.u8() & 15) == 0;
    return {null, null ? (r.bit() ? SIZE_MAX : r.count()) : r.count()};
}

template <class T>
struct drawn {
    bool ok;
    std::vector<T> x;
};

// The common sampler row: an output of T, the call (which reads its own
// arguments), its check; the values when it succeeded.
template <class T, class Call>
inline drawn<T> draw_into(const char *what, tessary_rng *g, reader &r, verdict &v, Call call) {
    const snapshot before(g);
    const out_size s = read_out_size(r);
    out_array<T> o(s.n, s.null);
    const bool ok = call(o.ptr, s.n);
    check_call(ok, before, g, v, what);
    return {ok, std::move(o.v)};
}

// A stream of a law named from the input (sometimes none, one not listed,
// a wrong parameter count or null parameters), checked against one call of
// the law on a duplicate: the generator after open, and the values read in
// one part or (parts) in parts of lengths from the input, with refused
// parts among them (a null array, more than is left), which write nothing.
inline void fuzz_stream(const char *what, tessary_rng *g, reader &r, verdict &v, bool parts) {
    static const char *const laws[] = {"norm", "normal", "exp", "lognormal", "pareto", "weibull", "gamma", nullptr};
    static const int counts[] = {0, 2, 1, 2, 2, 2, 2, 0};
    const int which = r.u8() % 8;
    const int n_params = r.u8() < 16 ? r.u8() % 4 : counts[which];
    const double p[3] = {r.real(), r.real(), r.real()};
    const bool null_p = r.u8() < 8;
    const size_t n = r.count(parts ? 5000 : 700);
    const snapshot before(g);
    tessary_rng *twin = tessary_duplicate(g);
    tessary_stream *s = tessary_stream_open(laws[which], null_p ? nullptr : p, n_params, n, g);
    check_call(s != nullptr, before, g, v, what);
    if (!s || !twin) {
        tessary_stream_close(s);
        tessary_free(twin);
        return;
    }
    std::vector<double> want(n + 1), got(n + 1);
    const std::string law = laws[which];
    const bool called = law == "norm"        ? tessary_norm(want.data(), n, twin)
                        : law == "normal"    ? tessary_normal(want.data(), n, p[0], p[1], twin)
                        : law == "exp"       ? tessary_exp(want.data(), n, p[0], twin)
                        : law == "lognormal" ? tessary_lognormal(want.data(), n, p[0], p[1], twin)
                        : law == "pareto"    ? tessary_pareto(want.data(), n, p[0], p[1], twin)
                        : law == "weibull"   ? tessary_weibull(want.data(), n, p[0], p[1], twin)
                                             : false;
    if (!called || !snapshot(twin).same(g)) v.fail(std::string(what) + ": the generator differs from one call's");
    size_t done = 0;
    while (done < n) {
        size_t len = parts ? r.count(2000) : n;
        const uint8_t odd = parts ? r.u8() : 255;
        if (odd < 8 || len > n - done) {
            // Refused: nothing written, nothing handed out.
            const size_t asked = odd < 8 ? (len ? len : 1) : len;
            if (tessary_stream_next(odd < 8 ? nullptr : got.data() + done, asked, s))
                v.fail(std::string(what) + ": tessary_stream_next took a refused part");
            if (r.empty()) len = n - done;
            else continue;
        }
        if (!tessary_stream_next(got.data() + done, len, s)) {
            v.fail(std::string(what) + ": tessary_stream_next refused a part");
            break;
        }
        done += len;
    }
    if (std::memcmp(got.data(), want.data(), n * sizeof(double)) != 0)
        v.fail(std::string(what) + ": values differ from one call's");
    tessary_stream_close(s);
    tessary_free(twin);
}

// Counts of the discrete laws: never negative.
inline void check_counts(const std::vector<int64_t> &x, int64_t most, verdict &v, const char *what) {
    for (int64_t a : x)
        if (a < 0 || a > most) {
            v.fail(std::string(what) + " count outside 0.." + std::to_string(most));
            return;
        }
}

// Weights for the weighted samplers: arbitrary doubles, or small whole
// numbers (0 included) that usually make a valid set.
inline std::vector<double> read_weights(reader &r, size_t k) {
    std::vector<double> w(k ? k : 1);
    const bool raw = r.bit();
    for (double &a : w) a = raw ? r.real() : static_cast<double>(r.u8() % 4);
    return w;
}
inline bool weights_valid(const std::vector<double> &w, int32_t k) {
    if (k < 1) return false;
    bool some = false;
    for (int32_t i = 0; i < k; i++) {
        const double a = w[static_cast<size_t>(i)];
        if (!(a >= 0) || !std::isfinite(a)) return false;
        some = some || a > 0;
    }
    return some;
}

// The head of a row: the function's name, its kind and the row's code.
#define FUZZ_ROW(fn, kind) {#fn, call_kind::kind, [](const char *what, tessary_rng *&g, reader &r, verdict &v)

#if defined(TESSARY_HAVE_V)
// ---- Parameters per value (tessary_<law>_v) ----
// n values, each parameter an array of 1..8 elements of its own (rarely
// none, or a null array), status null or n arbitrary bytes. A value not
// drawn must be marked 1 and hold the missing value; a call with status
// fails only for invalid arguments as a whole.
struct v_array {
    std::vector<double> d;
    std::vector<int32_t> i;
    size_t len;
    bool null;
};
inline v_array read_v_array(reader &r, bool ints) {
    v_array a{};
    const uint8_t c = r.u8();
    a.null = c == 0;
    a.len = c == 1 ? 0 : 1 + c % 8;
    for (size_t k = 0; k < a.len; k++) {
        if (ints) a.i.push_back(r.i32());
        else a.d.push_back(r.real());
    }
    if (a.len == 0) {
        a.d.push_back(0);
        a.i.push_back(0);
    }
    return a;
}
inline const double *dptr(const v_array &a) { return a.null ? nullptr : a.d.data(); }
inline const int32_t *iptr(const v_array &a) { return a.null ? nullptr : a.i.data(); }

template <class T>
inline bool is_missing(T x) {
    if constexpr (std::is_same<T, double>::value) return std::isnan(x);
    else if constexpr (std::is_same<T, int64_t>::value) return x == TESSARY_NA_COUNT;
    else return x == TESSARY_NA_INT32;
}

// Call: bool(T *x, size_t n, const v_array *params, unsigned char *status).
template <class T, class Call>
inline drawn<T> draw_v(const char *what, tessary_rng *g, reader &r, verdict &v, int params, bool ints,
                       Call call) {
    const snapshot before(g);
    const out_size s = read_out_size(r);
    const size_t n = s.n;
    out_array<T> o(n, s.null);
    v_array p[3];
    bool whole = true;  // every array present and not empty
    for (int k = 0; k < params; k++) {
        p[k] = read_v_array(r, ints);
        whole = whole && !p[k].null && p[k].len > 0;
    }
    const bool with_status = !s.null && r.bit();
    std::vector<unsigned char> status(with_status ? (n ? n : 1) : 0);
    for (unsigned char &b : status) b = r.u8() < 32 ? static_cast<unsigned char>(1 + r.u8() % 255) : 0;
    const std::vector<unsigned char> marked = status;
    const bool ok = call(o.ptr, n, p, with_status ? status.data() : nullptr);
    check_call(ok, before, g, v, what);
    if (with_status && whole && g->engine_id != 0 && !ok && g->msg)
        v.fail(std::string(what) + " with status failed for valid arrays: " + g->msg);
    if (ok && with_status)
        for (size_t i = 0; i < n; i++) {
            if (status[i] > 1) { v.fail(std::string(what) + " left a status other than 0 or 1"); break; }
            if (marked[i] && !status[i]) { v.fail(std::string(what) + " drew a value marked on entry"); break; }
            if (status[i] && !is_missing(o.v[i])) {
                v.fail(std::string(what) + " value not drawn without the missing value");
                break;
            }
        }
    return {ok, std::move(o.v)};
}

#define FUZZ_V1(law, T)                                                                              \
    FUZZ_ROW(tessary_##law##_v, draw) {                                                               \
        draw_v<T>(what, g, r, v, 1, false, [&](T *x, size_t n, const v_array *p, unsigned char *st) { \
            return tessary_##law##_v(x, n, dptr(p[0]), p[0].len, st, g);                             \
        });                                                                                          \
    }}
#define FUZZ_V2(law, T)                                                                              \
    FUZZ_ROW(tessary_##law##_v, draw) {                                                               \
        draw_v<T>(what, g, r, v, 2, false, [&](T *x, size_t n, const v_array *p, unsigned char *st) { \
            return tessary_##law##_v(x, n, dptr(p[0]), p[0].len, dptr(p[1]), p[1].len, st, g);      \
        });                                                                                          \
    }}
#define FUZZ_V3(law, T)                                                                              \
    FUZZ_ROW(tessary_##law##_v, draw) {                                                               \
        draw_v<T>(what, g, r, v, 3, false, [&](T *x, size_t n, const v_array *p, unsigned char *st) { \
            return tessary_##law##_v(x, n, dptr(p[0]), p[0].len, dptr(p[1]), p[1].len, dptr(p[2]),   \
                                     p[2].len, st, g);                                               \
        });                                                                                          \
    }}
#endif

inline const std::vector<call_row> &call_table() {
    static const std::vector<call_row> rows = {
    // ---- Samplers ----
    FUZZ_ROW(tessary_raw, draw) {
        draw_into<unsigned char>(what, g, r, v, [&](unsigned char *x, size_t n) { return tessary_raw(x, n, g); });
    }},
    FUZZ_ROW(tessary_uint8, draw) {
        uint8_t b = 0;
        auto d = draw_into<uint8_t>(what, g, r, v, [&](uint8_t *x, size_t n) {
            b = r.u8();
            return tessary_uint8(x, n, b, g);
        });
        if (d.ok) check_bounded<uint8_t>(d.x, b, v, what);
    }},
    FUZZ_ROW(tessary_uint16, draw) {
        uint16_t b = 0;
        auto d = draw_into<uint16_t>(what, g, r, v, [&](uint16_t *x, size_t n) {
            b = r.bit() ? r.u16() : static_cast<uint16_t>(r.u8());
            return tessary_uint16(x, n, b, g);
        });
        if (d.ok) check_bounded<uint16_t>(d.x, b, v, what);
    }},
    FUZZ_ROW(tessary_uint32, draw) {
        uint32_t b = 0;
        auto d = draw_into<uint32_t>(what, g, r, v, [&](uint32_t *x, size_t n) {
            b = r.bit() ? r.u32() : static_cast<uint32_t>(r.u16());
            return tessary_uint32(x, n, b, g);
        });
        if (d.ok) check_bounded<uint32_t>(d.x, b, v, what);
    }},
    FUZZ_ROW(tessary_uint64, draw) {
        uint64_t b = 0;
        auto d = draw_into<uint64_t>(what, g, r, v, [&](uint64_t *x, size_t n) {
            b = r.bit() ? r.u64() : static_cast<uint64_t>(r.u16());
            return tessary_uint64(x, n, b, g);
        });
        if (d.ok) check_bounded<uint64_t>(d.x, b, v, what);
    }},
    FUZZ_ROW(tessary_int, draw) {
        int32_t lo = 0, hi = 0;
        auto d = draw_into<int32_t>(what, g, r, v, [&](int32_t *x, size_t n) {
            lo = r.i32();
            hi = r.i32();
            return tessary_int(x, n, lo, hi, g);
        });
        if (d.ok && lo > hi) v.fail("tessary_int accepted m > n");
        if (d.ok)
            for (int32_t a : d.x)
                if (a < lo || a > hi) { v.fail("tessary_int value outside m..n"); break; }
    }},
    FUZZ_ROW(tessary_long_long, draw) {
        long long lo = 0, hi = 0;
        auto d = draw_into<long long>(what, g, r, v, [&](long long *x, size_t n) {
            lo = r.i64();
            hi = r.i64();
            return tessary_long_long(x, n, lo, hi, g);
        });
        if (d.ok && lo > hi) v.fail("tessary_long_long accepted m > n");
        if (d.ok)
            for (long long a : d.x)
                if (a < lo || a > hi) { v.fail("tessary_long_long value outside m..n"); break; }
    }},
    FUZZ_ROW(tessary_perm, draw) {
        const snapshot before(g);
        const bool null = read_out_size(r).null;
        int32_t len = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        const int32_t refused = std::numeric_limits<int32_t>::max();
        if (len > 3007 && len != refused) len = 3000 + len % 8;
        // Lengths the call must refuse or ignore get a one-element array.
        out_array<int32_t> o(len > 0 && len != refused ? static_cast<size_t>(len) : 1, null);
        int32_t *out = o.ptr;
        const bool ok = tessary_perm(out, len, g);
        if (ok && len == refused) v.fail("tessary_perm accepted 2^31 - 1");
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
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_sample, draw) {
        const snapshot before(g);
        const bool null = read_out_size(r).null;
        int32_t pop = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        int32_t k = r.bit() ? r.i32() : static_cast<int32_t>(r.u16() % 3000);
        // The reservoir method walks the whole population: keep it small.
        if (k >= 0 && k <= pop && k >= pop / 2 && pop > 5000) k = k % 64;
        if (k > 3000 && k <= pop) k = k % 3000;
        const bool fits = k >= 0 && k <= pop;
        out_array<int32_t> o(fits ? static_cast<size_t>(k) : 1, null);
        const bool ok = tessary_sample(o.ptr, pop, k, g);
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
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_sample_long, draw) {
        const snapshot before(g);
        const bool null = read_out_size(r).null;
        long long pop = r.bit() ? r.i64() : static_cast<long long>(r.u16() % 5000);
        long long k = r.bit() ? r.i64() : static_cast<long long>(r.u16() % 3000);
        // Candidates: about n ln(n / (n - k)); keep k small or far below n.
        if (k > 3000 && k <= pop) k = k % 3000;
        if (k > 0 && k <= pop && pop > 100000 && k > pop / 2) k = k % 64;
        const bool fits = k >= 0 && k <= pop;
        out_array<long long> o(fits ? static_cast<size_t>(k) : 1, null);
        const bool ok = tessary_sample_long(o.ptr, pop, k, g);
        if (ok && !fits) v.fail("tessary_sample_long accepted k outside 0..n");
        if (ok && fits) {
            std::set<long long> seen;
            for (long long a : o.v)
                if (a < 0 || a >= pop || !seen.insert(a).second) {
                    v.fail("tessary_sample_long values not distinct in 0..n-1");
                    break;
                }
        }
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_u01, draw) {
        auto d = draw_into<double>(what, g, r, v, [&](double *x, size_t n) {
            r.real(), r.real(), r.real();  // as the other continuous rows read
            return tessary_u01(x, n, g);
        });
        if (d.ok)
            for (double u : d.x)
                if (!(u >= 0.0 && u < 1.0)) { v.fail("tessary_u01 value outside [0,1)"); break; }
    }},
    FUZZ_ROW(tessary_u01_f32, draw) {
        auto d = draw_into<float>(what, g, r, v, [&](float *x, size_t n) { return tessary_u01_f32(x, n, g); });
        if (d.ok)
            for (float u : d.x)
                if (!(u >= 0.0f && u < 1.0f)) { v.fail("tessary_u01_f32 value outside [0,1)"); break; }
    }},
    FUZZ_ROW(tessary_norm_f32, draw) {
        draw_into<float>(what, g, r, v, [&](float *x, size_t n) { return tessary_norm_f32(x, n, g); });
    }},
    FUZZ_ROW(tessary_exp_f32, draw) {
        auto d = draw_into<float>(what, g, r, v, [&](float *x, size_t n) { return tessary_exp_f32(x, n, g); });
        if (d.ok)
            for (float e : d.x)
                if (!(e >= 0.0f)) { v.fail("tessary_exp_f32 value negative or NaN"); break; }
    }},
    FUZZ_ROW(tessary_gamma_f32, draw) {
        draw_into<float>(what, g, r, v, [&](float *x, size_t n) {
            const double shape = r.real(), scale = r.real();
            return tessary_gamma_f32(x, n, shape, scale, g);
        });
    }},
#define FUZZ_REALS(fn, ...)                                                              \
    FUZZ_ROW(fn, draw) {                                                                 \
        draw_into<double>(what, g, r, v, [&](double *x, size_t n) {                      \
            const double a = r.real(), b = r.real(), c = r.real();                      \
            (void)a, (void)b, (void)c;                                                   \
            return fn(x, n, __VA_ARGS__ g);                                              \
        });                                                                              \
    }}
    FUZZ_REALS(tessary_unif, a, b,),
    FUZZ_REALS(tessary_norm, ),
    FUZZ_REALS(tessary_normal, a, b,),
    FUZZ_REALS(tessary_exp, a,),
    FUZZ_REALS(tessary_lognormal, a, b,),
    FUZZ_REALS(tessary_gumbel, a, b,),
    FUZZ_REALS(tessary_pareto, a, b,),
    FUZZ_REALS(tessary_weibull, a, b,),
    FUZZ_REALS(tessary_skew_normal, a, b, c,),
    FUZZ_ROW(tessary_stream_open, draw) { fuzz_stream(what, g, r, v, false); }},
    FUZZ_ROW(tessary_stream_next, draw) { fuzz_stream(what, g, r, v, true); }},
    FUZZ_REALS(tessary_gamma, a, b,),
    FUZZ_REALS(tessary_chi2, a,),
    FUZZ_ROW(tessary_beta, draw) {
        auto d = draw_into<double>(what, g, r, v, [&](double *x, size_t n) {
            const double a = r.real(), b = r.real();
            r.real();
            return tessary_beta(x, n, a, b, g);
        });
        if (d.ok)
            for (double y : d.x)
                if (!std::isnan(y) && !(y >= 0x1p-1022 && y <= 1.0 - 0x1p-52)) {
                    v.fail("tessary_beta value outside [2^-1022, 1 - 2^-52]");
                    break;
                }
    }},
    FUZZ_REALS(tessary_t, a,),
    FUZZ_REALS(tessary_f, a, b,),
    FUZZ_ROW(tessary_mvn, draw) {
        const snapshot before(g);
        const out_size s = read_out_size(r);
        const bool null = s.null;
        r.real(), r.real(), r.real();
        static const char *const transp[] = {"N", "T", "n", "X", nullptr, "Tail"};
        const char *t = transp[r.u8() % 6];
        const int d = r.bit() ? static_cast<int>(r.u8() % 6) : (r.bit() ? -1 : 0);
        const int dd = d > 0 ? d : 1;
        const size_t draws = s.n % 41;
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
                sigma[static_cast<size_t>(i + j * dd)] = shape == 0 ? (i == j ? 1.0 + i : 0.3)
                                                         : shape == 1 ? 1.0
                                                         : shape == 2 ? r.real()
                                                                      : 0.0;
        for (double &m : mu) m = r.real();
        for (double &l : L) l = r.real();
        const uint8_t which = r.u8();
        const double *S = (which & 1) ? sigma.data() : nullptr;
        const double *M = (which & 2) ? mu.data() : nullptr;
        double *Lp = (which & 4) ? L.data() : nullptr;
        const bool ok = tessary_mvn(t, M, S, d, draws, X.ptr, ldX, Lp, g);
        check_call(ok, before, g, v, what);
    }},
    FUZZ_REALS(tessary_cauchy, a, b,),
    FUZZ_REALS(tessary_logistic, a, b,),
    FUZZ_REALS(tessary_laplace, a, b,),
#undef FUZZ_REALS
    // Discrete laws: counts are never negative, nor above a bound the law has.
    FUZZ_ROW(tessary_poisson, draw) {
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) { return tessary_poisson(x, n, r.real(), g); });
        if (d.ok) check_counts(d.x, INT64_MAX, v, what);
    }},
    FUZZ_ROW(tessary_poisson_each, draw) {
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            // As many rates as values (a count the call must refuse first
            // gets a few).
            std::vector<double> lambda(n < 701 ? (n ? n : 1) : 8);
            for (double &l : lambda) l = r.real();
            return tessary_poisson_each(x, n, r.u8() < 8 ? nullptr : lambda.data(), g);
        });
        if (d.ok) check_counts(d.x, INT64_MAX, v, what);
    }},
    FUZZ_ROW(tessary_geometric, draw) {
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) { return tessary_geometric(x, n, r.real(), g); });
        if (d.ok) check_counts(d.x, INT64_MAX, v, what);
    }},
    FUZZ_ROW(tessary_binomial, draw) {
        int64_t size = 0;
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            size = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
            return tessary_binomial(x, n, size, r.real(), g);
        });
        if (d.ok) check_counts(d.x, size, v, what);
    }},
    FUZZ_ROW(tessary_binomial_each, draw) {
        std::vector<int64_t> size;
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            const size_t m = n < 701 ? (n ? n : 1) : 8;
            size.resize(m);
            std::vector<double> p(m);
            for (size_t i = 0; i < m; i++) {
                size[i] = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
                p[i] = r.real();
            }
            const uint8_t nulls = r.u8();
            return tessary_binomial_each(x, n, nulls == 1 ? nullptr : size.data(), nulls == 2 ? nullptr : p.data(), g);
        });
        if (d.ok)
            for (size_t i = 0; i < d.x.size(); i++)
                if (d.x[i] < 0 || d.x[i] > size[i]) { v.fail("tessary_binomial_each count outside 0..size"); break; }
    }},
    FUZZ_ROW(tessary_nbinom, draw) {
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            const double size = r.real();
            return tessary_nbinom(x, n, size, r.real(), g);
        });
        if (d.ok) check_counts(d.x, INT64_MAX, v, what);
    }},
    FUZZ_ROW(tessary_nbinom_mu, draw) {
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            const double size = r.real();
            return tessary_nbinom_mu(x, n, size, r.real(), g);
        });
        if (d.ok) check_counts(d.x, INT64_MAX, v, what);
    }},
    FUZZ_ROW(tessary_hyper, draw) {
        int64_t m = 0, nb = 0, k = 0;
        auto d = draw_into<int64_t>(what, g, r, v, [&](int64_t *x, size_t n) {
            m = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
            nb = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
            k = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
            return tessary_hyper(x, n, m, nb, k, g);
        });
        if (d.ok)
            for (int64_t a : d.x)
                if (a < 0 || a > m || a > k || k - a > nb) { v.fail("tessary_hyper count impossible for its urn"); break; }
    }},
    FUZZ_ROW(tessary_multinomial, draw) {
        const snapshot before(g);
        const out_size s = read_out_size(r);
        const size_t n = s.n % 64;
        const int64_t size = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
        const int32_t k = static_cast<int32_t>(r.u8() % 24) - 2;
        const std::vector<double> p = read_weights(r, k > 0 ? static_cast<size_t>(k) : 0);
        out_array<int64_t> o(n * static_cast<size_t>(k > 0 ? k : 1), s.null);
        const bool ok = tessary_multinomial(o.ptr, n, size, r.u8() < 8 ? nullptr : p.data(), k, g);
        check_call(ok, before, g, v, what);
        if (ok)
            for (size_t i = 0; i < n; i++) {
                int64_t sum = 0;
                for (int32_t j = 0; j < k; j++) sum += o.v[i * static_cast<size_t>(k) + static_cast<size_t>(j)];
                if (sum != size) { v.fail("tessary_multinomial counts do not sum to size"); break; }
            }
    }},
    FUZZ_ROW(tessary_multinomial_v, draw) {
        const snapshot before(g);
        const out_size s = read_out_size(r);
        const size_t n = s.n % 64;
        std::vector<int64_t> sizes(r.u8() % 5);
        for (int64_t &a : sizes) a = r.bit() ? r.i64() : static_cast<int64_t>(r.u16());
        const int32_t k = static_cast<int32_t>(r.u8() % 24) - 2;
        const std::vector<double> p = read_weights(r, k > 0 ? static_cast<size_t>(k) : 0);
        out_array<int64_t> o(n * static_cast<size_t>(k > 0 ? k : 1), s.null);
        const bool ok = tessary_multinomial_v(o.ptr, n, sizes.empty() ? nullptr : sizes.data(), sizes.size(),
                                              r.u8() < 8 ? nullptr : p.data(), k, g);
        check_call(ok, before, g, v, what);
        if (ok)
            for (size_t i = 0; i < n; i++) {
                int64_t sum = 0;
                for (int32_t j = 0; j < k; j++) sum += o.v[i * static_cast<size_t>(k) + static_cast<size_t>(j)];
                if (sum != sizes[i % sizes.size()]) { v.fail("tessary_multinomial_v counts do not sum to size"); break; }
            }
    }},
    FUZZ_ROW(tessary_dirichlet, draw) {
        const snapshot before(g);
        const out_size s = read_out_size(r);
        const size_t n = s.n % 300;
        const int32_t k = static_cast<int32_t>(r.u8() % 24) - 2;
        std::vector<double> alpha(k > 0 ? static_cast<size_t>(k) : 1);
        for (double &a : alpha) a = r.real();
        out_array<double> o(n * static_cast<size_t>(k > 0 ? k : 1), s.null);
        const bool ok = tessary_dirichlet(o.ptr, n, r.u8() < 8 ? nullptr : alpha.data(), k, g);
        check_call(ok, before, g, v, what);
        if (ok)
            for (double a : o.v)
                if (!(a >= 0.0 && a <= 1.0)) { v.fail("tessary_dirichlet component outside [0, 1]"); break; }
    }},
    FUZZ_ROW(tessary_choice, draw) {
        const snapshot before(g);
        const out_size s = read_out_size(r);
        const int32_t k = r.bit() ? static_cast<int32_t>(r.u16() % 300) : static_cast<int32_t>(r.u8() % 8) - 1;
        const std::vector<double> w = read_weights(r, k > 0 ? static_cast<size_t>(k) : 0);
        const bool replace = r.bit();
        const size_t n = s.null ? s.n : (replace ? s.n : s.n % 301);
        out_array<int32_t> o(n, s.null);
        const bool wnull = r.u8() < 8;
        const bool ok = tessary_choice(o.ptr, n, wnull ? nullptr : w.data(), k, replace, g);
        check_call(ok, before, g, v, what);
        if (ok && n > 0 && (wnull || !weights_valid(w, k))) v.fail("tessary_choice accepted invalid weights");
        if (ok) {
            std::set<int32_t> seen;
            for (int32_t a : o.v)
                if (a < 0 || a >= k || !(w[static_cast<size_t>(a)] > 0) || (!replace && !seen.insert(a).second)) {
                    v.fail("tessary_choice value outside the positive weights, or repeated");
                    break;
                }
        }
    }},
    FUZZ_ROW(tessary_alias_draw, draw) {
        // From a table of usable weights, exactly what tessary_choice with
        // replace draws on a copy.
        const int32_t k = 1 + r.u8() % 64;
        std::vector<double> w(static_cast<size_t>(k));
        for (double &a : w) a = r.bit() ? static_cast<double>(r.u8() % 4) : std::fabs(r.real());
        if (!weights_valid(w, k)) w[0] = 1.0;
        if (!weights_valid(w, k)) return;  // an infinite weight
        tessary_alias *table = tessary_alias_create(w.data(), k, nullptr);
        if (!table) { v.fail("tessary_alias_create refused usable weights"); return; }
        tessary_rng *twin = tessary_duplicate(g);
        auto d = draw_into<int32_t>(what, g, r, v, [&](int32_t *x, size_t n) {
            return tessary_alias_draw(x, n, r.u8() < 8 ? nullptr : table, g);
        });
        if (d.ok && twin) {
            std::vector<int32_t> y(d.x.size() + 1);
            if (!tessary_choice(y.data(), d.x.size(), w.data(), k, true, twin) ||
                !std::equal(d.x.begin(), d.x.end(), y.begin()) || !snapshot(twin).same(g))
                v.fail("tessary_alias_draw differs from tessary_choice with replacement");
        }
        tessary_free(twin);
        tessary_alias_free(table);
    }},
#if defined(TESSARY_HAVE_V)
    FUZZ_ROW(tessary_int_v, draw) {
        draw_v<int32_t>(what, g, r, v, 2, true, [&](int32_t *x, size_t n, const v_array *p, unsigned char *st) {
            const bool ok = tessary_int_v(x, n, iptr(p[0]), p[0].len, iptr(p[1]), p[1].len, st, g);
            if (ok && n > 0)
                for (size_t i = 0; i < n; i++) {
                    if (st && st[i]) continue;
                    const int32_t lo = p[0].i[i % p[0].len], hi = p[1].i[i % p[1].len];
                    if (x[i] < lo || x[i] > hi) { v.fail("tessary_int_v value outside [m_i, n_i]"); break; }
                }
            return ok;
        });
    }},
    FUZZ_V2(unif, double),      FUZZ_V2(normal, double),   FUZZ_V1(exp, double),
    FUZZ_V2(lognormal, double), FUZZ_V2(gumbel, double),   FUZZ_V2(pareto, double),
    FUZZ_V2(weibull, double),   FUZZ_V3(skew_normal, double), FUZZ_V2(cauchy, double),
    FUZZ_V2(logistic, double),  FUZZ_V2(laplace, double),  FUZZ_V2(gamma, double),
    FUZZ_V1(chi2, double),      FUZZ_V2(beta, double),     FUZZ_V1(t, double),
    FUZZ_V2(f, double),         FUZZ_V1(poisson, int64_t), FUZZ_V1(geometric, int64_t),
    FUZZ_V2(binomial, int64_t), FUZZ_V2(nbinom, int64_t),  FUZZ_V2(nbinom_mu, int64_t),
    FUZZ_V3(hyper, int64_t),
#endif

    // ---- Seeding, state, parameters, jumps, modes, images ----
    FUZZ_ROW(tessary_seed, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 7) == 0;
        int len = static_cast<int>(r.u8() % 20) - 2;
        std::vector<uint32_t> key(len > 0 ? static_cast<size_t>(len) : 0);
        for (uint32_t &w : key) w = r.u32();
        const bool ok = tessary_seed(static_cast<int32_t>(r.u32()), null ? nullptr : key.data(), len, g);
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_randomize, state) {
        // On a copy: entropy would make the rest of the input's run differ
        // from one replay to the next.
        (void)r;
        tessary_rng *copy = tessary_duplicate(g);
        if (!copy) return;
        const snapshot before(copy);
        const bool ok = tessary_randomize(copy);
        check_call(ok, before, copy, v, what);
        if (ok != (g->engine_id != 0)) v.fail("tessary_randomize: success differs from validity");
        tessary_free(copy);
    }},
    FUZZ_ROW(tessary_set_state, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 7) == 0;
        int words = static_cast<int>(r.u8() % 36) - 1;
        std::vector<uint64_t> w(words > 0 ? static_cast<size_t>(words) : 0);
        const uint8_t fill = r.u8();
        for (uint64_t &x : w) x = fill < 64 ? 0 : fill < 96 ? 1 : r.u64();
        const bool ok = tessary_set_state(null ? nullptr : w.data(), words, g);
        check_call(ok, before, g, v, what);
    }},
#define FUZZ_SETTER(fn, T, count)                                                         \
    FUZZ_ROW(fn, state) {                                                                \
        const snapshot before(g);                                                        \
        const bool null = (r.u8() & 7) == 0;                                             \
        T w[count];                                                                      \
        for (T &x : w) x = static_cast<T>(r.u64());                                      \
        if (r.u8() < 64) w[0] = static_cast<T>(w[0] & ~static_cast<T>(1));               \
        check_call(fn(null ? nullptr : w, g), before, g, v, what);                       \
    }}
    FUZZ_SETTER(tessary_pcg64_set_inc, uint64_t, 2),
    FUZZ_SETTER(tessary_cwg128_set_weyl, uint64_t, 2),
    FUZZ_SETTER(tessary_chacha_set_nonce, uint32_t, 3),
    FUZZ_SETTER(tessary_philox_set_key, uint64_t, 2),
    FUZZ_SETTER(tessary_sfc64_set_abc, uint64_t, 3),
#undef FUZZ_SETTER
    FUZZ_ROW(tessary_squares_set_key, state) {
        const snapshot before(g);
        static const uint64_t keys[] = {0, 1, 2, 1ULL << 57, 1ULL << 63, 3ULL << 57, ~0ULL};
        const uint8_t c = r.u8();
        const uint64_t key = c < 128 ? keys[c % 7] : r.u64();
        check_call(tessary_squares_set_key(key, g), before, g, v, what);
    }},
    FUZZ_ROW(tessary_jump, state) {
        const snapshot before(g);
        static const int ps[] = {0, 1, 32, 48, 64, 96, 127, 128, 192, -1, 256, 2147483647};
        const uint8_t c = r.u8();
        const int p = c < 200 ? ps[c % 12] : static_cast<int>(r.u32());
        check_call(tessary_jump(p, g), before, g, v, what);
    }},
    FUZZ_ROW(tessary_advance, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 7) == 0;
        const uint64_t delta[2] = {r.u64(), r.u8() < 128 ? 0 : r.u64()};
        check_call(tessary_advance(null ? nullptr : delta, g), before, g, v, what);
    }},
    FUZZ_ROW(tessary_advance_words, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 7) == 0;
        const uint64_t k[2] = {r.u64(), r.u8() < 128 ? 0 : r.u64()};
        check_call(tessary_advance_words(null ? nullptr : k, g), before, g, v, what);
    }},
    // pcg_jump and pcg_advance are unchecked arithmetic for valid pcg64
    // generators; p is kept small (the loop runs p times).
    FUZZ_ROW(pcg_jump, state) {
        const int p = static_cast<int>(r.u8()) - 8;
        if (g->engine_id != eng_pcg64) return;
        pcg_jump(p, g);
        check_generator(g, v, what);
    }},
    FUZZ_ROW(pcg_advance, state) {
        const uint64_t delta[2] = {r.u64(), r.u64()};
        if (g->engine_id != eng_pcg64) return;
        pcg_advance(delta, g);
        check_generator(g, v, what);
    }},
    FUZZ_ROW(tessary_full_mantissa, state) {
        const snapshot before(g);
        const bool enable = r.bit();
        const bool ok = tessary_full_mantissa(g, enable);
        if (ok && g->full_mantissa != enable) v.fail("full_mantissa not stored");
        // The mode switches keep the buffer.
        if (ok && (g->pos != before.pos || g->byte_offset != before.byte_offset ||
                   std::memcmp(g->buf, before.buf, sizeof before.buf) != 0))
            v.fail("tessary_full_mantissa touched the buffer");
        check_call(ok, before, g, v, what);
    }},
    // The thread count: any int; an accepted count is stored and the state
    // and buffer are kept. Counts above 1 stay small so that the draws
    // after it remain quick.
    FUZZ_ROW(tessary_threads, state) {
        const snapshot before(g);
        const uint8_t c = r.u8();
        const int k = c < 240 ? static_cast<int>(c % 5) : static_cast<int>(r.u32());
        const bool ok = tessary_threads(g, k);
        if (ok && (k == 0 ? g->threads < 1 : g->threads != k)) v.fail("thread count not stored");  // 0: the cores
        if (ok && (g->pos != before.pos || g->byte_offset != before.byte_offset ||
                   std::memcmp(g->buf, before.buf, sizeof before.buf) != 0 ||
                   std::memcmp(g->state, before.state, sizeof before.state) != 0))
            v.fail("tessary_threads touched the generator");
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_bitexact, state) {
        const snapshot before(g);
        const bool enable = r.bit();
        const bool ok = tessary_bitexact(g, enable);
        if (ok && g->bitexact != enable) v.fail("bitexact not stored");
        if (ok && (g->pos != before.pos || g->byte_offset != before.byte_offset ||
                   std::memcmp(g->buf, before.buf, sizeof before.buf) != 0))
            v.fail("tessary_bitexact touched the buffer");
        check_call(ok, before, g, v, what);
    }},
    // The readers give what the generator holds and change nothing but the
    // message.
    FUZZ_ROW(tessary_get_info, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 15) == 0;
        tessary_info info{};
        const bool ok = tessary_get_info(null ? nullptr : &info, g);
        if (ok && (info.engine_code != g->engine_id || !info.engine ||
                   std::strcmp(info.engine, engine_by_id(g->engine_id)->name) != 0 || info.pos != g->pos ||
                   info.byte_offset != g->byte_offset || info.full_mantissa != g->full_mantissa ||
                   info.bitexact != g->bitexact || info.threads != (g->threads > 1 ? g->threads : 1)))
            v.fail("tessary_get_info differs from the generator");
        if (ok && !before.same(g)) v.fail("tessary_get_info changed the generator");
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_get_state_area, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 15) == 0;
        uint64_t w[TESSARY_STATE_WORDS] = {0};
        const bool ok = tessary_get_state_area(null ? nullptr : w, g);
        if (ok && std::memcmp(w, g->state, sizeof w) != 0) v.fail("tessary_get_state_area differs from the state");
        if (ok && !before.same(g)) v.fail("tessary_get_state_area changed the generator");
        check_call(ok, before, g, v, what);
    }},
    // The generator's own area with a few words changed (zeros, ones or
    // arbitrary), or every word zero: loaded as it is, the buffer emptied.
    FUZZ_ROW(tessary_set_state_area, state) {
        const snapshot before(g);
        const bool null = (r.u8() & 15) == 0;
        uint64_t w[TESSARY_STATE_WORDS];
        std::memcpy(w, g->state, sizeof w);
        const uint8_t how = r.u8();
        if (how < 32) std::memset(w, 0, sizeof w);
        for (int i = 0, changes = how % 4; i < changes; i++) {
            const uint8_t at = r.u8() % TESSARY_STATE_WORDS, fill = r.u8();
            w[at] = fill < 96 ? 0 : fill < 128 ? 1 : r.u64();
        }
        const bool ok = tessary_set_state_area(null ? nullptr : w, g);
        if (ok && (std::memcmp(w, g->state, sizeof w) != 0 || g->pos != TESSARY_BUFFER_WORDS || g->byte_offset != 0))
            v.fail("tessary_set_state_area: state not loaded as given or buffer kept");
        if (ok && (g->full_mantissa != before.full_mantissa || g->bitexact != before.bitexact))
            v.fail("tessary_set_state_area changed a mode");
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_serialize, state) {
        const snapshot before(g);
        static const int sizes[] = {0, 1, 1431, 1432, 1433, 2000, -5};
        int len = sizes[r.u8() % 7];
        std::vector<unsigned char> buf(len > 0 ? static_cast<size_t>(len) : 1);
        const uint8_t how = r.u8() % 4;
        bool ok;
        if (how == 0) ok = tessary_serialize(nullptr, &len, g);
        else if (how == 1) ok = tessary_serialize(buf.data(), nullptr, g);
        else ok = tessary_serialize(buf.data(), &len, g);
        if (how == 0 && ok && len != TESSARY_IMAGE_BYTES) v.fail("size query not 1432");
        if (ok && !before.same(g)) v.fail("tessary_serialize changed the generator");
        check_call(ok, before, g, v, what);
    }},
    FUZZ_ROW(tessary_deserialize, state) {
        // An own image with a few bytes changed, at a chosen length.
        const snapshot before(g);
        const bool null = (r.u8() & 7) == 0;
        std::vector<unsigned char> img(TESSARY_IMAGE_BYTES + 8, 0);
        int len = TESSARY_IMAGE_BYTES;
        tessary_serialize(img.data(), &len, g);
        const int changes = r.u8() % 4;
        for (int i = 0; i < changes; i++) img[r.u16() % img.size()] ^= static_cast<unsigned char>(r.u8() | 1);
        static const int lens[] = {1432, 1431, 1440, 0, -1, 8};
        len = lens[r.u8() % 6];
        const snapshot fresh(g);
        const bool ok = tessary_deserialize(null ? nullptr : img.data(), len, g);
        if (!ok && !fresh.same(g)) v.fail("tessary_deserialize failed but changed the generator");
        if (ok && before.engine_id != 0 && g->engine_id != before.engine_id)
            v.fail("tessary_deserialize changed the engine of a valid generator");
        if (ok) {
            if (g->msg) v.fail("tessary_deserialize succeeded with a message");
            check_generator(g, v, what);
        } else if (!g->msg) {
            v.fail("tessary_deserialize failed without a message");
        }
    }},

    // ---- The rest ----
    FUZZ_ROW(tessary_duplicate, other) {
        // Continue with a copy: it must equal the source.
        (void)r, (void)what;
        tessary_rng *copy = tessary_duplicate(g);
        if (!copy) return;
        if (copy->msg) v.fail("copy has a message");
        copy->msg = g->msg;
        if (!snapshot(g).same(copy)) v.fail("copy differs from its source");
        copy->msg = nullptr;
        tessary_free(g);
        g = copy;
    }},
    FUZZ_ROW(tessary_create, other) {
        // A name from the table in mixed case, arbitrary bytes, or none (the
        // default engine); freed at once, since it is seeded from entropy.
        (void)g;
        std::string name;
        const uint8_t c = r.u8();
        if (c < 128) {
            name = engine_name(r.u8() % engine_count);
            for (char &ch : name)
                if (r.bit() && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            if (c < 16) name += static_cast<char>(1 + r.u8() % 255);
        } else {
            const size_t len = r.u8() % 72;
            for (size_t i = 0; i < len; i++) name += static_cast<char>(1 + r.u8() % 255);
        }
        const bool none = c == 255;
        tessary_rng *made = tessary_create(none ? nullptr : name.c_str());
        if (!made) { v.fail("tessary_create gave no generator"); return; }
        std::string folded = name.substr(0, 63);
        for (char &ch : folded)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        const engine_row *row = none ? &engine_table[0] : nullptr;
        for (int i = 0; i < engine_count && !row; i++)
            if (folded == engine_table[i].name) row = &engine_table[i];
        if (row ? (made->engine_id != row->engine_id || made->msg) : (made->engine_id != 0 || !made->msg))
            v.fail("tessary_create chose another row than the name's");
        check_generator(made, v, what);
        tessary_free(made);
    }},
    FUZZ_ROW(tessary_engines, other) {
        (void)g, (void)what;
        int count = -1, nw = -1, dw = -1;
        const bool sized = tessary_engines(nullptr, nullptr, &count, &nw, &dw);
        if (!sized || count != engine_count || nw <= 0 || dw <= 0) v.fail("tessary_engines size query");
        std::vector<char> names(static_cast<size_t>(count * nw)), desc(static_cast<size_t>(count * dw));
        const uint8_t how = r.u8() % 3;
        const bool ok = tessary_engines(names.data(), how ? desc.data() : nullptr, how == 2 ? nullptr : &count, &nw, &dw);
        if (ok != (how == 1)) v.fail("tessary_engines result");
    }},
    FUZZ_ROW(tessary_version, other) {
        (void)g, (void)r, (void)what;
        const std::string want = std::to_string(TESSARY_VERSION_MAJOR) + "." + std::to_string(TESSARY_VERSION_MINOR) +
                                 "." + std::to_string(TESSARY_VERSION_PATCH);
        if (!tessary_version() || want != tessary_version()) v.fail("tessary_version differs from the header");
    }},
    FUZZ_ROW(tessary_alias_create, other) {
        (void)g;
        const int32_t k = r.bit() ? static_cast<int32_t>(r.u16() % 300) : static_cast<int32_t>(r.u8() % 8) - 1;
        const std::vector<double> w = read_weights(r, k > 0 ? static_cast<size_t>(k) : 0);
        const bool null = r.u8() < 8;
        const char *error = nullptr;
        tessary_alias *table = tessary_alias_create(null ? nullptr : w.data(), k, r.bit() ? &error : nullptr);
        if ((table != nullptr) != (!null && weights_valid(w, k)))
            v.fail(std::string(what) + (table ? " accepted invalid weights" : " refused valid weights"));
        if (table && error) v.fail(std::string(what) + " made a table and an error");
        tessary_alias_free(table);
    }},
    FUZZ_ROW(tessary_dpstrf, other) {
        // The exported pivoted Cholesky routine, on arbitrary small input.
        (void)g, (void)what;
        static const char *const uplo[] = {"U", "u", "L", "x"};
        const int n = r.u8() % 7, lda = (n ? n : 1) + r.u8() % 3;
        std::vector<double> A(static_cast<size_t>(lda) * (n ? n : 1)), work(2 * static_cast<size_t>(n) + 1);
        for (double &a : A) a = r.real();
        std::vector<int> piv(static_cast<size_t>(n) + 1);
        int rank = -7, info = -7;
        tessary_dpstrf(uplo[r.u8() % 4], n, A.data(), lda, piv.data(), &rank, r.real(), work.data(), &info);
        if (info != 0 && info != 1) v.fail("tessary_dpstrf info not 0 or 1");
        if (n > 0 && (rank < 0 || rank > n)) v.fail("tessary_dpstrf rank out of range");
    }},
    };
    return rows;
}
#undef FUZZ_ROW
#if defined(TESSARY_HAVE_V)
#undef FUZZ_V1
#undef FUZZ_V2
#undef FUZZ_V3
#endif

// The rows of one kind, in table order.
inline std::vector<const call_row *> rows_of(call_kind kind) {
    std::vector<const call_row *> out;
    for (const call_row &row : call_table())
        if (row.kind == kind) out.push_back(&row);
    return out;
}

// ---- The three harnesses ---------------------------------------------------

// (a) An arbitrary image, loaded into an invalid generator, then one call of
// every sampler row on a copy of it.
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
    int i = 0;
    for (const call_row *s : rows_of(call_kind::draw)) {
        if (!v.ok()) break;
        tessary_rng *copy = tessary_duplicate(g);
        if (!copy) break;
        copy->full_mantissa = (i & 1) != 0;
        copy->bitexact = (i & 2) != 0;
        i++;
        s->run(s->name, copy, r, v);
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

// (b) The state rows (state setting, parameter setters, jumps, advances,
// modes, seeding, images) with arbitrary words, run on every engine (and an
// invalid generator), each followed by a draw of words.
inline std::string run_setters(const uint8_t *data, size_t size) {
    verdict v;
    const std::vector<const call_row *> ops = rows_of(call_kind::state);
    for (int engine = 0; engine <= engine_count && v.ok(); engine++) {
        reader r{data, size};
        tessary_rng *g = seeded(engine, r);
        if (!g) return "allocation failed";
        const int32_t id = g->engine_id;
        for (int step = 0; step < 16 && !r.empty() && v.ok(); step++) {
            const uint8_t op = r.u8();
            const call_row *s = ops[op % ops.size()];
            s->run(s->name, g, r, v);
            if (g->engine_id != id && id != 0) v.fail(std::string("the engine changed after ") + s->name);
            uint64_t w[20];
            const snapshot before(g);
            const bool ok = tessary_uint64(w, 1 + op % 20, 0, g);
            check_call(ok, before, g, v, "tessary_uint64 after a state operation");
        }
        tessary_free(g);
    }
    return v.error;
}

// (c) A sequence of arbitrary calls of any row on one generator.
inline std::string run_calls(const uint8_t *data, size_t size) {
    verdict v;
    reader r{data, size};
    tessary_rng *g = seeded(r.u8() % (engine_count + 1), r);
    if (!g) return "allocation failed";
    const std::vector<call_row> &rows = call_table();
    for (int step = 0; step < 64 && !r.empty() && v.ok(); step++) {
        const call_row &s = rows[r.u8() % rows.size()];
        const int32_t id = g->engine_id;
        s.run(s.name, g, r, v);
        if (id != 0 && g->engine_id != id) v.fail(std::string("a valid generator changed its engine in ") + s.name);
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
