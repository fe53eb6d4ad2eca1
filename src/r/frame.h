// The frame shared by the .Call samplers: parameter vectors and their
// checks, recycling cursors, runs of equal parameters, chunks, interrupts
// and the guard that puts the generator back when a call does not finish.
#pragma once

#include "binding.h"
#include "dist/dist.h"  // recycled: the per-value samplers' parameters

#include <cmath>
#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <numeric>
#include <limits>

namespace {

// Values per call of the chunked samplers, and the work between two checks
// for a user interrupt.
constexpr R_xlen_t chunk = R_xlen_t(1) << 20;
constexpr R_xlen_t check_every = R_xlen_t(1) << 20;
// A library call costs about as much as this many values.
constexpr R_xlen_t call_cost = 64;

constexpr double inf = std::numeric_limits<double>::infinity();

inline size_t sz(R_xlen_t n) { return static_cast<size_t>(n); }

// A parameter vector; value i takes element i mod len.
struct param {
    const double *p;
    R_xlen_t len;
    const char *name;
    bool single() const { return len == 1; }
    double first() const { return p[0]; }
};

// Reads a parameter in value order from value `start` on, wrapping around.
struct cursor {
    const double *p;
    R_xlen_t len, j;
    cursor(const param &a, R_xlen_t start = 0) : p(a.p), len(a.len), j(start % a.len) {}
    double peek() const { return p[j]; }
    double next() {
        const double v = p[j];
        if (++j == len) j = 0;
        return v;
    }
};

// A parameter of doubles, integers or logicals (NA as NA_REAL), the latter
// as doubles in the kept block of its position (0, 1 or 2 among the call's
// parameters): R's as.double() would fault in fresh memory for them on
// every call. trim_params() releases such blocks when large.
inline param param_arg(SEXP v, const char *name, int position = 0) {
    if (!numeric_arg(v) || XLENGTH(v) == 0) Rf_error("invalid '%s' argument", name);
    const int type = TYPEOF(v);
    const R_xlen_t len = XLENGTH(v);
    if (type == REALSXP) return {REAL(v), len, name};
    double *d = static_cast<double *>(kept_scratch(scratch_use(scratch_param + position), sz(len) * sizeof(double)));
    // Read by regions, so that a compact sequence such as 1:n is not
    // expanded in R's memory first.
    int buf[4096];
    for (R_xlen_t at = 0; at < len;) {
        const R_xlen_t got = type == INTSXP ? INTEGER_GET_REGION(v, at, 4096, buf) : LOGICAL_GET_REGION(v, at, 4096, buf);
        for (R_xlen_t i = 0; i < got; i++) d[at + i] = buf[i] == NA_INTEGER ? NA_REAL : static_cast<double>(buf[i]);
        at += got;
    }
    return {d, len, name};
}

// Zero values ask for nothing, whatever the lengths of the parameters (R's
// rpois(0, numeric(0)) is integer(0), which the rpois(length(x), x) idiom
// relies on): true when n is 0 and every parameter is of a numeric type;
// the caller then returns an empty result without reading them further.
inline bool empty_request(R_xlen_t n, std::initializer_list<SEXP> params) {
    if (n != 0) return false;
    for (SEXP v : params)
        if (!numeric_arg(v)) return false;
    return true;
}

inline void trim_params() {
    for (int u = scratch_param; u <= scratch_derived; u++) trim_scratch(scratch_use(u));
}

// Whether v is a whole number within R's integers (-2^31 + 1 to 2^31 - 1;
// NaN is not). The round trip through int32_t is the test: trunc() is a
// library call at the x86-64 baseline.
inline bool r_integer(double v) {
    return v >= -2147483647.0 && v <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(v)) == v;
}

// Whether (a, b) are bounds of R's integers: whole numbers within them, a <= b.
inline bool int_pair(double a, double b) { return r_integer(a) && r_integer(b) && a <= b; }

// The elements that values use: all of them, or the first n.
inline R_xlen_t used(const param &a, R_xlen_t n) { return a.len < n ? a.len : n; }

enum class rule { any, nonnegative, positive };

