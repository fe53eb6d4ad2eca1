// Weighted sampling of indices 0..k-1.
//
// With replacement: an alias table with integer thresholds (dist/table.cpp),
// one whole word per value; weight i gets round(w_i 2^64 / W) of the 2^64
// words (W the sum of the weights in index order), the largest weight (the
// first of equal ones) what rounding leaves. Large requests run on the
// generator's threads (core/parallel.h), value i from word i as on one.
//
// Without replacement, the sequential law (each value taken with probability
// proportional to its weight among the values not yet taken) as an
// exponential race: value i fires at an exponential time of rate w_i and
// the values come out in the order they fire. The race is run on blocks of
// 64 values: a block fires at rate B (the sum of its values' weights), and
// which of its values fired is a draw proportional to the weights; after a
// value leaves, the block's next time is the current one plus an exponential
// over its new sum, by the memorylessness of the exponential. A winner tree
// keeps the blocks by their next time (ties to the lower block). Words: the
// standard exponential fill of one value per block (the first times, E / B),
// then rounds of 256 values (fewer in the last): the exponential fill of the
// round's values (each the next time of its value's block), then one word u
// per value for the value within its block (u B walked through the block's
// eight groups of eight, then the group's values). Blocks whose sums leave
// [2^-960, 2^960] are taken at a power-of-two scale of their own, and times
// beyond the double range go on in epochs, so that subnormal weights and
// sums near the top of the range keep the law.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/parallel.h"
#include "dist/discrete.h"

struct tessary_alias {
    std::vector<uint64_t> entry;
    int bits = 1;
    int32_t k = 0;
    int32_t only = -1;  // >= 0: every draw gives this index
};

namespace tessary_impl {

double weight_sum(const double *w, int32_t k, double &scale) {
    double total = 0;
    for (int32_t i = 0; i < k; i++) total += w[i];
    scale = 1.0;
    if (std::isinf(total) || total < 0x1p-512) {
        // Weights near the top of the range, or so small that 2^64 / W would
        // overflow: the same sums at 2^-64 or 2^512 times the weights, which
        // is exact for every weight that matters.
        scale = std::isinf(total) ? 0x1p-64 : 0x1p512;
        total = 0;
        for (int32_t i = 0; i < k; i++) total += w[i] * scale;
    }
    return total;
}

bool weight_alias(const double *w, int32_t k, std::vector<uint64_t> &entry, int &bits, int32_t &only) {
    double scale;
    const double total = weight_sum(w, k, scale);
    const double per = 0x1p64 / total;
    int32_t mode = 0;
    for (int32_t i = 1; i < k; i++)
        if (w[i] > w[mode]) mode = i;
    only = -1;
    try {
        std::vector<uint64_t> counts(static_cast<size_t>(k));
        uint64_t others = 0;
        for (int32_t i = 0; i < k; i++) {
            if (i == mode) continue;
            const double x = std::floor(w[i] * scale * per + 0.5);
            counts[i] = x >= 0x1p64 ? ~uint64_t(0) : static_cast<uint64_t>(x);
            others += counts[i];
        }
        if (others == 0) {
            // One weight holds every word.
            only = mode;
            return true;
        }
        counts[mode] = 0 - others;
        return build_alias(counts, entry, bits);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

namespace {

const char msg_choice[] = "invalid arguments to tessary_choice";
const char msg_weights[] = "tessary_choice: weights must be finite and >= 0, and not all 0";
const char msg_too_many[] = "tessary_choice: more values asked without replacement than weights above 0";
const char msg_memory[] = "tessary_choice: out of memory";
const char msg_alias_draw[] = "invalid arguments to tessary_alias_draw";
const char msg_alias_weights[] = "tessary_alias_create: weights must be finite and >= 0, and not all 0";
const char msg_alias_memory[] = "tessary_alias_create: out of memory";

// Counts of w[0..k) in [0, max] (good) and above 0 (above), two at a time
// with SSE2 (compilers leave the plain loop scalar).
void count_weights(const double *w, int32_t k, int64_t &good, int64_t &above) {
    const double top = std::numeric_limits<double>::max();
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), vtop = _mm_set1_pd(top);
    __m128i g2 = _mm_setzero_si128(), a2 = _mm_setzero_si128();
    for (; i + 2 <= k; i += 2) {
        const __m128d v = _mm_loadu_pd(w + i);
        // A true comparison is a lane of all ones: -1 per lane.
        g2 = _mm_sub_epi64(g2, _mm_castpd_si128(_mm_and_pd(_mm_cmpge_pd(v, zero), _mm_cmple_pd(v, vtop))));
        a2 = _mm_sub_epi64(a2, _mm_castpd_si128(_mm_cmpgt_pd(v, zero)));
    }
    int64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), g2);
    good += lanes[0] + lanes[1];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), a2);
    above += lanes[0] + lanes[1];
