// Binomial variates. A success probability above 1/2 is drawn as size minus
// a draw with 1 - p. Per value: inversion by sequential search from 0 while
// size * p < 10; beyond, Hoermann's BTRD ("The generation of binomial random
// variates", 1993): transformed rejection with a decomposition, the ratio
// recursion near the mode, a squeeze, and the final test against the
// saddle-point log-probability. With fixed parameters and enough values the
// table method (table.cpp) draws every value.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dist/discrete.h"

namespace tessary_impl {

namespace {

const char msg_binomial[] = "invalid arguments to tessary_binomial";
const char msg_binomial_args[] = "tessary_binomial: size must lie in [0, 2^53] and p in [0, 1]";

constexpr int64_t max_size = int64_t(1) << 53;

inline bool args_ok(int64_t size, double p) { return size >= 0 && size <= max_size && p >= 0.0 && p <= 1.0; }

struct binomial_ratios {
    int64_t n;
    double r, inv_r;  // p / q and q / p
};
double binomial_up(const void *ctx, int64_t k) {
    const binomial_ratios &b = *static_cast<const binomial_ratios *>(ctx);
    return static_cast<double>(b.n - k) / static_cast<double>(k + 1) * b.r;
}
double binomial_down(const void *ctx, int64_t k) {
    const binomial_ratios &b = *static_cast<const binomial_ratios *>(ctx);
    return static_cast<double>(k) / static_cast<double>(b.n - k + 1) * b.inv_r;
}

}  // namespace

void binomial_method::setup(int64_t size, double prob, double fail) {
    n = size;
    flip = prob > 0.5;
    p = flip ? fail : prob;
    q = flip ? prob : fail;
    ratio = p / q;
    const double nd = static_cast<double>(n);
    inversion = nd * p < 10.0;
    if (inversion) {
        q0 = bitexact_exp(nd * bitexact_log1p(-p));
        return;
    }
    have_mode_log = false;
    mode = static_cast<int64_t>(std::floor((nd + 1.0) * p));
    nr = (nd + 1.0) * ratio;
    npq = nd * p * q;
    const double sq = std::sqrt(npq);
    b = 1.15 + 2.53 * sq;
    a = -0.0873 + 0.0248 * b + 0.01 * p;
    alpha = (2.83 + 5.1 / b) * sq;
    vr = 0.92 - 4.2 / b;
    urvr = 0.86 * vr;
    // The candidate is floor(h(U) + n p + 1/2): the integer part of the
    // centre taken apart, as for the Poisson.
    const double c = nd * p + 0.5;
    const double w = std::floor(c);
    whole = static_cast<int64_t>(w);
    frac = c - w;
}

int64_t binomial_method::draw(word_source &ws) const {
    int64_t k = 0;
    if (inversion) {
        for (;;) {
            double u = ws.u53(), f = q0;
            bool found = false;
            for (k = 0;; k++) {
                if (u < f) {
                    found = true;
                    break;
                }
                u -= f;
                if (k == n) break;
                f = f * static_cast<double>(n - k) / static_cast<double>(k + 1) * ratio;
                if (f == 0.0) break;  // rounding left u beyond every probability: next word
            }
            if (found) break;
        }
        return flip ? n - k : k;
    }
    const double nd = static_cast<double>(n);
    for (;;) {
        double v = ws.u53(), u;
        if (v <= urvr) {
            u = v / vr - 0.43;
            k = whole + static_cast<int64_t>(std::floor((2.0 * a / (0.5 - std::fabs(u)) + b) * u + frac));
            break;
        }
        if (v >= vr) {
            u = ws.u53() - 0.5;
        } else {
            u = v / vr - 0.93;
            u = (u < 0 ? -0.5 : 0.5) - u;
            v = ws.u53() * vr;
        }
        const double us = 0.5 - std::fabs(u);
        const double t = std::floor((2.0 * a / us + b) * u + frac);
        if (!(t >= -static_cast<double>(whole) && t <= nd - static_cast<double>(whole))) continue;
        k = whole + static_cast<int64_t>(t);
        v = v * alpha / (a / (us * us) + b);
        const int64_t km = k > mode ? k - mode : mode - k;
        if (km <= 15) {
            // f(k) / f(mode) by the ratios f(i) / f(i - 1) = (n + 1) r / i - r.
            double f = 1.0;
            if (mode < k) {
                for (int64_t i = mode + 1; i <= k; i++) f *= nr / static_cast<double>(i) - ratio;
            } else if (mode > k) {
                for (int64_t i = k + 1; i <= mode; i++) v *= nr / static_cast<double>(i) - ratio;
            }
            if (v <= f) break;
            continue;
        }
        v = bitexact_log(v);
        const double kmd = static_cast<double>(km);
        const double rho = (kmd / npq) * (((kmd / 3.0 + 0.625) * kmd + 1.0 / 6.0) / npq + 0.5);
        const double tt = -kmd * kmd / (2.0 * npq);
        if (v < tt - rho) break;
        if (v > tt + rho) continue;
        if (!have_mode_log) {
            mode_log = log_binomial_pmf(mode, n, p, q);
            have_mode_log = true;
        }
        if (v <= log_binomial_pmf(k, n, p, q) - mode_log) break;
    }
    return flip ? n - k : k;
}

int64_t binomial_one(int64_t n, double p, double q, word_source &ws) {
    if (n == 0 || p == 0.0) return 0;
    if (q == 0.0) return n;
    binomial_method m;
    m.setup(n, p, q);
    return m.draw(ws);
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_binomial(int64_t *x, size_t n, int64_t size, double p, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_binomial, rng) || !check_args(args_ok(size, p), msg_binomial_args, rng))
        return false;
    word_source ws(rng);
    if (size == 0 || p == 0.0 || p == 1.0) {
        const int64_t v = p == 1.0 ? size : 0;
        for (size_t i = 0; i < n; i++) x[i] = v;
        ws.store();
        return true;
    }
    const double q = 1.0 - p;
    const double nd = static_cast<double>(size);
    if (table_pays(n, std::sqrt(nd * p * q))) {
        const binomial_ratios ratios{size, p / q, q / p};
        int64_t mode = static_cast<int64_t>(std::floor((nd + 1.0) * p));
        if (mode > size) mode = size;
        const ratio_law law{0, size, mode, &ratios, binomial_up, binomial_down, nullptr};
        if (draw_by_table(law, x, n, ws)) {
            ws.store();
            return true;
        }
    }
    binomial_method m;
    m.setup(size, p, q);
    for (size_t i = 0; i < n; i++) x[i] = m.draw(ws);
    ws.store();
    return true;
}

}  // extern "C"