// What one pass over elements p[0..m) finds: a NaN; an element the rule
// excludes (below 0, or at most 0 for rule::positive; NaN is not); +Inf;
// one above max; one below least; where whole, one in [0, 2^52) that is not
// a whole number (larger doubles all are). SSE2 two elements at a time
// where the compiler has it: a long parameter vector costs a read of its
// elements.
struct param_scan {
    bool nan = false, excluded = false, infinite = false, big = false, small = false, fraction = false;
    bool unbounded = false;  // +Inf or -Inf
};

inline param_scan scan_param(const double *p, R_xlen_t m, rule r, double max = inf, double least = -inf,
                             bool whole = false) {
    const bool strict = r == rule::positive, ruled = r != rule::any;
    constexpr double two52 = 4503599627370496.0;
    param_scan f;
    R_xlen_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), vinf = _mm_set1_pd(inf), vmax = _mm_set1_pd(max),
                  vleast = _mm_set1_pd(least), v52 = _mm_set1_pd(two52);
    const __m128d strict_mask = _mm_castsi128_pd(_mm_set1_epi64x(strict ? -1 : 0));
    const __m128d ruled_mask = _mm_castsi128_pd(_mm_set1_epi64x(ruled ? -1 : 0));
    const __m128d whole_mask = _mm_castsi128_pd(_mm_set1_epi64x(whole ? -1 : 0));
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    __m128d nan = zero, excluded = zero, infinite = zero, big = zero, small = zero, fraction = zero, unbounded = zero;
    for (; i + 2 <= m; i += 2) {
        const __m128d x = _mm_loadu_pd(p + i);
        nan = _mm_or_pd(nan, _mm_cmpunord_pd(x, x));
        const __m128d low = _mm_or_pd(_mm_and_pd(strict_mask, _mm_cmple_pd(x, zero)),
                                      _mm_andnot_pd(strict_mask, _mm_cmplt_pd(x, zero)));
        excluded = _mm_or_pd(excluded, _mm_and_pd(ruled_mask, low));
        infinite = _mm_or_pd(infinite, _mm_cmpeq_pd(x, vinf));
        unbounded = _mm_or_pd(unbounded, _mm_cmpeq_pd(_mm_and_pd(x, magnitude), vinf));
        big = _mm_or_pd(big, _mm_cmpgt_pd(x, vmax));
        small = _mm_or_pd(small, _mm_cmplt_pd(x, vleast));
        // (x + 2^52) - 2^52 rounds x to a whole number when 0 <= x < 2^52.
        const __m128d rounded = _mm_sub_pd(_mm_add_pd(x, v52), v52);
        fraction = _mm_or_pd(fraction, _mm_and_pd(whole_mask, _mm_and_pd(_mm_cmplt_pd(x, v52), _mm_cmpneq_pd(rounded, x))));
    }
    f.nan = _mm_movemask_pd(nan) != 0;
    f.excluded = _mm_movemask_pd(excluded) != 0;
    f.infinite = _mm_movemask_pd(infinite) != 0;
    f.big = _mm_movemask_pd(big) != 0;
    f.small = _mm_movemask_pd(small) != 0;
    f.fraction = _mm_movemask_pd(fraction) != 0;
    f.unbounded = _mm_movemask_pd(unbounded) != 0;
#endif
    for (; i < m; i++) {
        const double x = p[i];
        f.nan |= x != x;
        f.excluded |= ruled & (strict ? x <= 0 : x < 0);
        f.infinite |= x == inf;
        f.unbounded |= x == inf || x == -inf;
        f.big |= x > max;
        f.small |= x < least;
        const double rounded = (x + two52) - two52;
        f.fraction |= whole & (x < two52) & (rounded != x);
    }
    return f;
}

// Refuses a used element that the rule excludes. NaN passes: it gives NaN
// values. Returns whether a used element is NaN or infinite: such
// parameters can give NaN values (rnorm(1, Inf, Inf)), which R's warning
// "NAs produced" then reports.
inline bool check(const param &a, R_xlen_t n, rule r) {
    const param_scan f = scan_param(a.p, used(a, n), r);
    if (f.excluded) Rf_error("invalid '%s' argument", a.name);
    return f.nan || f.unbounded;
}

