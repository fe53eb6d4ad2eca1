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
// exact right tail, or per value inversion, floor(log u / log(1 - p)); with
// a p per value always the inversion, a vector of values at a time
// (geometric_kernels.h).
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <vector>

#include "core/isa.h"
#include "dist/discrete.h"

namespace tessary_impl {

// The geometric law's inversion per value, as wide as the instruction-set
// level in force allows (core/isa.h).
#define TESSARY_KERNELS "dist/geometric_kernels.h"
#include "core/isa_each.h"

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

void geometric_varying(int64_t *x, uint64_t n, recycled prob, uint64_t at, tessary_rng *rng) {
    const auto inverse = TESSARY_ISA_PICK(geometric_inverse);
    constexpr size_t block = 512;
    double ps[block];
    uint64_t words[block], by_value[block];
    bool none[block];
    word_source ws(rng);
    cycle l(prob, at);
    for (uint64_t b = 0; b < n; b += block) {
        const size_t len = static_cast<size_t>(n - b < block ? n - b : block);
        l.take(ps, len);
        size_t drawn = 0;
        for (size_t i = 0; i < len; i++) drawn += ps[i] < 1.0;
        for (size_t j = 0; j < drawn;) {
            size_t run = drawn - j;
            const uint64_t *w = ws.cur.run(run);
            std::copy(w, w + run, words + j);
            j += run;
        }
        if (drawn == len) {
            inverse(ps, words, x + b, len);
            continue;
        }
        // p = 1 (or NaN): 0, and no word; the others take the words in order.
        for (size_t i = 0, j = 0; i < len; i++) {
            none[i] = !(ps[i] < 1.0);
            by_value[i] = none[i] ? 0 : words[j++];
            if (none[i]) ps[i] = 0.5;
        }
        inverse(ps, by_value, x + b, len);
        for (size_t i = 0; i < len; i++)
            if (none[i]) x[b + i] = 0;
    }
    ws.store();
}

}  // namespace tessary_impl
