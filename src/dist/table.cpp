// The table method of the discrete samplers: an alias table with integer
// thresholds (Walker's method, Vose's construction, in exact integer
// arithmetic) drawn with one word per value, and the exact treatment of the
// tails that the table leaves out.
//
// A table of 2^b columns splits the 2^64 words into 2^b columns of 2^(64-b)
// words each: the top b bits of a word pick the column, the other 64 - b
// bits are compared with the column's threshold, below which the word gives
// the column's own entry and otherwise its alias. Entry i thus comes up for
// exactly counts[i] of the 2^64 words: the integer construction loses
// nothing, and a column's threshold and alias share one 64-bit word (the
// threshold above the b low bits that hold the alias).
#include <cmath>
#include <limits>

#include "dist/discrete.h"

namespace tessary_impl {

namespace {

constexpr double tail_cut = 0x1p-60;  // a tail term below this share of its tail's sum ends the sum
constexpr double two64 = 0x1p64;

}  // namespace

bool build_alias(std::vector<uint64_t> &counts, std::vector<uint64_t> &entry, int &bits) {
    bits = 1;
    while ((uint64_t(1) << bits) < counts.size()) bits++;
    const size_t cols = size_t(1) << bits;
    try {
        counts.resize(cols, 0);
        entry.assign(cols, 0);
        std::vector<uint32_t> small, large;
        small.reserve(cols);
        large.reserve(cols);
        const uint64_t capacity = uint64_t(1) << (64 - bits);  // words per column
        for (size_t v = 0; v < cols; v++) (counts[v] < capacity ? small : large).push_back(static_cast<uint32_t>(v));
        // Each small entry fills its column's remainder from a large one.
        // The counts sum to 2^b capacities exactly, so when one list runs
        // out, every entry left in the other has exactly one capacity.
        while (!small.empty() && !large.empty()) {
            const uint32_t s = small.back();
            small.pop_back();
            const uint32_t l = large.back();
            entry[s] = (counts[s] << bits) | l;
            counts[l] -= capacity - counts[s];
            if (counts[l] < capacity) {
                large.pop_back();
                small.push_back(l);
            }
        }
        // A full column: the threshold 2^(64-b) - 1 and itself as alias, so
        // its last word gives it too.
        for (uint32_t v : large) entry[v] = ((capacity - 1) << bits) | v;
        for (uint32_t v : small) entry[v] = ((capacity - 1) << bits) | v;
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool build_law_table(const ratio_law &law, uint32_t max_values, law_table &t, double cut) {
    // Weights relative to the mode's, outward: the left side from the mode
    // down, the right side from the mode up. Each side ends at the first
    // weight below the cut (the tail's first term) or at the support's end.
    std::vector<double> left, right;  // left[i]: weight of mode - 1 - i
    double wmax = 1.0;
    double edge_left = 0, edge_right = 0;  // weight of the first value beyond the bulk
    int64_t lo = law.mode, hi = law.mode;
    // One side's walk (up: the right side): false when the bulk grows beyond
    // max_values values, the mode included.
    auto walk = [&](bool up, std::vector<double> &side, double &edge, int64_t &at) {
        double w = 1.0;
        while (up ? at < law.hi : at > law.lo) {
            const double r = up ? law.up(law.ctx, at) : law.down(law.ctx, at);
            w *= r;
            if (w < cut * wmax) {
                edge = w;
                break;
            }
            if (w > wmax) wmax = w;
            side.push_back(w);
            at += up ? 1 : -1;
            if (left.size() + right.size() + 1 > max_values) return false;
        }
        return true;
    };
    try {
        if (!walk(false, left, edge_left, lo) || !walk(true, right, edge_right, hi)) return false;
    } catch (const std::bad_alloc &) {
        return false;
    }
    const uint32_t values = static_cast<uint32_t>(left.size() + right.size() + 1);

    // The tails' sums, from the edge outward until a term no longer counts.
    auto tail_sum = [&](bool up, int64_t edge, double first, double &sum) {
        double term = first;
        int64_t k = edge;
        sum = 0;
        for (uint64_t steps = 0; term > 0; steps++) {
            sum += term;
            if (up ? k == law.hi : k == law.lo) break;
            if (steps > 4 * uint64_t(max_values)) return false;
            term *= up ? law.up(law.ctx, k) : law.down(law.ctx, k);
            k += up ? 1 : -1;
            if (term < tail_cut * sum) break;
        }
        return true;
    };
    t.left = tail_side();
    t.right = tail_side();
    double sum_left = 0, sum_right = 0;
    if (lo > law.lo && edge_left > 0) {
        t.left.present = true;
        t.left.edge = lo - 1;
        if (!tail_sum(false, t.left.edge, edge_left, sum_left)) return false;
    }
    if (hi < law.hi && edge_right > 0) {
        t.right.present = true;
        t.right.edge = hi + 1;
        if (!tail_sum(true, t.right.edge, edge_right, sum_right)) return false;
    }

    // Counts of 2^64 words: the total in a fixed order (bulk from its least
    // value up, then the left and the right tail), each bulk value's share
    // rounded, the mode taking what rounding leaves; each tail one count more
    // than its share (at least 1) and accepted with share / count.
    double total = 0;
    for (size_t i = left.size(); i-- > 0;) total += left[i];
    total += 1.0;
    for (double x : right) total += x;
    total += sum_left;
    total += sum_right;
    const double scale = two64 / total;
    std::vector<uint64_t> counts;
    try {
        counts.assign(size_t(values) + 2, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    auto rounded = [&](double w) {
        const double x = std::floor(w * scale + 0.5);
        return x >= two64 ? ~uint64_t(0) : static_cast<uint64_t>(x);
    };
    const size_t mode_index = left.size();
    for (size_t i = 0; i < left.size(); i++) counts[left.size() - 1 - i] = rounded(left[i]);
    for (size_t i = 0; i < right.size(); i++) counts[mode_index + 1 + i] = rounded(right[i]);
    auto escape = [&](tail_side &side, double sum, size_t index) {
        if (!side.present) return;
        const double x = sum * scale;
        const double c = std::ceil(x) < 1 ? 1 : std::ceil(x);
        counts[index] = static_cast<uint64_t>(c);
        side.accept = x / c;
    };
    escape(t.left, sum_left, values);
    escape(t.right, sum_right, size_t(values) + 1);
    uint64_t others = 0;
    for (size_t i = 0; i < counts.size(); i++)
        if (i != mode_index) others += counts[i];
    counts[mode_index] = 0 - others;

    // Envelopes of the tails: ratios that fall away from the mode, or the
    // law's own bound.
    if (t.right.present) {
        t.right.ratio = law.right_bound ? law.right_bound(law.ctx, t.right.edge)
                                        : (t.right.edge < law.hi ? law.up(law.ctx, t.right.edge) : 0.0);
        t.right.limit = law.hi - t.right.edge;
    }
    if (t.left.present) {
        t.left.ratio = t.left.edge > law.lo ? law.down(law.ctx, t.left.edge) : 0.0;
        t.left.limit = t.left.edge - law.lo;
    }
    for (tail_side *s : {&t.left, &t.right})
        s->log_ratio = s->ratio > 0 ? bitexact_log(s->ratio) : -std::numeric_limits<double>::infinity();

    t.values = values;
    t.base = lo;
    t.law = &law;
    return build_alias(counts, t.entry, t.bits);
}

namespace {

// A value from the tail of one side: a step count J from the geometric
// envelope w(edge) ratio^J (one word: J = floor(log u / log ratio) for u in
// (0, 1]), then one word v, accepted when v lies below w(edge + J) /
// (w(edge) ratio^J), the product of the law's ratios over the envelope's.
// Steps beyond the support's end are refused after both words.
int64_t tail_value(const ratio_law &law, const tail_side &side, bool up, word_source &ws) {
    for (;;) {
        const double u = 1.0 - ws.u53();
        const double jd = side.ratio > 0 ? std::floor(bitexact_log(u) / side.log_ratio) : 0.0;
        const double v = ws.u53();
        if (!(jd <= static_cast<double>(side.limit))) continue;
        const int64_t steps = static_cast<int64_t>(jd);
        double acc = 1.0;
        int64_t k = side.edge;
        for (int64_t i = 0; i < steps && acc > v; i++) {
            acc *= (up ? law.up(law.ctx, k) : law.down(law.ctx, k)) / side.ratio;
            k += up ? 1 : -1;
        }
        if (v < acc) return up ? side.edge + steps : side.edge - steps;
    }
}

}  // namespace

void draw_from_table(const law_table &t, int64_t *out, size_t n, word_source &ws) {
    const uint64_t *entry = t.entry.data();
    const int bits = t.bits;
    const uint32_t values = t.values;
    const int64_t base = t.base;
    size_t i = 0;
    while (i < n) {
        // A run of the buffer: every word makes a value until an escape.
        size_t run = n - i;
        const uint64_t *w = ws.cur.run(run);
        size_t j = 0;
        uint32_t v = 0;
        for (; j < run; j++) {
            v = alias_pick(entry, bits, w[j]);
            if (v >= values) break;
            out[i + j] = base + static_cast<int64_t>(v);
        }
        i += j;
        if (j == run) continue;
        ws.cur.c -= static_cast<uint32_t>(8 * (run - j - 1));  // the words after the escape's
        // An escape: its acceptance word, then the tail's draw; a refused
        // escape starts the value over.
        const bool up = v == values + 1;
        const tail_side &side = up ? t.right : t.left;
        if (ws.u53() < side.accept) out[i++] = tail_value(*t.law, side, up, ws);
    }
}

int64_t table_one(const law_table &t, word_source &ws) {
    for (;;) {
        const uint32_t v = alias_pick(t.entry.data(), t.bits, ws.next());
        if (v < t.values) return t.base + static_cast<int64_t>(v);
        const bool up = v == t.values + 1;
        const tail_side &side = up ? t.right : t.left;
        if (ws.u53() < side.accept) return tail_value(*t.law, side, up, ws);
    }
}

}  // namespace tessary_impl
