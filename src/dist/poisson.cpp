// Poisson and geometric variates.
//
// Poisson, per value: inversion by sequential search from 0 for lambda below
// 10; from 10 on Hoermann's transformed rejection with squeeze (PTRS, "The
// transformed rejection method for generating Poisson random variables",
// 1993), its final test against the saddle-point log-probability. With
// fixed lambda and enough values the table method (table.cpp) draws the
// bulk and the tails.
//
// Geometric (failures before the first success): the table method with its
// exact right tail, or per value inversion, floor(log u / log(1 - p)).
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

#include "dist/discrete.h"

namespace tessary_impl {

namespace {

const char msg_poisson[] = "invalid arguments to tessary_poisson";
const char msg_lambda[] = "tessary_poisson: lambda must be a number in [0, 2^60]";
const char msg_geometric[] = "invalid arguments to tessary_geometric";
const char msg_geometric_p[] = "tessary_geometric: p must be a number in [2^-57, 1]";

constexpr double max_lambda = 0x1p60;
constexpr double min_geometric_p = 0x1p-57;  // keeps every value below 2^63

inline bool lambda_ok(double lambda) { return lambda >= 0.0 && lambda <= max_lambda; }

double poisson_up(const void *ctx, int64_t k) {
    return *static_cast<const double *>(ctx) / static_cast<double>(k + 1);
}
double poisson_down(const void *ctx, int64_t k) {
    return static_cast<double>(k) / *static_cast<const double *>(ctx);
}

}  // namespace

void poisson_method::setup(double lam) {
    lambda = lam;
    inversion = lam < 10.0;
    if (inversion) {
        p0 = bitexact_exp(-lam);
        return;
    }
    // Only what the quick acceptance needs; the final test is rare (about
    // one attempt in seven) and takes its constant then.
    const double slam = std::sqrt(lam);
    log_lambda = 0.0;  // taken when the final test first needs it
    b = 0.931 + 2.53 * slam;
    a = -0.059 + 0.02483 * b;
    vr = 0.9277 - 3.6224 / (b - 2.0);
    // The candidate is floor(h(U) + lambda + 0.43), taken as the integer part
    // of lambda plus floor(h(U) + the rest), so that no rounding at the
    // magnitude of lambda moves the cell boundaries.
    const double w = std::floor(lam);
    whole = static_cast<int64_t>(w);
    shift = (lam - w) + 0.43;
}

int64_t poisson_method::draw(word_source &ws) {
    if (inversion) {
        for (;;) {
            double u = ws.u53(), p = p0;
            for (int64_t k = 0;; ) {
                if (u < p) return k;
                u -= p;
                k++;
                p = p * lambda / static_cast<double>(k);
                if (p == 0.0) break;  // rounding left u beyond every probability: next word
            }
        }
    }
    // Offsets below -lambda are no value; far above lambda the probability
    // is 0 to double precision, and the bound keeps the sum in range.
    const double offset_max = 0x1p62;
    for (;;) {
        const double U = ws.u53() - 0.5;
        const double V = ws.u53();
        const double us = 0.5 - std::fabs(U);
        const double t = std::floor((2.0 * a / us + b) * U + shift);
        if (!(t >= -static_cast<double>(whole) && t <= offset_max)) continue;
        const int64_t k = whole + static_cast<int64_t>(t);
        if (us >= 0.07 && V <= vr) return k;
        if (us < 0.013 && V > us) continue;
        // log(V alpha^-1 / (a / us^2 + b)) against log p(k): below 256 as
        // k log lambda - lambda - log k! (the table; the terms are small
        // enough not to cancel), beyond in the saddle-point form.
        const double inv_alpha = 1.1239 + 1.1328 / (b - 3.4);
        double lp;
        if (k < 256) {
            if (log_lambda == 0.0) log_lambda = bitexact_log(lambda);  // lambda >= 10: never 0 itself
            lp = static_cast<double>(k) * log_lambda - lambda - log_factorial_table[k];
        } else {
            lp = log_poisson_pmf(k, lambda);
        }
        if (bitexact_log(V * inv_alpha / (a / (us * us) + b)) <= lp) return k;
    }
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_poisson(int64_t *x, size_t n, double lambda, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_poisson, rng) || !check_args(lambda_ok(lambda), msg_lambda, rng)) return false;
    word_source ws(rng);
    if (lambda == 0.0) {
        for (size_t i = 0; i < n; i++) x[i] = 0;
        ws.store();
        return true;
    }
    if (table_pays(n, std::sqrt(lambda))) {
        const ratio_law law{0, std::numeric_limits<int64_t>::max(), static_cast<int64_t>(lambda), &lambda,
                            poisson_up, poisson_down, nullptr};
        if (draw_by_table(law, x, n, ws)) {
            ws.store();
            return true;
        }
    }
    poisson_method m;
    m.setup(lambda);
    for (size_t i = 0; i < n; i++) x[i] = m.draw(ws);
    ws.store();
    return true;
}

}  // extern "C"

