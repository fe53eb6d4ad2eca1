// Binomial variates. A success probability above 1/2 is drawn as size minus
// a draw with 1 - p. Per value: inversion by sequential search from 0 while
// size * p < 10; beyond, Hoermann's BTRD ("The generation of binomial random
// variates", 1993): transformed rejection with a decomposition, the ratio
// recursion near the mode, a squeeze, and the final test against the
// saddle-point log-probability. With fixed parameters and enough values the
// table method (table.cpp) draws every value.
#include <cmath>

#include "dist/discrete.h"

namespace {

const char msg_binomial[] = "invalid arguments to tessary_binomial";
const char msg_binomial_args[] = "tessary_binomial: size must lie in [0, 2^53] and p in [0, 1]";
const char msg_binomial_each[] = "invalid arguments to tessary_binomial_each";
const char msg_binomial_each_args[] = "tessary_binomial_each: every size must lie in [0, 2^53] and every p in [0, 1]";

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

bool tessary_binomial_each(int64_t *x, size_t n, const int64_t *size, const double *p, tessary_rng *rng) {
    if (!sampler_entry(x, (size && p) || n == 0, msg_binomial_each, rng)) return false;
    bool ok = true;
    for (size_t i = 0; i < n; i++) ok = ok && args_ok(size[i], p[i]);
    if (!check_args(ok, msg_binomial_each_args, rng)) return false;
    word_source ws(rng);
    for (size_t i = 0; i < n; i++) x[i] = binomial_one(size[i], p[i], 1.0 - p[i], ws);
    ws.store();
    return true;
}

}  // extern "C"