// The pairs of two parameters that n values use: they repeat after
// lcm(lo.len, hi.len) values, not after the longer length (c(1, 5) against
// c(10, 20, 3) pairs 5 with 3 at value 6). At most n; every used element of
// both is in one of them.
inline R_xlen_t pairs_used(const param &lo, const param &hi, R_xlen_t n) {
    const R_xlen_t g = std::gcd(lo.len, hi.len);
    const R_xlen_t pairs = lo.len / g > n / hi.len ? n : lo.len / g * hi.len;
    return pairs < n ? pairs : n;
}

// Calls f(x, sx, y, sy, len) over the pairs of values [0, count) in value
// order, in stretches where both parameters run on: pair i of a stretch is
// (x[i * sx], y[i * sy]), the stride 0 for a parameter of one element.
// Parameters at least as long as the values make one stretch.
template <class F>
void for_pairs(const param &a, const param &b, R_xlen_t count, F f) {
    const R_xlen_t sa = a.len == 1 ? 0 : 1, sb = b.len == 1 ? 0 : 1;
    R_xlen_t i = 0, j = 0;
    while (count > 0) {
        R_xlen_t len = count;
        if (sa && a.len - i < len) len = a.len - i;
        if (sb && b.len - j < len) len = b.len - j;
        f(a.p + i, sa, b.p + j, sb, len);
        count -= len;
        if (sa && (i += len) == a.len) i = 0;
        if (sb && (j += len) == b.len) j = 0;
    }
}

// min <= max for every pair that values use.
inline void check_order(const param &lo, const param &hi, R_xlen_t n) {
    cursor a(lo), b(hi);
    for (R_xlen_t i = 0, m = pairs_used(lo, hi, n); i < m; i++)
        if (b.next() < a.next()) Rf_error("'%s' is below '%s'", hi.name, lo.name);
}

// R's warning for NaN values from NA or NaN parameters.
inline void warn_nan(const double *x, R_xlen_t n, bool nan_param) {
    if (!nan_param) return;
    for (R_xlen_t i = 0; i < n; i++)
        if (std::isnan(x[i])) {
            Rf_warning("NAs produced");
            return;
        }
}

inline void ok(bool done, const tessary_rng *rng, const char *fallback) {
    if (!done) report_failure(rng, fallback);
}

inline bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Runs body with the generator saved: an R error or a user interrupt inside
// it puts the generator back as it was, so that a call that does not finish
// leaves it unchanged. Frames inside body must not need destructors: a jump
// skips them.
template <class Body>
void guarded(tessary_rng *rng, Body &&body) {
    struct frame {
        Body *body;
        tessary_rng *rng;
        tessary_rng saved;
        int depth;
    };
    frame f{&body, rng, *rng, r_code_depth};
    SEXP token = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(
        [](void *d) -> SEXP {
            (*static_cast<frame *>(d)->body)();
            return R_NilValue;
        },
        &f,
        [](void *d, Rboolean jump) {
            if (jump) {
                frame *g = static_cast<frame *>(d);
                *g->rng = g->saved;
                r_code_depth = g->depth;  // a jump out of an interrupt check
            }
        },
        &f, token);
    UNPROTECT(1);
}

// Counts work done and lets R handle a pending interrupt every so often.
struct pacer {
    R_xlen_t since = 0;
    void add(R_xlen_t work) {
        since += work;
        if (since >= check_every) {
            since = 0;
            r_code_depth++;
            R_CheckUserInterrupt();
            r_code_depth--;
        }
    }
};

// Draws [0, n) in chunks with draw(offset, len), checking for interrupts
// between them; for samplers whose chunks give exactly one call's values.
template <class Draw>
void in_chunks(tessary_rng *rng, R_xlen_t n, Draw draw) {
    if (n <= chunk) {
        draw(R_xlen_t(0), n);
        return;
    }
    guarded(rng, [&] {
        pacer pace;
        for (R_xlen_t done = 0; done < n; done += chunk) {
            const R_xlen_t len = n - done < chunk ? n - done : chunk;
            draw(done, len);
            pace.add(len);
        }
    });
}

const double zero_param_value = 0.0;
const param no_param{&zero_param_value, 1, ""};