namespace tessary_impl {

namespace {

constexpr size_t poisson_cells = size_t(1) << 16;

ratio_law poisson_law(double &lambda) {
    return ratio_law{0, std::numeric_limits<int64_t>::max(), static_cast<int64_t>(lambda), &lambda,
                     poisson_up, poisson_down, nullptr};
}

}  // namespace

void poisson_varying(int64_t *x, uint64_t n, recycled lambda, uint64_t at, tessary_rng *rng) {
    // Cells: the integer parts of the means below 2^16.
    const double top = static_cast<double>(poisson_cells);
    std::vector<uint32_t> count;
    if (n >= 64) {  // fewer values: no cell could pay for a table
        cycle l(lambda, at);
        for (uint64_t i = 0; i < n; i++) {
            const double v = l.next();
            if (!(v > 0 && v < top)) continue;
            const size_t k = static_cast<size_t>(static_cast<int64_t>(v));
            if (k >= count.size()) count.resize(k + 1, 0);
            count[k]++;
        }
    }
    // Cell 0 (means below 1) has the base law 0.
    cell_tables<double> cells;
    cells.build(
        count, [](size_t c, uint32_t k) { return table_pays(k, std::sqrt(static_cast<double>(c + 1))); },
        [](size_t c, double &lam, ratio_law &law) {
            lam = static_cast<double>(c);
            law = poisson_law(lam);
            return c > 0;
        });
    // Poisson(1), the events that the fractional parts thin.
    double one = 1.0;
    const ratio_law one_law = poisson_law(one);
    law_table events_table;
    if (!cells.live.empty() && !build_law_table(one_law, table_max_values, events_table)) cells.drop();

    word_source ws(rng);
    poisson_method m;
    cycle l(lambda, at);
    cell_pool pool(cells);
    std::vector<double> mean(pool.block);
    std::vector<int64_t> events(pool.block);
    std::vector<uint64_t> event_words;
    // Each block in four streams of words: the pool's (its values in cells
    // with a table); the event counts of those values with a fractional
    // part, in order, from the Poisson(1) table; one word per event, in
    // order; then its values without a table, in order, by the per-value
    // method.
    for (uint64_t b = 0; b < n; b += pool.block) {
        const size_t len = static_cast<size_t>(n - b < pool.block ? n - b : pool.block);
        size_t fractional = 0;
        pool.any_none = false;
        for (size_t i = 0; i < len; i++) {
            const double v = l.next();
            mean[i] = v;
            uint32_t c = cell_pool::none;
            if (v > 0 && v < top) {
                const uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(v));
                if (k < count.size() && cells.drawn(k)) c = k;
            }
            pool.put(i, c);
            fractional += c != cell_pool::none && v != static_cast<double>(c);
        }
        if (!cells.live.empty()) {
            pool.draw(cells, ws);
            draw_from_table(events_table, events.data(), fractional, ws);
            uint64_t total = 0;
            for (size_t j = 0; j < fractional; j++) total += static_cast<uint64_t>(events[j]);
            // Four zero words after them for the merge's reads.
            event_words.resize(static_cast<size_t>(total) + 4);
            for (size_t j = 0; j < total;) {
                size_t run = static_cast<size_t>(total) - j;
                const uint64_t *w = ws.cur.run(run);
                std::copy(w, w + run, event_words.begin() + static_cast<std::ptrdiff_t>(j));
                j += run;
            }
            std::fill(event_words.end() - 4, event_words.end(), 0);
            // In order: a value's base draw plus its events that a word
            // keeps (u53() < d).
            const uint64_t *ew = event_words.data();
            for (size_t i = 0, j = 0; i < len; i++) {
                const uint32_t c = pool.cell[i];
                if (c == cell_pool::none) continue;
                int64_t k = pool.take(i);
                const double d = mean[i] - static_cast<double>(c);
                if (d > 0) {
                    const int64_t e = events[j++];
                    // u53() < d as (w >> 11) < d 2^53, both exact doubles.
                    const double below = d * 0x1p53;
                    auto kept = [&](int t) { return static_cast<double>(static_cast<int64_t>(ew[t] >> 11)) < below; };
                    if (e <= 4) {
                        k += (e > 0) & kept(0);
                        k += (e > 1) & kept(1);
                        k += (e > 2) & kept(2);
                        k += (e > 3) & kept(3);
                    } else {
                        for (int64_t t = 0; t < e; t++) k += kept(static_cast<int>(t));
                    }
                    ew += e;
                }
                x[b + i] = k;
            }
        }
        if (!pool.any_none) continue;
        for (size_t i = 0; i < len; i++) {
            if (pool.cell[i] != cell_pool::none) continue;
            const double v = mean[i];
            if (v > 0) {
                m.setup(v);
                x[b + i] = m.draw(ws);
            } else {
                x[b + i] = 0;
            }
        }
    }
    ws.store();
}