#endif
    for (; i < k; i++) {
        good += w[i] >= 0.0 && w[i] <= top;
        above += w[i] > 0.0;
    }
}

// Valid weights: k >= 1, every weight finite and >= 0, one above 0. Counts
// the weights above 0.
bool weights_ok(const double *w, int32_t k, int64_t &positive) {
    positive = 0;
    if (!w || k < 1) return false;
    int64_t good = 0;
    count_weights(w, k, good, positive);
    return good == k && positive > 0;
}

// The alias table of the weights; false when memory runs out.
bool make_alias(const double *w, int32_t k, tessary_alias &t) {
    t.k = k;
    return weight_alias(w, k, t.entry, t.bits, t.only);
}

void alias_fill_part(const tessary_alias &t, int32_t *x, size_t n, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    const uint64_t *entry = t.entry.data();
    const int bits = t.bits;
    for (size_t i = 0; i < n;) {
        size_t run = n - i;
        const uint64_t *w = cur.run(run);
        if (t.only >= 0) {
            for (size_t j = 0; j < run; j++) x[i + j] = t.only;
        } else {
            for (size_t j = 0; j < run; j++) x[i + j] = static_cast<int32_t>(alias_pick(entry, bits, w[j]));
        }
        i += run;
    }
    cur.store();
}

void alias_fill(const tessary_alias &t, int32_t *x, size_t n, tessary_rng *rng) {
    if (!fill_words(rng, n, [&t, x](tessary_rng *g, size_t lo, size_t hi) { alias_fill_part(t, x + lo, hi - lo, g); }))
        alias_fill_part(t, x, n, rng);
}

// ---- The race ------------------------------------------------------------------------

constexpr int32_t block_len = 64;
constexpr int32_t group_len = 8;
constexpr size_t round_len = 256;

// Block sums are kept within [2^-960, 2^960], where a block's pick and its
// times keep every bit they should.
constexpr double sum_low = 0x1p-960;
constexpr double sum_high = 0x1p960;

struct race {
    const double *w = nullptr;
    int32_t k = 0;
    double scale = 1.0;  // of every block, 2^scale_exp, unless the block has a shift
    int scale_exp = 0;
    std::vector<double> sum;      // per block, at its scale
    std::vector<uint64_t> taken;  // per block, bit i: value 64 b + i has left
    // Per block, 0: the weights times scale; else times 2^(scale_exp +
    // shift), so that the block's rate is sum 2^-shift.
    std::vector<int32_t> shift;

    double weight(int32_t b, int32_t i) const {
        return shift[b] == 0 ? w[i] * scale : std::ldexp(w[i], scale_exp + shift[b]);
    }

    // Group g of block b: its values in order, from 0, those that left (and
    // places beyond k) counting nothing.
    double group_sum(int32_t b, int g) const {
        const int32_t first = b * block_len + g * group_len;
        const uint64_t gone = taken[b] >> (g * group_len);
        double acc = 0;
        if (shift[b] == 0) {
            for (int j = 0; j < group_len; j++)
                if (first + j < k && !((gone >> j) & 1)) acc += w[first + j] * scale;
        } else {
            for (int j = 0; j < group_len; j++)
                if (first + j < k && !((gone >> j) & 1)) acc += weight(b, first + j);
        }
        return acc;
    }

