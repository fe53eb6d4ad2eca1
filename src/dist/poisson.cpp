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
#include <limits>

#include "dist/discrete.h"

namespace {

const char msg_poisson[] = "invalid arguments to tessary_poisson";
const char msg_poisson_each[] = "invalid arguments to tessary_poisson_each";
const char msg_lambda[] = "tessary_poisson: lambda must be a number in [0, 2^60]";
const char msg_lambda_each[] = "tessary_poisson_each: every lambda must be a number in [0, 2^60]";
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

bool tessary_poisson_each(int64_t *x, size_t n, const double *lambda, tessary_rng *rng) {
    if (!sampler_entry(x, lambda || n == 0, msg_poisson_each, rng)) return false;
    bool ok = true;
    for (size_t i = 0; i < n; i++) ok = ok && lambda_ok(lambda[i]);
    if (!check_args(ok, msg_lambda_each, rng)) return false;
    word_source ws(rng);
    poisson_method m;
    for (size_t i = 0; i < n; i++) {
        if (lambda[i] == 0.0) {
            x[i] = 0;
            continue;
        }
        m.setup(lambda[i]);
        x[i] = m.draw(ws);
    }
    ws.store();
    return true;
}

}  // extern "C"

namespace {

struct geometric_params {
    double q;
};
double geometric_up(const void *ctx, int64_t) { return static_cast<const geometric_params *>(ctx)->q; }
double geometric_down(const void *ctx, int64_t) { return 1.0 / static_cast<const geometric_params *>(ctx)->q; }

}  // namespace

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
