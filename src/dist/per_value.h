// The planner of the requests with parameters per value (tessary_<law>_v):
// refused elements, the choice of a path from the data, pieces, short
// periods and few distinct parameter sets. A law is a record of static
// functions (see `law_concept` below); run_v<Law> is the whole exported
// function. docs/reproducibility.md ("Parameters per value") states the
// rule that this file implements, thresholds included: they decide the
// numbers, so a change here is a change of the streams.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <type_traits>
#include <vector>

#include "core/internal.h"
#include "tessary.h"

namespace tessary_impl {

// A parameter array as the request sees it: value i takes p[(at + i) % len].
// Its elements are doubles, or int32_t for a law whose param_type says so
// (tessary_int_v's bounds, read where they are); tuples are doubles either
// way (every int32_t is one exactly).
template <class E>
struct vparam_of {
    const E *p;
    size_t len;
};
using vparam = vparam_of<double>;

// The element type of a law's parameter arrays: Law::param_type, else double.
template <class Law, class = void>
struct v_element {
    using type = double;
};
template <class Law>
struct v_element<Law, std::void_t<typename Law::param_type>> {
    using type = typename Law::param_type;
};

// The law a planner runs (every member static):
//   K             the number of parameters, 1 to 3
//   value_type    double, int64_t or int32_t (int32_t: tessary_int_v alone)
//   grouped       whether short periods get one scalar call per position
//                 (the laws whose scalar calls build tables)
//   distinct      whether few distinct sets get one scalar call each (the
//                 discrete laws; a per-value integer costs less than sorting)
//   na()          the value of a value not drawn
//   refuse(a)     nullptr for a valid tuple a[0..K), else the message of the
//                 call without status (any text for NaN, which never fails)
//   nan(a)        whether the tuple has a NaN element
//   fixed(x, n, a, rng)   n values of the valid tuple a: the scalar call (or
//                 the limit of a degenerate law); false with rng->msg set
//   param_type    (optional) the element type of the arrays, double if absent
//   varying(x, n, p, at, rng)  n values, value i with the tuple of element
//                 (at + i) % len of each p[q], every tuple valid; the law's
//                 method per value
//
// Thresholds of the paths.
constexpr size_t v_piece = TESSARY_V_PIECE;
constexpr size_t v_group_period = 64;  // short period: lcm of the lengths at most this
constexpr size_t v_group_min = 16;     // ... with at least this many values per position
constexpr size_t v_distinct_min = 256; // few distinct sets: at most one per this many values
constexpr size_t v_distinct_max = 1024;// ... and at most this many
static_assert(v_distinct_max <= 65536, "a value's set is a 16-bit index");

// Working memory of the planner, kept per thread from one request to the
// next (fresh pages cost more to fault in than the values cost to draw):
// the values of a piece's grouped calls, its set indices, and parameters
// copied for the gamma family's stretches. Each block holds at most one
// piece's worth (8 MiB for 2^20 counts); a thread's blocks are freed when
// it ends.
enum v_use { v_use_values, v_use_groups, v_use_param0, v_uses = v_use_param0 + 3 };
inline void *v_block(int use, size_t bytes) {
    struct blocks {
        void *p[v_uses] = {};
        size_t size[v_uses] = {};
        ~blocks() {
            for (void *q : p) std::free(q);
        }
    };
    thread_local blocks b;
    if (b.size[use] < bytes) {
        std::free(b.p[use]);
        b.p[use] = std::malloc(bytes);
        b.size[use] = b.p[use] ? bytes : 0;
        if (!b.p[use]) throw std::bad_alloc();
    }
    return b.p[use];
}

// Whether a tuple of N parameters has a NaN element, and the text of such
// a refusal (never a message: a NaN element is never a failure).
template <int N>
bool any_nan(const double *a) {
    bool r = false;
    for (int q = 0; q < N; q++) r |= a[q] != a[q];
    return r;
}
constexpr char nan_tuple[] = "NaN parameter";

// The members a law's record shares with the others of its kind: its
// parameter count N, its value type, whether short periods and few distinct
// sets get scalar calls, the value of a value not drawn and the NaN test.
template <class T> T v_missing();
template <> inline double v_missing<double>() { return std::numeric_limits<double>::quiet_NaN(); }
template <> inline int64_t v_missing<int64_t>() { return TESSARY_NA_COUNT; }
template <> inline int32_t v_missing<int32_t>() { return TESSARY_NA_INT32; }

template <int N, class T, bool Grouped, bool Distinct>
struct law_base {
    static constexpr int K = N;
    using value_type = T;
    static constexpr bool grouped = Grouped;
    static constexpr bool distinct = Distinct;
    static T na() { return v_missing<T>(); }
    static bool nan(const double *a) { return any_nan<N>(a); }
};
// The continuous laws (no grouping) and the discrete laws (both paths).
template <int N> using doubles_law = law_base<N, double, false, false>;
template <int N> using counts_law = law_base<N, int64_t, true, true>;

inline bool v_same(double a, double b) { return a == b || (a != a && b != b); }

// A parameter's key for grouping: its bits, one key for every NaN and one
// for -0 and 0.
inline uint64_t v_key(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    u = x == 0.0 ? 0 : u;
    return x != x ? 0x7ff8000000000000u : u;
}

// The number of tuples that n values use: they repeat after the least
// common multiple of the lengths (at most n).
template <int K, class E>
size_t v_tuples_used(const vparam_of<E> *p, size_t n) {
    size_t l = 1;
    for (int q = 0; q < K; q++) {
        const size_t len = p[q].len;
        const size_t g = std::gcd(l, len);
        if (l / g > n / len) return n;  // the lcm exceeds n
        l = l / g * len;
        if (l >= n) return n;
    }
    return l;
}

// Reads the tuples of a request in value order from value `at` on.
template <int K, class E = double>
struct v_walk {
    const E *p[K];
    size_t len[K], j[K];
    v_walk(const vparam_of<E> *v, size_t at) {
        for (int q = 0; q < K; q++) {
            p[q] = v[q].p;
            len[q] = v[q].len;
            j[q] = at % v[q].len;
        }
    }
    void next(double *a) {
        for (int q = 0; q < K; q++) {
            a[q] = static_cast<double>(p[q][j[q]]);
            if (++j[q] == len[q]) j[q] = 0;
        }
    }
};

// Calls f(i, m, b, s...) for the stretches [i, i + m) of the values of
// [at, at + n) in which no array wraps: b[q] points at the element of value
// i in array q, and s[q] is std::integral_constant 0 for an array of one
// element (read as a constant), else 1. Value i + k takes b[q][k * s[q]];
// the strides are constants so that f's loops are plain array loops.
template <int Q, int K, class F, class... S>
void v_strided(unsigned mask, F &f, S... s) {
    if constexpr (Q == K) {
        f(s...);
    } else if (mask >> Q & 1u) {
        v_strided<Q + 1, K>(mask, f, s..., std::integral_constant<size_t, 1>{});
    } else {
        v_strided<Q + 1, K>(mask, f, s..., std::integral_constant<size_t, 0>{});
    }
}
template <int K, class E, class F>
void v_each_stretch(const vparam_of<E> *p, size_t at, size_t n, F &&f) {
    size_t j[K];
    unsigned mask = 0;
    for (int q = 0; q < K; q++) {
        j[q] = at % p[q].len;
        if (p[q].len > 1) mask |= 1u << q;
    }
    for (size_t i = 0; i < n;) {
        size_t m = n - i;
        const E *b[K];
        for (int q = 0; q < K; q++) {
            if (p[q].len > 1 && p[q].len - j[q] < m) m = p[q].len - j[q];
            b[q] = p[q].p + j[q];
        }
        auto g = [&](auto... s) { f(i, m, b, s...); };
        v_strided<0, K>(mask, g);
        for (int q = 0; q < K; q++)
            if (p[q].len > 1 && (j[q] += m) == p[q].len) j[q] = 0;
        i += m;
    }
}

// The tuple of value k of a stretch (see v_each_stretch): the pointers and
// strides as locals, so that a loop of it is a plain array loop.
template <int K, class E, size_t... S>
struct v_stretch_tuples {
    static constexpr size_t st[K] = {S...};
    const E *c0, *c1, *c2;
    explicit v_stretch_tuples(const E *const *b)
        : c0(b[0]), c1(K > 1 ? b[1] : b[0]), c2(K > 2 ? b[2] : b[0]) {}
    void at(size_t k, double *a) const {
        a[0] = static_cast<double>(c0[k * st[0]]);
        if constexpr (K > 1) a[1] = static_cast<double>(c1[k * st[1]]);
        if constexpr (K > 2) a[2] = static_cast<double>(c2[k * st[2]]);
    }
};

// Whether a law has valid(a): refuse(a) == nullptr written without branches
// (bitwise & and | of comparisons) so that a pass over many tuples is a
// plain loop the compiler vectorises.
template <class Law, class = void>
struct v_has_valid : std::false_type {};
template <class Law>
struct v_has_valid<Law, std::void_t<decltype(Law::valid(static_cast<const double *>(nullptr)))>> : std::true_type {};

// Whether the tuples of values [0, used) are all valid by Law::valid; false
// for a law without it (the tuples are then read one by one).
template <class Law, class E>
bool v_all_valid(const vparam_of<E> *p, size_t used) {
    constexpr int K = Law::K;
    if constexpr (!v_has_valid<Law>::value) {
        return false;
    } else {
        // Counts in doubles (a loop whose values are all doubles wide), eight
        // side by side so that the sums do not wait on each other.
        double bad = 0;
        v_each_stretch<K>(p, 0, used, [&](size_t, size_t m, const E *const *b, auto... s) {
            const v_stretch_tuples<K, E, decltype(s)::value...> t(b);
            double wrong[8] = {};
            size_t k = 0;
            for (; k + 8 <= m; k += 8)
                for (size_t r = 0; r < 8; r++) {
                    double a[K];
                    t.at(k + r, a);
                    wrong[r] += Law::valid(a) ? 0.0 : 1.0;
                }
            for (; k < m; k++) {
                double a[K];
                t.at(k, a);
                bad += Law::valid(a) ? 0.0 : 1.0;
            }
            for (double w : wrong) bad += w;
        });
        return bad == 0;
    }
}

// Whether Law::valid(a) is refuse(a) == nullptr for every K-tuple of the m
// elements e; v_valid_disagrees names the first law (of per_value.cpp's,
// then per_value_discrete.cpp's) for which it is not, else nullptr.
template <class Law>
bool v_valid_agrees(const double *e, size_t m) {
    constexpr int K = Law::K;
    size_t count = 1;
    for (int q = 0; q < K; q++) count *= m;
    for (size_t t = 0; t < count; t++) {
        double a[K];
        size_t r = t;
        for (int q = 0; q < K; q++, r /= m) a[q] = e[r % m];
        if (Law::valid(a) != (Law::refuse(a) == nullptr)) return false;
    }
    return true;
}
const char *v_valid_disagrees(const double *e, size_t m);
const char *v_valid_disagrees_discrete(const double *e, size_t m);

// Whether every value of [at, at + n) takes the same tuple as value at.
template <int K, class E>
bool v_constant(const vparam_of<E> *p, size_t at, size_t n) {
    for (int q = 0; q < K; q++) {
        if (p[q].len == 1) continue;
        const size_t m = n < p[q].len ? n : p[q].len;
        const double first = static_cast<double>(p[q].p[at % p[q].len]);
        size_t j = at % p[q].len;
        for (size_t i = 0; i < m; i++) {
            if (!v_same(static_cast<double>(p[q].p[j]), first)) return false;
            if (++j == p[q].len) j = 0;
        }
    }
    return true;
}

// The short period of a piece: the lcm of the lengths (at most
// v_group_period) when it has at least v_group_min values per position,
// else 0.
template <int K, class E>
size_t v_period(const vparam_of<E> *p, size_t n) {
    size_t l = 1;
    for (int q = 0; q < K; q++) {
        const size_t len = p[q].len < n ? p[q].len : n;
        if (len > v_group_period) return 0;
        l = l / std::gcd(l, len) * len;
        if (l > v_group_period) return 0;
    }
    return l > 1 && n / l >= v_group_min ? l : 0;
}

// With one parameter: group[j] = the q with x[j] == key[q] for the values
// of x[0..m) before the first vector of them (as wide as the
// instruction-set level in force) that has a value equal to no key; their
// number (per_value_discrete.cpp).
constexpr size_t v_few = 8;  // sets found by comparisons rather than by their hash
size_t v_few_sets(const double *x, size_t m, const double *key, size_t sets, uint16_t *group);
// Whether v_few_sets finds any set at the level in force (AVX-512 only:
// narrower vectors gain nothing on the hash).
bool v_few_sets_wide();

// Sorts the values of a piece into their distinct tuples: group[i] for value
// i, tuples in order of first appearance, count[g] the values of tuple g;
// false past the limits. A value whose bits are the key of the slot they
// hash to takes its set at once, with nothing stored that a later value
// reads (the counts come after, from group), so that values in a row do
// not wait on each other; the others go by their keys (-0 as 0, one NaN)
// from their keys' slot on, a new set where the probe meets an empty slot.
template <int K, class E>
bool v_group_distinct(const vparam_of<E> *p, size_t at, size_t n, uint16_t *group,
                      std::vector<double> &tuple, std::vector<size_t> &count) {
    const size_t most = n / v_distinct_min < v_distinct_max ? n / v_distinct_min : v_distinct_max;
    if (most < 2) return false;
    int bits = 2;
    while ((size_t(1) << bits) < 2 * most) bits++;
    const size_t mask = (size_t(1) << bits) - 1;
    // Slot s: the key of set[s], or set[s] = -1 and a key that is no
    // value's (a NaN that v_key never gives).
    std::vector<uint64_t> keys((mask + 1) * K, ~uint64_t(0));
    std::vector<int32_t> set(mask + 1, -1);
    uint64_t *const kp = keys.data();
    int32_t *const sp = set.data();
    const int shift = 64 - bits;
    tuple.clear();  // a piece that has too many sets stops early
    size_t sets = 0;
    const auto slot_of = [shift](const uint64_t *k) {
        uint64_t h = 0;
        for (int q = 0; q < K; q++) h ^= (h >> 32 | h << 32) + k[q];
        h = (h ^ (h >> 29)) * 0x9e3779b97f4a7c15u;
        return static_cast<size_t>(h >> shift);
    };
    const auto by_key = [&](const double *a) -> int32_t {
        uint64_t k[K];
        for (int q = 0; q < K; q++) k[q] = v_key(a[q]);
        for (size_t s = slot_of(k);; s = (s + 1) & mask) {
            bool eq = true;
            for (int q = 0; q < K; q++) eq &= kp[s * K + size_t(q)] == k[q];
            if (eq) return sp[s];
            if (sp[s] < 0) {
                if (sets == most) return -1;
                for (int q = 0; q < K; q++) {
                    kp[s * K + size_t(q)] = k[q];
                    tuple.push_back(a[q]);
                }
                sp[s] = static_cast<int32_t>(sets++);
                return sp[s];
            }
        }
    };
    const auto by_hash = [&](const double *a) -> int32_t {
        uint64_t u[K];
        std::memcpy(u, a, sizeof u);
        const size_t s = slot_of(u);
        bool eq = true;
        for (int q = 0; q < K; q++) eq &= kp[s * K + size_t(q)] == u[q];
        const int32_t g = sp[s];
        return eq && g >= 0 ? g : by_key(a);
    };
    if constexpr (K == 1 && std::is_same<E, double>::value) {
        // One parameter: while there are at most v_few sets, a vector of
        // values at a time against each set's value; a vector with a value
        // of no set so far goes value by value as below.
        bool fits = true;
        const size_t few = v_few_sets_wide() ? v_few : 0;
        const size_t len = p[0].len;
        size_t j = at % len;
        for (size_t i = 0; i < n && fits;) {
            const size_t run = len - j < n - i ? len - j : n - i;
            const double *x = p[0].p + j;
            for (size_t k = 0; k < run && fits;) {
                if (sets <= few) k += v_few_sets(x + k, run - k, tuple.data(), sets, group + i + k);
                const size_t stop = sets <= few ? std::min(run, k + 8) : run;
                for (; k < stop && fits; k++) {
                    const int32_t g = by_hash(x + k);
                    fits = g >= 0;
                    group[i + k] = static_cast<uint16_t>(g);
                }
            }
            i += run;
            j = 0;
        }
        if (!fits) return false;
    } else {
        v_walk<K, E> w(p, at);
        for (size_t i = 0; i < n; i++) {
            double a[K];
            w.next(a);
            const int32_t g = by_hash(a);
            if (g < 0) return false;
            group[i] = static_cast<uint16_t>(g);
        }
    }
    // Four tallies side by side (one per value mod 4).
    std::vector<size_t> part(4 * sets, 0);
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (size_t r = 0; r < 4; r++) part[r * sets + group[i + r]]++;
    for (; i < n; i++) part[group[i]]++;
    count.assign(sets, 0);
    for (size_t g = 0; g < sets; g++) count[g] = part[g] + part[sets + g] + part[2 * sets + g] + part[3 * sets + g];
    return true;
}

// One piece whose tuples are all valid: the first path that applies.
template <class Law>
bool v_plan_piece(typename Law::value_type *x, size_t n, const vparam_of<typename v_element<Law>::type> *p, size_t at,
                  tessary_rng *rng) {
    using T = typename Law::value_type;
    using E = typename v_element<Law>::type;
    constexpr int K = Law::K;
    if (n == 0) return true;
    if (v_constant<K>(p, at, n)) {
        double a[K];
        v_walk<K, E>(p, at).next(a);
        return Law::fixed(x, n, a, rng);
    }
    if (Law::grouped) {
        if (const size_t per = v_period<K>(p, n)) {
            // One call per position j of the period for the values j, j +
            // per, ..., side by side in buf, then spread.
            T *buf = static_cast<T *>(v_block(v_use_values, n * sizeof(T)));
            size_t used = 0;
            for (size_t j = 0; j < per; j++) {
                const size_t count = (n - j + per - 1) / per;
                double a[K];
                v_walk<K, E>(p, at + j).next(a);
                if (!Law::fixed(buf + used, count, a, rng)) return false;
                for (size_t k = 0; k < count; k++) x[j + k * per] = buf[used + k];
                used += count;
            }
            return true;
        }
    }
    if (Law::grouped && Law::distinct) {
        uint16_t *group = static_cast<uint16_t *>(v_block(v_use_groups, n * sizeof(uint16_t)));
        std::vector<double> tuple;
        std::vector<size_t> count;
        if (v_group_distinct<K>(p, at, n, group, tuple, count)) {
            // One call per distinct tuple in order of first appearance, then
            // each value takes the next of its tuple's.
            T *buf = static_cast<T *>(v_block(v_use_values, n * sizeof(T)));
            std::vector<size_t> next(count.size());
            size_t used = 0;
            for (size_t g = 0; g < count.size(); g++) {
                next[g] = used;
                if (!Law::fixed(buf + used, count[g], tuple.data() + g * K, rng)) return false;
                used += count[g];
            }
            for (size_t i = 0; i < n; i++) x[i] = buf[next[group[i]]++];
            return true;
        }
    }
    return Law::varying(x, n, p, at, rng);
}

// The exported function of a law: arguments, refused elements, the paths.
template <class Law>
bool run_v(typename Law::value_type *x, size_t n, const vparam_of<typename v_element<Law>::type> *p,
           unsigned char *status, const char *msg_args, tessary_rng *rng) {
    constexpr int K = Law::K;
    using E = typename v_element<Law>::type;
    bool args = n == 0 || x;
    for (int q = 0; q < K; q++) args = args && (n == 0 || (p[q].p && p[q].len > 0));
    if (!rng || !check_args(args && can_draw(rng), msg_args, rng)) return false;
    if (n == 0) return true;

    // The used tuples: a refusal (without status), and whether any value is
    // not to be drawn.
    const size_t used = v_tuples_used<K>(p, n);
    bool skips = false;
    if (!v_all_valid<Law>(p, used)) {
        v_walk<K, E> w(p, 0);
        for (size_t i = 0; i < used; i++) {
            double a[K];
            w.next(a);
            if (const char *why = Law::refuse(a)) {
                if (!status && !Law::nan(a)) return check_args(false, why, rng);
                skips = true;
            }
        }
    }
    if (status && !skips)
        for (size_t i = 0; i < n && !skips; i++) skips = status[i] != 0;

    const tessary_rng saved = *rng;
    auto failed = [&] {
        const char *msg = rng->msg;
        *rng = saved;
        rng->msg = msg ? msg : "tessary: out of memory";
        return false;
    };

    try {
        if (!skips) {
            if (status) std::memset(status, 0, n);
            if (v_constant<K>(p, 0, n)) {
                double a[K];
                v_walk<K, E>(p, 0).next(a);
                if (!Law::fixed(x, n, a, rng)) return failed();
            } else {
                for (size_t at = 0; at < n; at += v_piece) {
                    const size_t len = n - at < v_piece ? n - at : v_piece;
                    if (!v_plan_piece<Law>(x + at, len, p, at, rng)) return failed();
                }
            }
            rng->msg = nullptr;
            return true;
        }

        // Values not drawn: the request of the others alone, their tuples
        // gathered a piece at a time; value c of it is written to x[c] and
        // spread to its place at the end.
        auto drawn = [&](size_t i, const double *a) { return !(status && status[i]) && !Law::refuse(a); };
        size_t m = 0;
        bool constant = true;
        double first[K] = {};
        {
            v_walk<K, E> w(p, 0);
            for (size_t i = 0; i < n; i++) {
                double a[K];
                w.next(a);
                if (!drawn(i, a)) continue;
                if (m == 0) std::copy(a, a + K, first);
                for (int q = 0; q < K; q++) constant = constant && v_same(a[q], first[q]);
                m++;
            }
        }
        if (m > 0 && constant) {
            if (!Law::fixed(x, m, first, rng)) return failed();
        } else if (m > 0) {
            std::vector<E> gathered(size_t(K) * (m < v_piece ? m : v_piece));
            const size_t cap = m < v_piece ? m : v_piece;
            v_walk<K, E> w(p, 0);
            size_t i = 0, c = 0;
            while (c < m) {
                size_t k = 0;
                for (; i < n && k < cap; i++) {
                    double a[K];
                    w.next(a);
                    if (!drawn(i, a)) continue;
                    for (int q = 0; q < K; q++) gathered[size_t(q) * cap + k] = static_cast<E>(a[q]);
                    k++;
                }
                vparam_of<E> g[K];
                for (int q = 0; q < K; q++) g[q] = vparam_of<E>{gathered.data() + size_t(q) * cap, k};
                if (!v_plan_piece<Law>(x + c, k, g, 0, rng)) return failed();
                c += k;
            }
        }
        // Spread from the end: value c goes to the c-th drawn place, which is
        // at or after c.
        {
            // The drawn places, read backwards: walk the tuples forwards once
            // more into a bit per value would cost n bits; instead mark in
            // status (when given) or recompute per value from the end.
            size_t c = m;
            for (size_t i = n; i-- > 0;) {
                double a[K];
                for (int q = 0; q < K; q++) a[q] = static_cast<double>(p[q].p[i % p[q].len]);
                if (drawn(i, a)) {
                    x[i] = x[--c];
                    if (status) status[i] = 0;
                } else {
                    x[i] = Law::na();
                    if (status) status[i] = 1;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        return failed();
    }
    rng->msg = nullptr;
    return true;
}

}  // namespace tessary_impl
