// Weighted sampling of indices 0..k-1.
//
// With replacement: an alias table with integer thresholds (dist/table.cpp),
// one whole word per value; weight i gets round(w_i 2^64 / W) of the 2^64
// words (W the sum of the weights in index order), the largest weight (the
// first of equal ones) what rounding leaves.
//
// Without replacement, the sequential law (each value taken with probability
// proportional to its weight among the values not yet taken) as an
// exponential race: value i fires at an exponential time of rate w_i and
// the values come out in the order they fire. The race is run on blocks of
// 64 values: a block fires at rate B (the sum of its values' weights), and
// which of its values fired is a draw proportional to the weights; after a
// value leaves, the block's next time is the current one plus an exponential
// over its new sum, by the memorylessness of the exponential. A heap keeps
// the blocks by their next time (ties to the lower block). Words: the
// standard exponential fill of one value per block (the first times, E / B),
// then per value taken one word u for the value within the block (u B walked
// through the block's eight groups of eight, then the group's values) and
// one word v for the block's next time, E = -log(1 - v) (the library's own
// log1p).
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "dist/discrete.h"

struct tessary_alias {
    std::vector<uint64_t> entry;
    int bits = 1;
    int32_t k = 0;
    int32_t only = -1;  // >= 0: every draw gives this index
};