// Calls draw(offset, len, a, b, c) for each run of consecutive values with
// equal parameters (NaN equal to NaN), checking for interrupts between runs.
template <class Draw>
void by_runs(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, const param &pc, Draw draw) {
    guarded(rng, [&] {
        pacer pace;
        cursor a(pa), b(pb), c(pc);
        for (R_xlen_t i = 0; i < n;) {
            const double va = a.next(), vb = b.next(), vc = c.next();
            R_xlen_t end = i + 1;
            if (pa.single() && pb.single() && pc.single()) {
                end = n;
            } else {
                while (end < n && same(a.peek(), va) && same(b.peek(), vb) && same(c.peek(), vc)) {
                    a.next();
                    b.next();
                    c.next();
                    end++;
                }
            }
            draw(i, end - i, va, vb, vc);
            pace.add(end - i + call_cost);
            i = end;
        }
    });
}

// The same with two parameters: draw(offset, len, a, b).
template <class Draw>
void by_runs(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, Draw draw) {
    by_runs(rng, n, pa, pb, no_param,
            [&](R_xlen_t at, R_xlen_t len, double a, double b, double) { draw(at, len, a, b); });
}

// Is every used element of a equal to the first (NaN equal to NaN)?
inline bool constant(const param &a, R_xlen_t n) {
    for (R_xlen_t i = 1, m = used(a, n); i < m; i++)
        if (!same(a.p[i], a.p[0])) return false;
    return true;
}

// Values at..at+len-1 of a recycled parameter as a vector of its own, for a
// per-value sampler that starts at its first element: the parameter itself
// when it has one element, its elements from value at on when the stretch
// does not wrap, else a copy of min(len, a.len) elements from value at on
// (recycled from there they give every value of the stretch).
struct stretch_view {
    double *buf = nullptr;
    recycled of(const param &a, R_xlen_t at, R_xlen_t len) {
        if (a.len == 1) return recycled{a.p, 1};
        const R_xlen_t from = at % a.len;
        if (from + len <= a.len) return recycled{a.p + from, static_cast<size_t>(len)};  // no wrap: the elements themselves
        if (!buf) buf = reinterpret_cast<double *>(R_alloc(static_cast<size_t>(a.len < chunk ? a.len : chunk), sizeof(double)));
        const R_xlen_t m = len < a.len ? len : a.len;
        cycle(recycled{a.p, static_cast<size_t>(a.len)}, static_cast<uint64_t>(at)).take(buf, static_cast<size_t>(m));
        return recycled{buf, static_cast<size_t>(m)};
    }
};

// Parameters that repeat with a short period p (the least common multiple
// of their used lengths, at most group_period, with at least group_min
// values per position): the values at each position j of the period are one
// request, draw(buffer, count, a_j, b_j, c_j), made for j = 0, 1, ... in turn
// and spread into out[j], out[j + p], ...; interrupts are checked between
// the requests. A law drawn from a table for a fixed parameter keeps its
// speed with parameters such as c(4, 100). period() returns 0 where the
// parameters do not qualify.
constexpr R_xlen_t group_period = 64;
constexpr R_xlen_t group_min = 16;

inline R_xlen_t period(const param &a, const param &b, const param &c, R_xlen_t n) {
    R_xlen_t p = 1;
    for (const param *x : {&a, &b, &c}) {
        const R_xlen_t len = used(*x, n);
        if (len < 1 || len > group_period) return 0;
        p = p / std::gcd(p, len) * len;
        if (p > group_period) return 0;
    }
    return p > 1 && n / p >= group_min ? p : 0;
}

// The requests of a short period p without the spreading: position j's
// values side by side in buf, after those of the positions before it
// (position_start); value i is then the (i / p)-th value of position
// i mod p.
inline R_xlen_t position_count(R_xlen_t n, R_xlen_t p, R_xlen_t j) { return (n - j + p - 1) / p; }