namespace {

struct geometric_params {
    double q;
};
double geometric_up(const void *ctx, int64_t) { return static_cast<const geometric_params *>(ctx)->q; }
double geometric_down(const void *ctx, int64_t) { return 1.0 / static_cast<const geometric_params *>(ctx)->q; }

}  // namespace

}  // namespace tessary_impl

extern "C" {

bool tessary_geometric(int64_t *x, size_t n, double p, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_geometric, rng) ||
        !check_args(p >= min_geometric_p && p <= 1.0, msg_geometric_p, rng))
        return false;
    word_source ws(rng);
    if (p == 1.0) {
        for (size_t i = 0; i < n; i++) x[i] = 0;
        ws.store();
        return true;
    }
    const geometric_params g{1.0 - p};
    if (table_pays(n, std::sqrt(g.q) / p)) {
        const ratio_law law{0, std::numeric_limits<int64_t>::max(), 0, &g, geometric_up, geometric_down, nullptr};
        if (draw_by_table(law, x, n, ws)) {
            ws.store();
            return true;
        }
    }
    // Inversion: u in (0, 1]; u = 1 gives 0.
    const double log_q = bitexact_log1p(-p);
    for (size_t i = 0; i < n; i++) {
        const double u = 1.0 - ws.u53();
        x[i] = static_cast<int64_t>(std::floor(bitexact_log(u) / log_q));
    }
    ws.store();
    return true;
}

}  // extern "C"

