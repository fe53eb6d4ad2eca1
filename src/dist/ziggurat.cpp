// Standard normal and exponential variates by 256-layer ziggurats.
//
// One word makes one candidate: the low 8 bits pick the layer, the normal
// takes a sign from bit 8 and a 52-bit magnitude from bits 9-60, the
// exponential a 53-bit magnitude from bits 8-60. A magnitude below the
// layer's threshold is accepted at once (about 98 % of words). The rest go to
// the slow paths, which draw further words through the word cursor: an integer
// squeeze against the chord of the layer's wedge decides nearly every point,
// and only points within S units of the curve pay for an exp.
//
// The fills copy the whole block of words first (the cursor's run copy,
// into the output array) and then convert it from the last element down,
// so word i of the block always starts element i and the slow paths' extra
// words are exactly the words after the block, taken for the elements in
// descending index order. The output depends on the word
// stream alone: the slow paths always use the library's own exp and log1p
// and the 53-bit uniform conversion, whatever bitexact and full_mantissa say.
#include <atomic>
#include <cstring>
#include <memory>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/isa.h"
#include "core/parallel.h"
#include "core/wide.h"
#include "dist/dist.h"
#include "dist/ziggurat_tables.h"

namespace tessary_impl {

namespace {

const char msg_norm[] = "invalid arguments to tessary_norm";
const char msg_normal[] = "invalid arguments to tessary_normal";
const char msg_exp[] = "invalid arguments to tessary_exp";

constexpr uint64_t norm_range = 1ULL << 52;  // M of the normal
constexpr uint64_t exp_range = 1ULL << 53;   // M of the exponential

inline double u53(uint64_t w) { return static_cast<double>(w >> 11) * 0x1p-53; }

// High 64 bits of a * b: a uniform integer in [0, a) from a uniform word b.
inline uint64_t mul_high(uint64_t a, uint64_t b) { return mul64_high(a, b); }

// The fills hold each element's word in its 8-byte slot of the output until
// the element's value replaces it: words are read with memcpy, and a value
// is a new double object in the slot.
inline uint64_t word_of(const double *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline void put_value(double *x, size_t i, double v) { ::new (static_cast<void *>(x + i)) double(v); }

// The normal candidate of a word. The sign is applied to the integer, so a
// zero magnitude gives +0.0 with either sign bit.
struct norm_candidate {
    int j;
    int sign;
    uint64_t m;
    uint64_t k;
    double x;
};

inline norm_candidate norm_convert(uint64_t w) {
    norm_candidate c;
    c.j = static_cast<int>(w & 0xFF);
    c.sign = static_cast<int>((w >> 8) & 1);
    c.m = (w >> 9) & (norm_range - 1);
    const zig_layer &l = zig_norm.layer[c.j];
    c.k = l.k;
    const int64_t neg = -static_cast<int64_t>(c.sign);
    c.x = static_cast<double>((static_cast<int64_t>(c.m) ^ neg) - neg) * l.w;
    return c;
}

// Base layer of the normal, beyond r: x exponential of rate r, y standard
// exponential, accepted when 2y > x^2. The first y comes from u_y.
double norm_tail(word_cursor &cur, double u_y, int sign) {
    for (;;) {
        const double u_x = u53(cur.word());
        const double xx = bitexact_log1p(-u_x) * (-zig_rn_inv);
        const double yy = -bitexact_log1p(-u_y);
        if (yy + yy > xx * xx) {
            const double v = xx + zig_rn;
            return sign ? -v : v;
        }
        u_y = u53(cur.word());
    }
}

}  // namespace

namespace {

// The slow path of a normal candidate whose first further word U is already
// read: what norm_slow does after reading it.
double norm_slow_at(word_cursor &cur, uint64_t U, double x, int j, uint64_t m, uint64_t k, int sign) {
    const uint64_t M = norm_range;
    for (;;) {
        if (j == 0) return norm_tail(cur, u53(U), sign);

        // The point's height in the wedge, in the units of the magnitude, and
        // the chord at m.
        const uint64_t h = mul_high(M - k, U);
        const uint64_t e = M - m;
        // 1 = accept, 0 = reject, -1 = too close to call: exact test.
        int verdict;
        if (j <= 51) {  // concave: the curve lies above the chord
            verdict = h < e ? 1 : (h > e + zig_norm.s[j] ? 0 : -1);
        } else if (j == 52) {  // the inflection point: curve on both sides
            verdict = h > e + zig_norm_s52_upper ? 0 : (h + zig_norm.s[52] < e ? 1 : -1);
        } else {  // convex: the curve lies below the chord
            verdict = h > e ? 0 : (h + zig_norm.s[j] < e ? 1 : -1);
        }
        if (verdict < 0) {
            const double u = u53(U);
            const double y = (zig_norm.f[j - 1] - zig_norm.f[j]) * u + zig_norm.f[j];
            const double t = (x * (-x)) * 0.5;
            verdict = bitexact_exp(t) > y ? 1 : 0;
        }
        if (verdict) return x;

        const norm_candidate c = norm_convert(cur.word());
        if (c.m < c.k) return c.x;
        j = c.j;
        sign = c.sign;
        m = c.m;
        k = c.k;
        x = c.x;
        U = cur.word();
    }
}

}  // namespace

double norm_slow(word_cursor &cur, double x, int j, uint64_t m, uint64_t k, int sign) {
    return norm_slow_at(cur, cur.word(), x, j, m, k, sign);
}

namespace {

double exp_slow_at(word_cursor &cur, uint64_t U, double x, int j, uint64_t m) {
    const uint64_t M = exp_range;
    for (;;) {
        const double u = u53(U);
        if (j == 0) return zig_re - bitexact_log1p(-u);  // the tail needs no rejection

        const uint64_t h = mul_high(M - zig_exp.layer[j].k, U);
        const uint64_t e = M - m;
        if (h <= e) {  // on or below the chord, which lies above the curve
            if (h + zig_exp.s[j] < e) return x;
            if (bitexact_exp(-x) > u * (zig_exp.f[j - 1] - zig_exp.f[j]) + zig_exp.f[j]) return x;
        }

        const uint64_t w = cur.word();
        j = static_cast<int>(w & 0xFF);
        m = (w >> 8) & (M - 1);
        x = static_cast<double>(m) * zig_exp.layer[j].w;
        if (m < zig_exp.layer[j].k) return x;
        U = cur.word();
    }
}

}  // namespace

double exp_slow(word_cursor &cur, double x, int j, uint64_t m) { return exp_slow_at(cur, cur.word(), x, j, m); }

double norm_from_word(word_cursor &cur, uint64_t w) {
    const norm_candidate c = norm_convert(w);
    if (c.m < c.k) return c.x;
    return norm_slow(cur, c.x, c.j, c.m, c.k, c.sign);
}

namespace {

inline int low_byte(const double *p) { return reinterpret_cast<const unsigned char *>(p)[0]; }

}  // namespace

// The second passes, per instruction-set level (core/isa.h).
#define TESSARY_KERNELS "dist/ziggurat_kernels.h"
#include "core/isa_each.h"

void fill_norm(double *x, size_t len, tessary_rng *rng) { TESSARY_ISA_PICK(norm_fill)(x, len, rng); }

void fill_exp(double *x, size_t len, tessary_rng *rng) { TESSARY_ISA_PICK(exp_fill)(x, len, rng); }

size_t norm_fast_pass(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed) {
    return TESSARY_ISA_PICK(norm_fast)(x, lo, hi, slow, cap, listed);
}

size_t exp_fast_pass(double *x, size_t lo, size_t hi, size_t *slow, size_t cap, size_t *listed) {
    return TESSARY_ISA_PICK(exp_fast)(x, lo, hi, slow, cap, listed);
}

// The exponential's candidate of a word, its fast test and its slow path.
double exp_from_word(word_cursor &cur, uint64_t w) {
    const int j = static_cast<int>(w & 0xFF);
    const uint64_t m = (w >> 8) & (exp_range - 1);
    const double v = static_cast<double>(m) * zig_exp.layer[j].w;
    if (m < zig_exp.layer[j].k) return v;
    return exp_slow(cur, v, j, m);
}

namespace {

using fast_fn = size_t (*)(double *, size_t, size_t, size_t *, size_t, size_t *);

std::atomic<size_t> slow_cap_test{0};

// The elements a part takes at a time while they are in cache (64 KiB).
constexpr size_t zig_chunk = 8192;

// Room for the slow elements of a part of `range` elements: 1/32 of them
// (about 1.5 % of normals and 2.2 % of exponentials fail the fast test); a
// part with more leaves the rest of its chunk and its later chunks whole to
// the serial pass.
size_t slow_capacity(size_t range) {
    const size_t test = slow_cap_test.load(std::memory_order_relaxed);
    return test ? test - 1 : range / 32 + 64;
}

// A slow element as the serial pass needs it: the first further word U
// decides at once when the height h = mul_high(a, U) in the wedge lies below
// lo (the element's own value x stands) or above hi (a fresh candidate from
// the next words); between them (and always for the base layer, a = 0,
// hi = all ones) the slow path runs from U. The bounds are the integer tests
// of the slow paths, so they decide exactly as those do.
struct slow_record {
    uint64_t a, lo, hi;
    double x;
};

constexpr uint64_t all_ones = ~uint64_t{0};

struct norm_slow_kind {
    static slow_record record(uint64_t w) {
        const norm_candidate c = norm_convert(w);
        if (c.j == 0) return {0, 0, all_ones, c.x};
        const uint64_t e = norm_range - c.m, s = zig_norm.s[c.j];
        const uint64_t below = e > s ? e - s : 0;  // h + s < e
        if (c.j <= 51) return {norm_range - c.k, e, e + s, c.x};
        if (c.j == 52) return {norm_range - c.k, below, e + zig_norm_s52_upper, c.x};
        return {norm_range - c.k, below, e, c.x};
    }
    static double at(word_cursor &cur, uint64_t U, uint64_t w) {
        const norm_candidate c = norm_convert(w);
        return norm_slow_at(cur, U, c.x, c.j, c.m, c.k, c.sign);
    }
    static double fresh(word_cursor &cur) { return norm_from_word(cur, cur.word()); }
    // A fresh candidate's value, true when it stands at once.
    static bool candidate(uint64_t w, double &v) {
        const norm_candidate c = norm_convert(w);
        v = c.x;
        return c.m < c.k;
    }
};

struct exp_slow_kind {
    static slow_record record(uint64_t w) {
        const int j = static_cast<int>(w & 0xFF);
        const uint64_t m = (w >> 8) & (exp_range - 1);
        const double x = static_cast<double>(m) * zig_exp.layer[j].w;
        if (j == 0) return {0, 0, all_ones, x};
        const uint64_t e = exp_range - m, s = zig_exp.s[j];
        return {exp_range - zig_exp.layer[j].k, e > s ? e - s : 0, e, x};
    }
    static double at(word_cursor &cur, uint64_t U, uint64_t w) {
        const int j = static_cast<int>(w & 0xFF);
        const uint64_t m = (w >> 8) & (exp_range - 1);
        return exp_slow_at(cur, U, static_cast<double>(m) * zig_exp.layer[j].w, j, m);
    }
    static double fresh(word_cursor &cur) { return exp_from_word(cur, cur.word()); }
    static bool candidate(uint64_t w, double &v) {
        const int j = static_cast<int>(w & 0xFF);
        const uint64_t m = (w >> 8) & (exp_range - 1);
        v = static_cast<double>(m) * zig_exp.layer[j].w;
        return m < zig_exp.layer[j].k;
    }
};

// The threaded fill of a ziggurat: each part takes its elements a chunk at
// a time (zig_chunk, so that they stay in cache): it copies the chunk's
// words into x, makes the fast pass over them from the highest down, and
// lists the chunk's slow elements (descending) with their words and records.
// A part whose list is full leaves the rest of that chunk and every later
// chunk to the serial pass. The calling thread, once its own part is done,
// takes the slow elements on the copy of the last part, which stands after
// the block: from the highest part down and in each part from the highest
// chunk down, the chunk's listed elements and then the elements its pass
// left, from the highest down, which is the one-thread order of the slow
// paths, word for word. This serial pass reads the lists in order and writes
// the values over the listed words, so that it stays within a few
// sequential streams and mostly decides from the records alone; as soon as
// it is through a part, that part's thread puts the values in x while it
// goes on with the next. False, with nothing drawn, when the request is for
// one thread or memory runs out.
template <class Kind, class Element>
bool ziggurat_threads(double *x, size_t len, tessary_rng *rng, fast_fn fast, Element element) {
    const int parts = parts_for(rng, len);
    if (parts < 2) return false;
    std::unique_ptr<size_t[]> slow[threads_max];
    std::unique_ptr<uint64_t[]> word[threads_max];
    std::unique_ptr<slow_record[]> rec[threads_max];
    // Per chunk of a part: the end of its listed elements in the part's
    // lists, and how many of its lowest elements its pass left.
    std::unique_ptr<size_t[]> chunk_listed[threads_max], chunk_left[threads_max];
    size_t cap[threads_max], listed[threads_max];
    uint64_t before[threads_max + 1];
    const auto chunks_of = [&](int t) { return (before[t + 1] - before[t] + zig_chunk - 1) / zig_chunk; };
    for (int t = 0; t <= parts; t++) before[t] = part_begin(len, parts, t);
    for (int t = 0; t < parts; t++) {
        cap[t] = slow_capacity(before[t + 1] - before[t]);
        slow[t].reset(new (std::nothrow) size_t[cap[t] + 1]);
        word[t].reset(new (std::nothrow) uint64_t[cap[t] + 1]);
        rec[t].reset(new (std::nothrow) slow_record[cap[t] + 1]);
        chunk_listed[t].reset(new (std::nothrow) size_t[chunks_of(t) + 1]);
        chunk_left[t].reset(new (std::nothrow) size_t[chunks_of(t) + 1]);
        if (!slow[t] || !word[t] || !rec[t] || !chunk_listed[t] || !chunk_left[t]) return false;
    }
    tessary_rng *copies[threads_max] = {};
    if (!make_copies(rng, parts, copies)) return false;
    // listed_ready[t]: part t's lists are made; valued[t]: the serial pass
    // is through part t. The threads sleep while they wait, so that they
    // take no time from the serial pass.
    bool listed_ready[threads_max] = {}, valued[threads_max] = {};
    flag_board board;
    const auto wait_for = [&](const bool &flag) { board.wait(flag); };
    const auto set = [&](bool &flag) { board.set(flag); };
    // Part t's words, fast pass and lists.
    const auto list = [&](int t) {
        tessary_rng *g = t == 0 ? rng : copies[t];
        if (t > 0) {
            const uint64_t k[2] = {before[t], 0};
            tessary_advance_words(k, g);
        }
        const size_t lo = before[t], hi = before[t + 1];
        word_cursor cur(g);
        cur.align<uint64_t>();
        size_t *s = slow[t].get();
        uint64_t *w = word[t].get();
        slow_record *r = rec[t].get();
        size_t n = 0;  // listed so far
        bool full = false;
        // Chunk by chunk, in cache: the words, the fast pass, the lists.
        for (size_t c = 0, clo = lo; clo < hi; c++, clo += zig_chunk) {
            const size_t chi = hi - clo < zig_chunk ? hi : clo + zig_chunk;
            cur.copy_words(x + clo, chi - clo);
            size_t got = 0;
            chunk_left[t][c] = full ? chi - clo : fast(x, clo, chi, s + n, cap[t] - n, &got);
            full = full || chunk_left[t][c] > 0;
            for (size_t k = n; k < n + got; k++) {
                w[k] = word_of(x + s[k]);
                r[k] = Kind::record(w[k]);
            }
            n += got;
            chunk_listed[t][c] = n;
        }
        cur.store();
        listed[t] = n;
        set(listed_ready[t]);
    };
    // Part t's listed values into x.
    const auto put = [&](int t) {
        const size_t *s = slow[t].get();
        const uint64_t *w = word[t].get();
        for (size_t k = 0; k < listed[t]; k++) {
            double v;
            std::memcpy(&v, w + k, sizeof v);
            put_value(x, s[k], v);
        }
    };
    run_beside(
        parts,
        [&](int t, bool own) {
            list(t);
            if (!own) return;
            wait_for(valued[t]);
            put(t);
        },
        [&](const bool *own) {
            list(0);
            // The serial pass, on the generator that stands after the block
            // once the last part has its words.
            wait_for(listed_ready[parts - 1]);
            word_cursor cur(copies[parts - 1]);
            for (int p = parts - 1; p >= 0; p--) {
                wait_for(listed_ready[p]);
                uint64_t *w = word[p].get();
                const slow_record *r = rec[p].get();
                // The chunks from the highest down: each one's listed
                // elements (descending), then those its pass left.
                for (size_t c = chunks_of(p); c-- > 0;) {
                const size_t clo = before[p] + c * zig_chunk;
                for (size_t k = c ? chunk_listed[p][c - 1] : 0; k < chunk_listed[p][c]; k++) {
                    // The common cases without a branch on the outcome: the
                    // element's own value stands, or it falls and the next
                    // word's candidate stands at once (both words in the
                    // buffer).
                    if (cur.c + 16 <= buffer_bytes) {
                        const uint64_t *b = cur.rng->buf + (cur.c >> 3);
                        const uint64_t h = mul_high(r[k].a, b[0]);
                        double next;
                        const bool stands = h < r[k].lo, falls = h > r[k].hi;
                        const bool next_stands = Kind::candidate(b[1], next);
                        if (stands | (falls & next_stands)) {
                            uint64_t own, other;
                            std::memcpy(&own, &r[k].x, sizeof own);
                            std::memcpy(&other, &next, sizeof other);
                            w[k] = stands ? own : other;
                            cur.c += stands ? 8 : 16;
                            continue;
                        }
                    }
                    const uint64_t U = cur.word();
                    const uint64_t h = mul_high(r[k].a, U);
                    double v;
                    if (h < r[k].lo)
                        v = r[k].x;
                    else if (h > r[k].hi)
                        v = Kind::fresh(cur);
                    else
                        v = Kind::at(cur, U, w[k]);
                    std::memcpy(w + k, &v, sizeof v);
                }
                for (size_t i = clo + chunk_left[p][c]; i > clo;) element(x, --i, cur);
                }
                set(valued[p]);
            }
            cur.store();
            for (int p = 0; p < parts; p++)
                if (p == 0 || !own[p]) put(p);
        });
    take_position(rng, copies[parts - 1]);
    free_copies(parts, copies);
    return true;
}

}  // namespace

void slow_capacity_override(size_t cap) { slow_cap_test.store(cap, std::memory_order_relaxed); }

void fill_norm_threads(double *x, size_t len, tessary_rng *rng) {
    if (!ziggurat_threads<norm_slow_kind>(x, len, rng, TESSARY_ISA_PICK(norm_fast),
                          [](double *v, size_t i, word_cursor &cur) { isa_base_ns::norm_kind::element(v, i, cur); }))
        fill_norm(x, len, rng);
}

void fill_exp_threads(double *x, size_t len, tessary_rng *rng) {
    if (!ziggurat_threads<exp_slow_kind>(x, len, rng, TESSARY_ISA_PICK(exp_fast),
                          [](double *v, size_t i, word_cursor &cur) { isa_base_ns::exp_kind::element(v, i, cur); }))
        fill_exp(x, len, rng);
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_norm(double *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_norm, rng)) return false;
    fill_norm_threads(x, len, rng);
    return true;
}

bool tessary_normal(double *x, size_t len, double mu, double sigma, tessary_rng *rng) {
    if (!sampler_entry(x, !(sigma <= 0.0), msg_normal, rng)) return false;
    fill_norm_threads(x, len, rng);
    if (mu == 0.0 && sigma == 1.0) return true;
    map_parts(x, len, rng, [=](double *y, size_t m) { normal_map(y, m, mu, sigma); });
    return true;
}

bool tessary_exp(double *x, size_t len, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, !(scale <= 0.0), msg_exp, rng)) return false;
    fill_exp_threads(x, len, rng);
    if (scale == 1.0) return true;
    map_parts(x, len, rng, [=](double *y, size_t m) { exp_map(y, m, scale); });
    return true;
}

}  // extern "C"