template <class T, class Draw>
void draw_positions(tessary_rng *rng, R_xlen_t n, R_xlen_t p, const param &pa, const param &pb, const param &pc,
                    T *buf, Draw draw) {
    guarded(rng, [&] {
        pacer pace;
        R_xlen_t at = 0;
        for (R_xlen_t j = 0; j < p; j++) {
            const R_xlen_t count = position_count(n, p, j);
            draw(buf + at, count, pa.p[j % pa.len], pb.p[j % pb.len], pc.p[j % pc.len]);
            at += count;
            pace.add(count + call_cost);
        }
    });
}

// by_groups: the values spread into out[j], out[j + p], ....
template <class T, class Draw>
void by_groups(tessary_rng *rng, R_xlen_t n, R_xlen_t p, const param &pa, const param &pb, const param &pc, T *out,
               Draw draw) {
    T *buf = static_cast<T *>(kept_scratch(scratch_values, sz(n) * sizeof(T)));
    draw_positions(rng, n, p, pa, pb, pc, buf, draw);
    for (R_xlen_t j = 0, at = 0; j < p; j++) {
        const R_xlen_t count = position_count(n, p, j);
        for (R_xlen_t k = 0; k < count; k++) out[j + k * p] = buf[at + k];
        at += count;
    }
    trim_scratch(scratch_values);
}

// Parameters that take few distinct values in no short period, such as
// lambda = rates[g] for a group index g: one request per distinct triple of
// parameters. group_distinct() sorts the values into their triples (no
// words, no checks: the caller checks the triples' values, distinct_sets::
// param_of, which are the used elements' values, before drawing); it
// returns false where the triples are more than one per distinct_min values
// or more than distinct_max (past that, spreading the values from as many
// places costs more than the per-value methods). draw_distinct() then makes
// the requests in the order in which the triples first appear,
// draw(buffer, count, a, b, c), into buf side by side, checking for
// interrupts between them; the values are read in their own order through
// distinct_spread. A law drawn from a table for a fixed parameter pays one
// table per triple in place of a per-value method. The group indices stay
// valid until trim_scratch(scratch_groups).
constexpr R_xlen_t distinct_min = 256, distinct_max = 1024;
static_assert(distinct_max <= 65536, "a value's triple is a 16-bit index");

// Where draw_distinct leaves its values: triple g's side by side from
// start[g] on, the triples in the order in which they first appear; value
// i takes the next one of its triple group[i].
struct distinct_spread {
    const uint16_t *group = nullptr;
    const R_xlen_t *start = nullptr;
    R_xlen_t d = 0;
};

// A parameter's key: its bits, one key for every NaN and one for -0 and 0.
// Written with selects: the compare-and-branch form costs a misprediction
// per NaN or zero.
inline uint64_t param_bits(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    u = x == 0.0 ? 0 : u;
    return x != x ? 0x7ff8000000000000u : u;
}

struct distinct_triple {
    uint64_t key[3];  // the varying parameters' keys, in the order they vary
    double value[3];  // a, b, c
    R_xlen_t count;
};

// A slot of the table: the first varying key, beside the triple it
// belongs to (none: an empty slot, whose key no parameter has).
struct distinct_slot {
    static constexpr uint64_t empty_key = 0x7ff8000000000001u;  // a NaN that param_bits never gives
    uint64_t key = empty_key;
    int32_t triple = -1;
};

