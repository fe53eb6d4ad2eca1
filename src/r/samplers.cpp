// The .Call routines that draw variates into a new R vector: find the
// generator, coerce the count and parameters, allocate, call once.
#include "binding.h"

namespace {

const char n_msg[] = "n must be non-negative";

// Shared frame of the samplers after the lookup, the count and the
// parameters: allocate the result, make one call into it, report a refusal
// (the protection released first).
template <typename Call>
SEXP draw_into(tessary_rng *rng, SEXPTYPE type, size_t n, const char *fallback, Call call) {
    SEXP x = PROTECT(alloc_result(type, static_cast<R_xlen_t>(n)));
    if (!call(x)) {
        UNPROTECT(1);
        report_failure(rng, fallback);
    }
    UNPROTECT(1);
    return x;
}

template <typename Call>
SEXP draw_doubles(tessary_rng *rng, size_t n, const char *fallback, Call call) {
    return draw_into(rng, REALSXP, n, fallback, [&](SEXP x) { return call(REAL(x), n); });
}

// R indices are 1-based.
void one_based(SEXP x) {
    int *p = INTEGER(x);
    for (R_xlen_t i = 0, n = XLENGTH(x); i < n; i++) p[i] += 1;
}

}  // namespace

extern "C" {

SEXP tessary_unif_R(SEXP ptr, SEXP n_, SEXP a_, SEXP b_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    double a = Rf_asReal(a_), b = Rf_asReal(b_);
    return draw_doubles(rng, n, "tessary_unif failed", [&](double *x, size_t len) {
        return a == 0.0 && b == 1.0 ? tessary_u01(x, len, rng) : tessary_unif(x, len, a, b, rng);
    });
}

SEXP tessary_normal_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP sigma_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    double mu = Rf_asReal(mu_), sigma = Rf_asReal(sigma_);
    return draw_doubles(rng, n, "tessary_normal failed", [&](double *x, size_t len) {
        return mu == 0.0 && sigma == 1.0 ? tessary_norm(x, len, rng)
                                         : tessary_normal(x, len, mu, sigma, rng);
    });
}

SEXP tessary_skew_normal_R(SEXP ptr, SEXP n_, SEXP xi_, SEXP omega_, SEXP alpha_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    double xi = Rf_asReal(xi_), omega = Rf_asReal(omega_), alpha = Rf_asReal(alpha_);
    return draw_doubles(rng, n, "tessary_skew_normal failed", [&](double *x, size_t len) {
        return tessary_skew_normal(x, len, xi, omega, alpha, rng);
    });
}