namespace tessary_impl {

namespace {

// f^x by repeated squaring over the bits of x from the lowest, in this
// order everywhere.
double power_of(double f, int64_t x) {
    double p = 1.0, b = f;
    for (; x; x >>= 1) {
        if (x & 1) p *= b;
        b *= b;
    }
    return p;
}

}  // namespace

void thin_cell::setup(double least, int64_t lo, int64_t hi) {
    floor = least;
    ratio = (1.0 - least) / least;
    first = lo;
    power.resize(static_cast<size_t>(hi - lo + 1));
    for (size_t k = 0; k < power.size(); k++) power[k] = power_of(least, lo + static_cast<int64_t>(k));
}

int64_t thin_one(int64_t x, double keep, const thin_cell &c, word_source &ws) {
    if (x == 0 || keep == 1.0) return x;
    // floor^x, tabled over the cell's bulk.
    const uint64_t at = static_cast<uint64_t>(x - c.first);
    const double f = at < c.power.size() ? c.power[static_cast<size_t>(at)] : power_of(c.floor, x);
    if (!(f >= 0x1p-1000)) {  // the search could not end: a word per event, kept below keep
        int64_t kept = 0;
        for (int64_t e = 0; e < x; e++) kept += ws.u53() < keep;
        return kept;
    }
    // First stage: candidates for loss, binomial(x, 1 - floor), by inversion.
    int64_t candidates = 0;
    for (;;) {
        double u = ws.u53(), p = f;
        int64_t k = 0;
        for (;;) {
            if (u < p) break;
            u -= p;
            if (++k > x) break;
            p = p * (static_cast<double>(x - k + 1) / static_cast<double>(k)) * c.ratio;
            if (p == 0.0) {  // rounding left u beyond every probability: next word
                k = x + 1;
                break;
            }
        }
        if (k <= x) {
            candidates = k;
            break;
        }
    }
    // Second stage: a candidate is lost with (1 - keep) / (1 - floor).
    const double lose = (1.0 - keep) / (1.0 - c.floor);
    int64_t lost = 0;
    for (int64_t e = 0; e < candidates; e++) lost += ws.u53() < lose;
    return x - lost;
}

namespace {

// Binomial cells of p' = min(p, 1 - p) for one size m: p' in [j 2^-s,
// (j + 1) 2^-s) with 2^s at least 2m (so that m 2^-s <= 1/2), s from 4 to
// 20; sizes of 2^19 and more draw per value.
int binomial_cell_bits(int64_t m) {
    int s = 4;
    while (s <= 20 && (int64_t(1) << (s - 1)) < m) s++;
    return s;
}

}  // namespace

void binomial_varying(int64_t *x, uint64_t n, recycled size, recycled prob, uint64_t at, tessary_rng *rng) {
    word_source ws(rng);
    const bool one_size = size.len == 1 || std::all_of(size.p + 1, size.p + size.len, [&](double v) { return v == size.p[0]; });
    const int64_t m = static_cast<int64_t>(size.p[0]);
    const int s = one_size && n >= 64 ? binomial_cell_bits(m) : 21;  // fewer values: no cell could pay
    if (s > 20) {  // per value, as one-value tessary_binomial calls
        cycle cs(size, at), cp(prob, at);
        for (uint64_t i = 0; i < n; i++) {
            const double k = cs.next(), p = cp.next();
            x[i] = p == p ? binomial_one(static_cast<int64_t>(k), p, 1.0 - p, ws) : 0;
        }
        ws.store();
        return;
    }
    const double scale = std::ldexp(1.0, s);
    std::vector<uint32_t> count((size_t(1) << (s - 1)) + 1, 0);
    // The flip of binomial_method (1 - p is exact for p >= 1/2), without a branch.
    auto reduced = [](double p) { return std::min(p, 1.0 - p); };
    {
        cycle cp(prob, at);
        for (uint64_t i = 0; i < n; i++) {
            const double p = cp.next();
            if (m > 0 && p > 0.0 && p < 1.0) count[static_cast<size_t>(static_cast<int64_t>(reduced(p) * scale))]++;
        }
    }
    cell_tables<binomial_ratios> cells;
    const double md = static_cast<double>(m);
    cells.build(
        count,
        [&](size_t c, uint32_t k) {
            const double e = static_cast<double>(c + 1) / scale;
            return table_pays(k, std::sqrt(md * e * (1.0 - e)));
        },
        [&](size_t c, binomial_ratios &r, ratio_law &law) {
            const double e = static_cast<double>(c + 1) / scale, q = 1.0 - e;
            r = binomial_ratios{m, e / q, q / e};
            int64_t mode = static_cast<int64_t>(std::floor((md + 1.0) * e));
            if (mode > m) mode = m;
            law = ratio_law{0, m, mode, &r, binomial_up, binomial_down, nullptr};
            return true;
        });

    cycle cp(prob, at);
    cell_pool pool(cells);
    std::vector<double> ps(pool.block);
    // The cells' least keeps: j / (j + 1) for the cell [j, j + 1) 2^-s.
    const std::vector<thin_cell> thin =
        thin_cells(cells, [](uint32_t c) { return static_cast<double>(c) / static_cast<double>(c + 1); });
    // Each block: the pool's stream (its values in cells with a table, the
    // base law binomial(m, edge) at the cell's upper edge), then in order
    // each such value's thinning (thin_one, keep p' / edge; m minus it for
    // p above 1/2), then the values without a table, in order, by the
    // per-value method of one-value tessary_binomial calls.
    for (uint64_t b = 0; b < n; b += pool.block) {
        const size_t len = static_cast<size_t>(n - b < pool.block ? n - b : pool.block);
        pool.any_none = false;
        for (size_t i = 0; i < len; i++) {
            const double p = cp.next();
            ps[i] = p;
            uint32_t c = cell_pool::none;
            if (m > 0 && p > 0.0 && p < 1.0) {
                const uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(reduced(p) * scale));
                if (cells.drawn(k)) c = k;
            }
            pool.put(i, c);
        }
        if (!cells.live.empty()) {
            pool.draw(cells, ws);
            for (size_t i = 0; i < len; i++) {
                const uint32_t c = pool.cell[i];
                if (c == cell_pool::none) continue;
                const double p = ps[i];
                const int64_t v = thin_one(pool.take(i), reduced(p) / (static_cast<double>(c + 1) / scale), thin[size_t(cells.of[c])], ws);
                const int64_t flip = -static_cast<int64_t>(p > 0.5);  // all ones or 0
                x[b + i] = (v ^ flip) + (m & flip) - flip;            // m - v when flipped
            }
        }
        if (!pool.any_none) continue;
        for (size_t i = 0; i < len; i++) {
            if (pool.cell[i] != cell_pool::none) continue;
            const double p = ps[i];
            x[b + i] = p == p ? binomial_one(m, p, 1.0 - p, ws) : 0;
        }
    }
    ws.store();
}

}  // namespace tessary_impl
