// Distributions obtained by transforming whole arrays of uniform, normal or
// exponential variates. Each transform is its own pass over the array, so
// the fills, the exp/log kernels and the arithmetic each run as tight loops.
// The kernels follow the generator's bitexact flag; everything else is
// plain rounded double arithmetic in the written order.
#include <cmath>

#include "dist/dist.h"

namespace tessary_impl {

namespace {

const char msg_lognormal[] = "invalid arguments to tessary_lognormal";
const char msg_gumbel[] = "invalid arguments to tessary_gumbel";
const char msg_pareto[] = "invalid arguments to tessary_pareto";
const char msg_weibull[] = "invalid arguments to tessary_weibull";
const char msg_skew_normal[] = "invalid arguments to tessary_skew_normal";

constexpr size_t skew_block = 128;

}  // namespace

void normal_map(double *y, size_t m, double mu, double sigma) {
    if (mu == 0.0 && sigma == 1.0) return;
    for (size_t i = 0; i < m; i++) y[i] = y[i] * sigma + mu;
}

void exp_map(double *y, size_t m, double scale) {
    if (scale == 1.0) return;
    for (size_t i = 0; i < m; i++) y[i] = y[i] * scale;
}

void lognormal_map(double *y, size_t m, double mu, double sigma, bool own) {
    normal_map(y, m, mu, sigma);
    exp_kernel(y, m, own);
}

void pareto_map(double *y, size_t m, double xm, double alpha, bool own) {
    for (size_t i = 0; i < m; i++) y[i] = y[i] / alpha;  // a true division
    exp_kernel(y, m, own);
    for (size_t i = 0; i < m; i++) y[i] = y[i] * xm;
}

void weibull_map(double *y, size_t m, double k, double lambda, bool own) {
    if (k == 1.0) {
        // E^(1/1): the exponentials themselves.
    } else if (k == 2.0) {
        // Correctly rounded, so independent of bitexact.
        for (size_t i = 0; i < m; i++) y[i] = std::sqrt(y[i]);
    } else {
        const double r = 1.0 / k;
        log_kernel(y, m, own);
        for (size_t i = 0; i < m; i++) y[i] = y[i] * r;
        exp_kernel(y, m, own);
    }
    if (lambda != 1.0)
        for (size_t i = 0; i < m; i++) y[i] = y[i] * lambda;
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_lognormal(double *x, size_t len, double mu, double sigma, tessary_rng *rng) {
    if (!sampler_entry(x, !(sigma <= 0.0), msg_lognormal, rng)) return false;
    fill_norm_threads(x, len, rng);
    const bool own = rng->bitexact;
    map_parts(x, len, rng, [=](double *y, size_t m) { lognormal_map(y, m, mu, sigma, own); });
    return true;
}

bool tessary_gumbel(double *x, size_t len, double mu, double beta, tessary_rng *rng) {
    if (!sampler_entry(x, !(beta <= 0.0), msg_gumbel, rng)) return false;
    const bool own = rng->bitexact;
    fill_u01_threads(x, len, rng);
    // A uniform of exactly 0 gives log 0 = -inf, then +inf, then -inf * beta.
    const double nbeta = -beta;
    map_parts(x, len, rng, [=](double *y, size_t m) {
        log_kernel(y, m, own);
        for (size_t i = 0; i < m; i++) y[i] = -y[i];
        log_kernel(y, m, own);
        for (size_t i = 0; i < m; i++) y[i] = y[i] * nbeta + mu;
    });
    return true;
}

bool tessary_pareto(double *x, size_t len, double xm, double alpha, tessary_rng *rng) {
    if (!sampler_entry(x, !(xm <= 0.0 || alpha <= 0.0), msg_pareto, rng)) return false;
    fill_exp_threads(x, len, rng);
    const bool own = rng->bitexact;
    map_parts(x, len, rng, [=](double *y, size_t m) { pareto_map(y, m, xm, alpha, own); });
    return true;
}

bool tessary_weibull(double *x, size_t len, double k, double lambda, tessary_rng *rng) {
    if (!sampler_entry(x, !(k <= 0.0 || lambda <= 0.0), msg_weibull, rng)) return false;
    fill_exp_threads(x, len, rng);
    const bool own = rng->bitexact;
    map_parts(x, len, rng, [=](double *y, size_t m) { weibull_map(y, m, k, lambda, own); });
    return true;
}

bool tessary_skew_normal(double *x, size_t len, double xi, double omega, double alpha,
                         tessary_rng *rng) {
    if (!sampler_entry(x, !(omega <= 0.0), msg_skew_normal, rng)) return false;
    const double d = std::sqrt(alpha * alpha + 1.0);
    double delta = alpha / d;
    double c = 1.0 / d;
    if (std::isinf(d) && std::isfinite(alpha)) {
        // alpha^2 overflowed (|alpha| above about 1.3e154), where
        // sqrt(alpha^2 + 1) is |alpha| to double precision.
        delta = alpha > 0 ? 1.0 : -1.0;
        c = 1.0 / std::fabs(alpha);
    }
    // All Z0 first, then the Z1 in blocks of 128 (drawn even when delta is 0).
    fill_norm_threads(x, len, rng);
    double z1[skew_block];
    for (size_t done = 0; done < len; done += skew_block) {
        const size_t m = len - done < skew_block ? len - done : skew_block;
        fill_norm(z1, m, rng);
        for (size_t i = 0; i < m; i++)
            x[done + i] = ((std::fabs(z1[i]) * delta) + (x[done + i] * c)) * omega + xi;
    }
    return true;
}

}  // extern "C"