// Samplers with two real parameters after the count.
#define TWO_PARAM_SAMPLER(rname, fn, p1, p2)                                              \
    SEXP rname(SEXP ptr, SEXP n_, SEXP p1##_, SEXP p2##_) {                               \
        tessary_rng *rng = rng_arg(ptr);                                                  \
        size_t n = count_arg(n_, n_msg);                                                  \
        double p1 = Rf_asReal(p1##_), p2 = Rf_asReal(p2##_);                              \
        return draw_doubles(rng, n, #fn " failed",                                        \
                            [&](double *x, size_t len) { return fn(x, len, p1, p2, rng); }); \
    }

#define ONE_PARAM_SAMPLER(rname, fn, p1)                                                  \
    SEXP rname(SEXP ptr, SEXP n_, SEXP p1##_) {                                           \
        tessary_rng *rng = rng_arg(ptr);                                                  \
        size_t n = count_arg(n_, n_msg);                                                  \
        double p1 = Rf_asReal(p1##_);                                                     \
        return draw_doubles(rng, n, #fn " failed",                                        \
                            [&](double *x, size_t len) { return fn(x, len, p1, rng); });  \
    }

TWO_PARAM_SAMPLER(tessary_lognormal_R, tessary_lognormal, mu, sigma)
TWO_PARAM_SAMPLER(tessary_gumbel_R, tessary_gumbel, mu, beta)
TWO_PARAM_SAMPLER(tessary_pareto_R, tessary_pareto, xm, alpha)
TWO_PARAM_SAMPLER(tessary_gamma_R, tessary_gamma, shape, scale)
TWO_PARAM_SAMPLER(tessary_beta_R, tessary_beta, a, b)
TWO_PARAM_SAMPLER(tessary_f_R, tessary_f, d1, d2)
TWO_PARAM_SAMPLER(tessary_weibull_R, tessary_weibull, k, lambda)
ONE_PARAM_SAMPLER(tessary_exp_R, tessary_exp, scale)
ONE_PARAM_SAMPLER(tessary_chi2_R, tessary_chi2, df)
ONE_PARAM_SAMPLER(tessary_t_R, tessary_t, df)

SEXP tessary_int_R(SEXP ptr, SEXP n_, SEXP m_, SEXP upper_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    int m = Rf_asInteger(m_), upper = Rf_asInteger(upper_);  // NA arrives as INT_MIN
    return draw_into(rng, INTSXP, n, "tessary_int failed",
                     [&](SEXP x) { return tessary_int(INTEGER(x), n, m, upper, rng); });
}

SEXP tessary_perm_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    SEXP x = draw_into(rng, INTSXP, n, "tessary_perm failed", [&](SEXP x) {
        return tessary_perm(INTEGER(x), static_cast<int32_t>(n), rng);
    });
    one_based(x);
    return x;
}

SEXP tessary_sample_R(SEXP ptr, SEXP n_, SEXP k_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    size_t k = count_arg(k_, "k must be non-negative");
    SEXP x = draw_into(rng, INTSXP, k, "tessary_sample failed", [&](SEXP x) {
        return tessary_sample(INTEGER(x), static_cast<int32_t>(n), static_cast<int32_t>(k), rng);
    });
    one_based(x);
    return x;
}

SEXP tessary_raw_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    // bound 0: full-range bytes
    return draw_into(rng, RAWSXP, n, "tessary_uint8 failed",
                     [&](SEXP x) { return tessary_uint8(RAW(x), n, 0, rng); });
}

SEXP tessary_mvn_R(SEXP ptr, SEXP n_, SEXP Sigma, SEXP mu) {
    tessary_rng *rng = rng_arg(ptr);
    size_t n = count_arg(n_, n_msg);
    SEXP dim = Rf_getAttrib(Sigma, R_DimSymbol);
    if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2) Rf_error("Sigma must be a matrix");
    const int d = INTEGER(dim)[0];
    if (d != INTEGER(dim)[1] || d < 1) Rf_error("Sigma must be a non-empty square matrix");
    if (TYPEOF(Sigma) != REALSXP && TYPEOF(Sigma) != INTSXP) Rf_error("Sigma must be numeric");
    int nprot = 0;
    if (TYPEOF(Sigma) == INTSXP) {
        Sigma = PROTECT(Rf_coerceVector(Sigma, REALSXP));
        nprot++;
    }
    const double *mu_p = nullptr;
    if (mu != R_NilValue) {
        if (TYPEOF(mu) != REALSXP && TYPEOF(mu) != INTSXP) {
            UNPROTECT(nprot);
            Rf_error("mu must be numeric");
        }
        if (XLENGTH(mu) != d) {
            UNPROTECT(nprot);
            Rf_error("mu length must match Sigma");
        }
        if (TYPEOF(mu) == INTSXP) {
            mu = PROTECT(Rf_coerceVector(mu, REALSXP));
            nprot++;
        }
        mu_p = REAL(mu);
    }
    if (n > static_cast<size_t>(INT32_MAX)) {
        UNPROTECT(nprot);
        Rf_error("n must be non-negative");
    }
    SEXP X = PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(n), d));
    nprot++;
    double *xp = n > 0 ? REAL(X) : nullptr;  // an empty request passes no matrix
    if (!tessary_mvn("N", mu_p, REAL(Sigma), d, n, xp, static_cast<int>(n), nullptr, rng)) {
        UNPROTECT(nprot);
        report_failure(rng, "tessary_mvn failed");
    }
    UNPROTECT(nprot);
    return X;
}

}  // extern "C"