namespace tessary_impl {

namespace {

// Geometric cells: p in [2^e (1 + j/16), 2^e (1 + (j + 1)/16)) for p in
// [2^-57, 1), the exponent and the top four bits of the fraction; the cell's
// edge, its base law's p, is the upper end (1 for the last cell).
constexpr octave_cells geometric_octaves{-57, 4};
constexpr size_t geometric_cells = 57 * 16;
inline uint32_t geometric_cell(double p) { return geometric_octaves.cell(p); }
inline double geometric_edge(size_t cell) { return geometric_octaves.edge(cell); }

}  // namespace

void geometric_varying(int64_t *x, uint64_t n, recycled prob, uint64_t at, tessary_rng *rng) {
    // (Fewer than 64 values: no cell could pay for a table.)
    std::vector<uint32_t> count(n >= 64 ? geometric_cells : 0, 0);
    if (n >= 64) {
        // Four tallies side by side (one per value mod 4, and a slot past
        // the cells for 1 and NaN), so that equal cells in a row do not
        // wait on each other.
        constexpr size_t stride = geometric_cells + 1;
        std::vector<uint32_t> part(4 * stride, 0);
        cycle l(prob, at);
        uint64_t i = 0;
        for (; i + 4 <= n; i += 4) {
            for (size_t r = 0; r < 4; r++) {
                const double p = l.next();
                part[r * stride + (p < 1.0 ? geometric_cell(p) : geometric_cells)]++;
            }
        }
        for (; i < n; i++) {
            const double p = l.next();
            part[p < 1.0 ? geometric_cell(p) : geometric_cells]++;
        }
        for (size_t c = 0; c < geometric_cells; c++)
            count[c] = part[c] + part[stride + c] + part[2 * stride + c] + part[3 * stride + c];
    }
    // The last cell's base law is 0 alone (p = 1).
    cell_tables<geometric_params> cells;
    cells.build(
        count,
        [](size_t c, uint32_t k) {
            const double e = geometric_edge(c);
            return table_pays(k, std::sqrt(1.0 - e) / e);
        },
        [](size_t c, geometric_params &g, ratio_law &law) {
            const double e = geometric_edge(c);
            g.q = 1.0 - e;
            law = ratio_law{0, std::numeric_limits<int64_t>::max(), 0, &g, geometric_up, geometric_down, nullptr};
            return e < 1.0;
        });

    word_source ws(rng);
    cycle l(prob, at);
    cell_pool pool(cells);
    std::vector<double> ps(pool.block);
    // Each block: the pool's stream (its values in cells with a table), then
    // in order each such value's thinning: a success of the base law is
    // kept when a word's u53() lies below p / edge, else it counts as a
    // failure and the base law draws again (table_one); then the values
    // without a table, in order, by inversion with one word,
    // floor(log(1 - u53()) / log1p(-p)).
    for (uint64_t b = 0; b < n; b += pool.block) {
        const size_t len = static_cast<size_t>(n - b < pool.block ? n - b : pool.block);
        pool.any_none = false;
        for (size_t i = 0; i < len; i++) {
            const double p = l.next();
            ps[i] = p;
            const uint32_t c = p < 1.0 ? geometric_cell(p) : cell_pool::none;
            pool.put(i, c != cell_pool::none && cells.drawn(c) ? c : cell_pool::none);
        }
        if (!cells.live.empty()) {
            pool.draw(cells, ws);
            for (size_t i = 0; i < len; i++) {
                const uint32_t c = pool.cell[i];
                if (c == cell_pool::none) continue;
                int64_t k = pool.take(i);
                const double keep = ps[i] / geometric_edge(c);
                while (!(ws.u53() < keep)) k += 1 + (cells.of[c] >= 0 ? table_one(cells.at(c), ws) : 0);
                x[b + i] = k;
            }
        }
        if (!pool.any_none) continue;
        for (size_t i = 0; i < len; i++) {
            if (pool.cell[i] != cell_pool::none) continue;
            const double p = ps[i];
            if (p < 1.0) {
                const double u = 1.0 - ws.u53();
                x[b + i] = static_cast<int64_t>(std::floor(bitexact_log(u) / bitexact_log1p(-p)));
            } else {
                x[b + i] = 0;
            }
        }
    }
    ws.store();
}

}  // namespace tessary_impl