// Sorts values from..to into their triples, group[i - from] for value i,
// and counts each triple's values; d triples so far; false past `most`
// triples. NV parameters vary, v[0..NV) (the others are the same for every
// value and need no key). The table has 2^bits slots, a key's slot the top
// bits of its multiplicative hash: the low bits of a double's bits are zero
// for round numbers (1, 2, ..., 99 differ only in their top 20). A slot
// holds its first key, so that a value whose slot matches at once reads
// nothing else.
template <int NV>
bool distinct_pass(R_xlen_t from, R_xlen_t to, R_xlen_t most, const param *const *v, const int *which,
                   const double *fixed, distinct_triple *t, distinct_slot *slot, int bits, uint16_t *group,
                   R_xlen_t &d) {
    R_xlen_t j[NV];
    for (int q = 0; q < NV; q++) j[q] = from % v[q]->len;
    const R_xlen_t mask = (R_xlen_t(1) << bits) - 1;
    for (R_xlen_t i = from; i < to; i++) {
        uint64_t k[NV];
        double x[NV];
        for (int q = 0; q < NV; q++) {
            x[q] = v[q]->p[j[q]];
            if (++j[q] == v[q]->len) j[q] = 0;
            k[q] = param_bits(x[q]);
        }
        // The keys after the first (none for one varying parameter).
        auto same_rest = [&](int32_t g) {
            bool eq = true;
            for (int q = 1; q < NV; q++) eq &= t[g].key[q] == k[q];
            return eq;
        };
        uint64_t h = k[0];
        for (int q = 1; q < NV; q++) h ^= (h >> 32 | h << 32) + k[q];
        h = (h ^ (h >> 29)) * 0x9e3779b97f4a7c15u;
        R_xlen_t s = static_cast<R_xlen_t>(h >> (64 - bits));
        while (!(slot[s].key == k[0] && same_rest(slot[s].triple))) {
            if (slot[s].triple < 0) {  // a new triple
                if (d == most) return false;
                distinct_triple &e = t[d];
                for (int q = 0; q < 3; q++) e.value[q] = fixed[q];
                for (int q = 0; q < NV; q++) {
                    e.key[q] = k[q];
                    e.value[which[q]] = x[q];
                }
                e.count = 0;
                slot[s].key = k[0];
                slot[s].triple = static_cast<int32_t>(d++);
                break;
            }
            s = (s + 1) & mask;
        }
        const int32_t g = slot[s].triple;
        group[i - from] = static_cast<uint16_t>(g);
        t[g].count++;
    }
    return true;
}

// The triples of a request, from group_distinct().
struct distinct_sets {
    distinct_triple *t = nullptr;
    R_xlen_t d = 0;
    uint16_t *group = nullptr;
    const char *name[3] = {"", "", ""};
    // Parameter q (0, 1, 2) over the triples: each used element's value
    // once, in the order of first appearance.
    param param_of(int q) const {
        double *v = reinterpret_cast<double *>(R_alloc(sz(d), sizeof(double)));
        for (R_xlen_t g = 0; g < d; g++) v[g] = t[g].value[q];
        return param{v, d, name[q]};
    }
};

inline bool group_distinct(R_xlen_t n, const param &pa, const param &pb, const param &pc, distinct_sets &sets) {
    const R_xlen_t most = n / distinct_min < distinct_max ? n / distinct_min : distinct_max;
    if (most < 2) return false;
    const param *ps[3] = {&pa, &pb, &pc}, *v[3];
    int which[3], nv = 0;
    double fixed[3];
    for (int q = 0; q < 3; q++) {
        fixed[q] = ps[q]->first();
        if (ps[q]->len > 1) {
            which[nv] = q;
            v[nv++] = ps[q];
        }
    }
    if (nv == 0) return false;
    // Open addressing over at least twice as many slots as triples allowed.
    int bits = 2;
    while ((R_xlen_t(1) << bits) < 2 * most) bits++;
    const R_xlen_t slots = R_xlen_t(1) << bits;
    distinct_slot *slot = reinterpret_cast<distinct_slot *>(R_alloc(sz(slots), sizeof(distinct_slot)));
    std::fill(slot, slot + slots, distinct_slot());
    distinct_triple *t = reinterpret_cast<distinct_triple *>(R_alloc(sz(most), sizeof(distinct_triple)));
    R_xlen_t d = 0;
    auto pass = [&](R_xlen_t from, R_xlen_t to, uint16_t *group) {
        return nv == 1   ? distinct_pass<1>(from, to, most, v, which, fixed, t, slot, bits, group, d)
               : nv == 2 ? distinct_pass<2>(from, to, most, v, which, fixed, t, slot, bits, group, d)
                         : distinct_pass<3>(from, to, most, v, which, fixed, t, slot, bits, group, d);
    };
    // A first stretch into a small buffer: parameters of their own fail
    // there, before the request's own buffers are taken.
    const R_xlen_t head = n < 65536 ? n : 65536;
    uint16_t *first = static_cast<uint16_t *>(kept_scratch(scratch_head, sz(head) * sizeof(uint16_t)));
    if (!pass(0, head, first)) return false;
    uint16_t *group = static_cast<uint16_t *>(kept_scratch(scratch_groups, sz(n) * sizeof(uint16_t)));
    std::copy(first, first + head, group);
    if (!pass(head, n, group + head)) {
        trim_scratch(scratch_groups);
        return false;
    }
    sets.t = t;
    sets.d = d;
    sets.group = group;
    for (int q = 0; q < 3; q++) sets.name[q] = ps[q]->name;
    return true;
}