namespace {

const char msg_choice[] = "invalid arguments to tessary_choice";
const char msg_weights[] = "tessary_choice: weights must be finite and >= 0, and not all 0";
const char msg_too_many[] = "tessary_choice: more values asked without replacement than weights above 0";
const char msg_memory[] = "tessary_choice: out of memory";
const char msg_alias_draw[] = "invalid arguments to tessary_alias_draw";
const char msg_alias_weights[] = "tessary_alias_create: weights must be finite and >= 0, and not all 0";
const char msg_alias_memory[] = "tessary_alias_create: out of memory";

// Valid weights: k >= 1, every weight finite and >= 0, one above 0. Counts
// the weights above 0.
bool weights_ok(const double *w, int32_t k, int64_t &positive) {
    positive = 0;
    if (!w || k < 1) return false;
    bool ok = true;
    for (int32_t i = 0; i < k; i++) {
        ok &= w[i] >= 0.0 && w[i] <= 1.79769313486231570815e308;
        positive += w[i] > 0.0;
    }
    return ok && positive > 0;
}

// The alias table of the weights; false when memory runs out.
bool make_alias(const double *w, int32_t k, tessary_alias &t) {
    double total = 0;
    for (int32_t i = 0; i < k; i++) total += w[i];
    double scale = 1.0;
    if (std::isinf(total) || total < 0x1p-512) {
        // Weights near the top of the range, or so small that 2^64 / W would
        // overflow: the same sums at 2^-64 or 2^512 times the weights, which
        // is exact for every weight that matters.
        scale = std::isinf(total) ? 0x1p-64 : 0x1p512;
        total = 0;
        for (int32_t i = 0; i < k; i++) total += w[i] * scale;
    }
    const double per = 0x1p64 / total;
    int32_t mode = 0;
    for (int32_t i = 1; i < k; i++)
        if (w[i] > w[mode]) mode = i;
    try {
        std::vector<uint64_t> counts(static_cast<size_t>(k));
        uint64_t others = 0;
        for (int32_t i = 0; i < k; i++) {
            if (i == mode) continue;
            const double x = std::floor(w[i] * scale * per + 0.5);
            counts[i] = x >= 0x1p64 ? ~uint64_t(0) : static_cast<uint64_t>(x);
            others += counts[i];
        }
        t.k = k;
        if (others == 0) {
            // One weight holds every word.
            t.only = mode;
            return true;
        }
        counts[mode] = 0 - others;
        return build_alias(counts, t.entry, t.bits);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void alias_fill(const tessary_alias &t, int32_t *x, size_t n, tessary_rng *rng) {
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

// ---- The race ------------------------------------------------------------------------

constexpr int32_t block_len = 64;
constexpr int32_t group_len = 8;

struct race {
    const double *w = nullptr;
    int32_t k = 0;
    double scale = 1.0;
    std::vector<double> sum;      // per block
    std::vector<uint64_t> taken;  // per block, bit i: value 64 b + i has left

    double weight(int32_t i) const { return w[i] * scale; }

    // The eight group sums of block b (values that left count 0) and their
    // total ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
    double block_sum(int32_t b, double *s) const {
        const int32_t first = b * block_len;
        const uint64_t gone = taken[b];
        for (int g = 0; g < 8; g++) {
            double acc = 0;
            for (int j = 0; j < group_len; j++) {
                const int32_t i = first + g * group_len + j;
                if (i < k && !((gone >> (g * group_len + j)) & 1)) acc += weight(i);
            }
            s[g] = acc;
        }
        return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    }

    // The value of block b that t (in [0, its sum)) falls on: groups first,
    // then the group's values. Where rounding carries t past the end, the
    // block's last value still in it with a weight above 0.
    int32_t pick(int32_t b, double t) const {
        double s[8];
        block_sum(b, s);
        const int32_t first = b * block_len;
        const uint64_t gone = taken[b];
        for (int g = 0; g < 8; g++) {
            if (!(t < s[g])) {
                t -= s[g];
                continue;
            }
            for (int j = 0; j < group_len; j++) {
                const int32_t i = first + g * group_len + j;
                if (i >= k || ((gone >> (g * group_len + j)) & 1)) continue;
                const double x = weight(i);
                if (t < x) return i;
                t -= x;
            }
            break;
        }
        for (int32_t j = block_len - 1; j >= 0; j--) {
            const int32_t i = first + j;
            if (i < k && !((gone >> j) & 1) && weight(i) > 0) return i;
        }
        return -1;  // not reached: a block in the race has weight
    }
};

struct entrant {
    double time;
    int32_t block;
};
// The heap's order: the earliest time on top, ties to the lower block.
inline bool later(const entrant &a, const entrant &b) {
    return a.time > b.time || (a.time == b.time && a.block > b.block);
}

// n values of the sequential law (n <= the weights above 0); false when
// memory runs out, before anything is drawn.
bool without_replacement(int32_t *x, size_t n, const double *w, int32_t k, tessary_rng *rng) {
    if (n == 0) {
        word_source ws(rng);  // drops a partly used word, as every call does
        ws.store();
        return true;
    }
    race r;
    r.w = w;
    r.k = k;
    const int32_t blocks = (k + block_len - 1) / block_len;
    std::vector<double> first;
    std::vector<entrant> heap;
    try {
        r.sum.resize(static_cast<size_t>(blocks));
        r.taken.assign(static_cast<size_t>(blocks), 0);
        first.resize(static_cast<size_t>(blocks));
        heap.reserve(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc &) {
        return false;
    }
    double s[8], total = 0;
    for (int32_t b = 0; b < blocks; b++) total += r.sum[b] = r.block_sum(b, s);
    // Sums beyond the range, or so small that E / B could overflow: the race
    // on the weights times a power of two (exact), which changes no order.
    if (std::isinf(total) || total < 0x1p-512) {
        r.scale = std::isinf(total) ? 0x1p-64 : 0x1p512;
        for (int32_t b = 0; b < blocks; b++) r.sum[b] = r.block_sum(b, s);
    }
    fill_exp(first.data(), first.size(), rng);
    for (int32_t b = 0; b < blocks; b++)
        if (r.sum[b] > 0) heap.push_back({first[b] / r.sum[b], b});
    std::make_heap(heap.begin(), heap.end(), later);
    word_source ws(rng);
    for (size_t i = 0; i < n; i++) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const entrant e = heap.back();
        heap.pop_back();
        const int32_t b = e.block;
        const int32_t v = r.pick(b, ws.u53() * r.sum[b]);
        const double u = ws.u53();
        x[i] = v;
        r.taken[b] |= uint64_t(1) << (v - b * block_len);
        r.sum[b] = r.block_sum(b, s);
        if (r.sum[b] > 0) {
            heap.push_back({e.time + -bitexact_log1p(-u) / r.sum[b], b});
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
    ws.store();
    return true;
}

}  // namespace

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
    int64_t positive = 0;
    if (!sampler_entry(x, true, msg_choice, rng) || !check_args(weights_ok(w, k, positive), msg_weights, rng) ||
        !check_args(replace || n <= static_cast<uint64_t>(positive), msg_too_many, rng))
        return false;
    if (replace) {
        tessary_alias t;
        if (!check_args(make_alias(w, k, t), msg_memory, rng)) return false;
        alias_fill(t, x, n, rng);
        return true;
    }
    return check_args(without_replacement(x, n, w, k, rng), msg_memory, rng);
}

}  // extern "C"