    // The eight group sums of block b into s, and the block's sum ((s0 +
    // s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)). A full block with nothing
    // taken sums without the checks (the same sums: 0 + x = x).
    double block_sum(int32_t b, double *s) const {
        const int32_t first = b * block_len;
        if (first + block_len <= k && taken[b] == 0 && scale == 1.0 && shift[b] == 0) {
            const double *v = w + first;
            for (int g = 0; g < 8; g++) {
                double acc = 0;
                for (int j = 0; j < group_len; j++) acc += v[g * group_len + j];
                s[g] = acc;
            }
        } else {
            for (int g = 0; g < 8; g++) s[g] = group_sum(b, g);
        }
        return combine(s);
    }

    static double combine(const double *s) { return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])); }

    // Block b's sum (s its group sums) kept within [sum_low, sum_high]:
    // beyond, the block takes a shift that puts its largest weight left in
    // [1, 2), and its sums again. A shift is a power of two: where nothing
    // was subnormal or infinite, it changes no comparison and no time.
    double settle(int32_t b, double *s, double total) {
        if (total >= sum_low && total <= sum_high) return total;
        const int32_t first = b * block_len;
        double top = 0;
        for (int j = 0; j < block_len && first + j < k; j++)
            if (!((taken[b] >> j) & 1) && w[first + j] > top) top = w[first + j];
        if (top == 0) return 0;
        shift[b] = -std::ilogb(top) - scale_exp;
        return block_sum(b, s);
    }

    // The value of block b that t (in [0, its sum)) falls on: groups first,
    // then the group's values; s holds the block's group sums. Where
    // rounding carries t past the end, the block's last value still in it
    // with a weight above 0.
    int32_t pick(int32_t b, const double *s, double t) const {
        const int32_t first = b * block_len;
        const uint64_t gone = taken[b];
        const bool plain = shift[b] == 0;
        for (int g = 0; g < 8; g++) {
            if (!(t < s[g])) {
                t -= s[g];
                continue;
            }
            for (int j = 0; j < group_len; j++) {
                const int32_t i = first + g * group_len + j;
                if (i >= k || ((gone >> (g * group_len + j)) & 1)) continue;
                const double x = plain ? w[i] * scale : weight(b, i);
                if (t < x) return i;
                t -= x;
            }
            break;
        }
        for (int32_t j = block_len - 1; j >= 0; j--) {
            const int32_t i = first + j;
            if (i < k && !((gone >> j) & 1) && weight(b, i) > 0) return i;
        }
        return -1;  // not reached: a block in the race has weight
    }
};

// The blocks' next times in a winner tree: leaf b holds block b (rank b),
// or nothing (rank above every block, time +inf); each inner node the
// better of its two children, the earlier time, ties to the lower rank. The
// root is the block that fires next. An update walks one path up, without
// the data-dependent descent of a heap.
struct winner_tree {
    std::vector<double> time;
    std::vector<uint32_t> rank;
    std::vector<uint32_t> node;  // node[1] the root; leaves at size + b
    uint32_t size = 1;

    // Without branches: the comparisons are random, a branch mispredicts.
    uint32_t better(uint32_t a, uint32_t b) const {
        const double ta = time[a], tb = time[b];
        const uint32_t take_b = static_cast<uint32_t>(tb < ta) |
                                (static_cast<uint32_t>(tb == ta) & static_cast<uint32_t>(rank[b] < rank[a]));
        const uint32_t m = 0u - take_b;
        return (b & m) | (a & ~m);
    }

    void build() {
        for (uint32_t i = size - 1; i >= 1; i--) node[i] = better(node[2 * i], node[2 * i + 1]);
    }
    // Leaf b changed: its path to the root again. The running winner stays
    // in registers and meets each level's other child, whose loads do not
    // wait for the levels below.
    void update(uint32_t b) {
        uint32_t cur = b, rc = rank[b];
        uint64_t tc = bits(time[b]);
        for (uint32_t i = size + b; i > 1; i /= 2) {
            const uint32_t sib = node[i ^ 1];
            const double ts = time[sib];
            const uint32_t rs = rank[sib];
            double t;
            std::memcpy(&t, &tc, sizeof t);
            const uint32_t take = static_cast<uint32_t>(ts < t) | (static_cast<uint32_t>(ts == t) & static_cast<uint32_t>(rs < rc));
            const uint32_t m = 0u - take;
            const uint64_t m64 = 0 - static_cast<uint64_t>(take);
            cur = (sib & m) | (cur & ~m);
            rc = (rs & m) | (rc & ~m);
            tc = (bits(ts) & m64) | (tc & ~m64);
            node[i / 2] = cur;
        }
    }
    static uint64_t bits(double d) {
        uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        return u;
    }
};