template <class T, class Draw>
distinct_spread draw_distinct(tessary_rng *rng, const distinct_sets &sets, T *buf, Draw draw) {
    const distinct_triple *t = sets.t;
    R_xlen_t *start = reinterpret_cast<R_xlen_t *>(R_alloc(sz(sets.d), sizeof(R_xlen_t)));
    guarded(rng, [&] {
        pacer pace;
        R_xlen_t at = 0;
        for (R_xlen_t g = 0; g < sets.d; g++) {
            start[g] = at;
            draw(buf + at, t[g].count, t[g].value[0], t[g].value[1], t[g].value[2]);
            at += t[g].count;
            pace.add(t[g].count + call_cost);
        }
    });
    return distinct_spread{sets.group, start, sets.d};
}

// The samplers with a per-value entry point (the gamma family): parameters
// that change from value to value are drawn in stretches. Consecutive values
// whose parameters `ordinary` accepts form a stretch, drawn by
// each(offset, len, a, b) as one per-value request of at most `chunk`
// values; the values between stretches, run by run of equal parameters, go
// to degenerate(offset, len, a, b). Interrupts are checked between them.
template <class Ordinary, class Each, class Degenerate>
void by_stretches(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, Ordinary ordinary, Each each,
                  Degenerate degenerate) {
    guarded(rng, [&] {
        pacer pace;
        cursor a(pa), b(pb);
        stretch_view va, vb;
        for (R_xlen_t i = 0; i < n;) {
            R_xlen_t end = i;
            if (ordinary(a.peek(), b.peek())) {
                while (end < n && end - i < chunk && ordinary(a.peek(), b.peek())) {
                    a.next();
                    b.next();
                    end++;
                }
                each(i, end - i, va.of(pa, i, end - i), vb.of(pb, i, end - i));
                pace.add(end - i + call_cost);
            } else {
                const double x = a.next(), y = b.next();
                end++;
                while (end < n && same(a.peek(), x) && same(b.peek(), y)) {
                    a.next();
                    b.next();
                    end++;
                }
                degenerate(i, end - i, x, y);
                pace.add(end - i + call_cost);
            }
            i = end;
        }
    });
}

inline SEXP new_doubles(R_xlen_t n) { return alloc_result(REALSXP, n); }


// One parameter of a sampler: its vector, its name and the values it allows.
struct arg_spec {
    SEXP v;
    const char *name;
    rule r;
};

// The frame of the samplers of doubles: the generator, the count, the
// parameters read and then checked in order, a new result vector; then
// draw(rng, n, params, x, nan) fills the result (nan tells whether a used
// parameter is NaN; draw sets it when other parameters give NaN values
// too), and R's warning "NAs produced" follows when NaN values came from
// such parameters.
template <size_t K, class Draw>
SEXP doubles_frame(SEXP ptr, SEXP n_, const arg_spec (&args)[K], Draw draw) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (n == 0) {
        bool numeric = true;
        for (size_t i = 0; i < K; i++) numeric = numeric && numeric_arg(args[i].v);
        if (numeric) return Rf_allocVector(REALSXP, 0);
    }
    param p[K];
    static_assert(K <= 3, "three parameters have kept blocks");
    for (size_t i = 0; i < K; i++) p[i] = param_arg(args[i].v, args[i].name, static_cast<int>(i));
    bool nan = false;
    for (size_t i = 0; i < K; i++) nan |= check(p[i], n, args[i].r);
    SEXP x = PROTECT(new_doubles(n));
    double *xp = REAL(x);
    draw(rng, n, static_cast<const param *>(p), xp, nan);
    trim_params();
    warn_nan(xp, n, nan);
    UNPROTECT(1);
    return x;
}

}  // namespace