// n values of the sequential law (n <= the weights above 0); false when
// memory runs out, before anything is drawn.
enum class race_outcome { done, bad_weights, too_many, no_memory };

// Checks the weights (w not null, k >= 1) in the same pass that sums them,
// while each block is in the cache, before anything is drawn.
race_outcome without_replacement(int32_t *x, size_t n, const double *w, int32_t k, tessary_rng *rng) {
    race r;
    r.w = w;
    r.k = k;
    const int32_t blocks = (k + block_len - 1) / block_len;
    winner_tree tree;
    while (tree.size < static_cast<uint32_t>(blocks)) tree.size *= 2;
    try {
        r.sum.resize(static_cast<size_t>(blocks));
        r.taken.assign(static_cast<size_t>(blocks), 0);
        tree.time.assign(tree.size, std::numeric_limits<double>::infinity());
        tree.rank.assign(tree.size, ~uint32_t(0));
        tree.node.resize(2 * static_cast<size_t>(tree.size));
    } catch (const std::bad_alloc &) {
        return race_outcome::no_memory;
    }
    std::vector<int32_t> epoch;
    std::vector<double> late;  // per block: its next time in its epoch
    try {
        r.shift.assign(static_cast<size_t>(blocks), 0);
        epoch.assign(static_cast<size_t>(blocks), 0);
        late.assign(static_cast<size_t>(blocks), 0.0);
    } catch (const std::bad_alloc &) {
        return race_outcome::no_memory;
    }
    double s[8], total = 0;
    int64_t good = 0, above = 0;
    for (int32_t b = 0; b < blocks; b++) {
        total += r.sum[b] = r.block_sum(b, s);
        const int32_t first = b * block_len;
        count_weights(w + first, k - first < block_len ? k - first : block_len, good, above);
    }
    if (good != k || above == 0) return race_outcome::bad_weights;
    if (n > static_cast<uint64_t>(above)) return race_outcome::too_many;
    if (n == 0) {
        word_source ws(rng);  // drops a partly used word, as every call does
        ws.store();
        return race_outcome::done;
    }
    // Sums near the top of the range or beyond it, or so small that E / B
    // could overflow: the race on the weights times a power of two (exact),
    // which changes no order. Then each block's sum within [sum_low,
    // sum_high], by a shift of its own where it is not.
    if (!(total <= 0x1p960) || total < 0x1p-512) {
        r.scale_exp = total < 0x1p-512 ? 512 : -64;
        r.scale = std::ldexp(1.0, r.scale_exp);
        for (int32_t b = 0; b < blocks; b++) r.sum[b] = r.block_sum(b, s);
    }
    for (int32_t b = 0; b < blocks; b++) r.sum[b] = r.settle(b, s, r.sum[b]);

    // Block b's time after t (of epoch e) by e2 / its rate, the exponential
    // over its sum times 2^shift. Times beyond the double range go on in
    // epochs: a time is t 2^(1024 e), e the least epoch where t is finite.
    // The tree holds the times of the current epoch `now` and +inf for later
    // ones; when its root's time is +inf, the race moves to the least epoch
    // of a block still in it. Below the top of the range this is t + e2 / B.
    int32_t now = 0;
    auto set_time = [&](uint32_t b, int32_t e, double t, double e2) {
        const double q = e2 / r.sum[b];
        if (e == 0 && r.shift[b] == 0) {
            const double next_time = t + q;
            if (next_time <= std::numeric_limits<double>::max()) {
                tree.time[b] = next_time;  // epoch[b] is 0 already
                return;
            }
        }
        for (int32_t at = e;; at++) {
            const double base = at == e ? t : std::ldexp(t, -1024 * (at - e));
            const int32_t x = r.shift[b] - 1024 * at;
            const double next_time = base + (x == 0 ? q : std::ldexp(q, x));
            if (next_time <= std::numeric_limits<double>::max()) {
                epoch[b] = at;
                late[b] = next_time;
                tree.time[b] = at == now ? next_time : std::numeric_limits<double>::infinity();
                return;
            }
        }
    };
    auto next_epoch = [&] {
        int32_t least = std::numeric_limits<int32_t>::max();
        for (int32_t b = 0; b < blocks; b++)
            if (tree.rank[b] != ~uint32_t(0) && epoch[b] < least) least = epoch[b];
        now = least;
        for (int32_t b = 0; b < blocks; b++)
            if (tree.rank[b] != ~uint32_t(0) && epoch[b] == now) tree.time[b] = late[b];
        tree.build();
    };

    // The first times E / B, the exponentials made in the time array.
    fill_exp(tree.time.data(), static_cast<size_t>(blocks), rng);
    for (int32_t b = 0; b < blocks; b++) {
        if (r.sum[b] > 0) {
            set_time(static_cast<uint32_t>(b), 0, 0.0, tree.time[b]);
            tree.rank[b] = static_cast<uint32_t>(b);
        } else {
            tree.time[b] = std::numeric_limits<double>::infinity();
        }
    }
    for (uint32_t i = 0; i < tree.size; i++) tree.node[tree.size + i] = i;
    tree.build();
    // Rounds of up to 256 values: the exponentials of the round's next
    // times in one fill, then one word per value for its place in its block.
    double next[round_len];
    for (size_t done = 0; done < n; done += round_len) {
        const size_t len = n - done < round_len ? n - done : round_len;
        fill_exp(next, len, rng);
        word_source ws(rng);
        for (size_t i = 0; i < len; i++) {
            if (tree.time[tree.node[1]] == std::numeric_limits<double>::infinity()) next_epoch();
            const uint32_t b = tree.node[1];
            r.block_sum(static_cast<int32_t>(b), s);
            const int32_t v = r.pick(static_cast<int32_t>(b), s, ws.u53() * r.sum[b]);
            x[done + i] = v;
            // The value leaves: its group's sum and the block's sum again.
            const int j = v - static_cast<int32_t>(b) * block_len;
            r.taken[b] |= uint64_t(1) << j;
            s[j / group_len] = r.group_sum(static_cast<int32_t>(b), j / group_len);
            r.sum[b] = r.settle(static_cast<int32_t>(b), s, race::combine(s));
            if (r.sum[b] > 0) {
                set_time(b, now, tree.time[b], next[i]);
            } else {
                tree.time[b] = std::numeric_limits<double>::infinity();
                tree.rank[b] = ~uint32_t(0);
            }
            tree.update(b);
        }
        ws.store();
    }
    return race_outcome::done;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

tessary_alias *tessary_alias_create(const double *w, int32_t k, const char **error) {
    int64_t positive = 0;
    if (!weights_ok(w, k, positive)) {
        if (error) *error = msg_alias_weights;
        return nullptr;
    }
    tessary_alias *t = new (std::nothrow) tessary_alias;
    if (!t || !make_alias(w, k, *t)) {
        delete t;
        if (error) *error = msg_alias_memory;
        return nullptr;
    }
    if (error) *error = nullptr;
    return t;
}

void tessary_alias_free(tessary_alias *table) { delete table; }

bool tessary_alias_draw(int32_t *x, size_t n, const tessary_alias *table, tessary_rng *rng) {
    if (!sampler_entry(x, table != nullptr, msg_alias_draw, rng)) return false;
    alias_fill(*table, x, n, rng);
    return true;
}

bool tessary_choice(int32_t *x, size_t n, const double *w, int32_t k, bool replace, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_choice, rng) || !check_args(w && k >= 1, msg_weights, rng)) return false;
    if (replace) {
        int64_t positive = 0;
        tessary_alias t;
        if (!check_args(weights_ok(w, k, positive), msg_weights, rng) || !check_args(make_alias(w, k, t), msg_memory, rng))
            return false;
        alias_fill(t, x, n, rng);
        return true;
    }
    switch (without_replacement(x, n, w, k, rng)) {
    case race_outcome::bad_weights: return check_args(false, msg_weights, rng);
    case race_outcome::too_many: return check_args(false, msg_too_many, rng);
    case race_outcome::no_memory: return check_args(false, msg_memory, rng);
    case race_outcome::done: break;
    }
    return true;
}

}  // extern "C"
