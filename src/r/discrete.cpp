// The .Call routines of the discrete laws, the Cauchy, logistic and Laplace
// laws and the multinomial and Dirichlet laws. They check their arguments
// as a whole with R's messages and call the library, whose tessary_<law>_v
// recycle the parameters as R does (samplers.cpp).
//
// Counts are drawn as int64_t into a kept scratch block and handed back as
// R's integers when every one fits, as doubles otherwise (like
// rpois(1, 1e10)); a value not drawn (NA or refused parameters) is NA with
// R's warning "NAs produced".
#include "binding.h"

#include <climits>

namespace {

constexpr int64_t na_count = TESSARY_NA_COUNT;
constexpr double two53 = 9007199254740992.0;

// Counts are drawn into the kept scratch block of counts (binding.h), so
// that a call touches fresh memory only for its result: faulting in a new
// buffer each time cost as much as the drawing.
struct counts {
    int64_t *p;
    explicit counts(R_xlen_t n) : p(static_cast<int64_t *>(kept_scratch(scratch_counts, sz(n) * sizeof(int64_t)))) {}
};

// The n counts in c as an R vector: integers when all fit, else doubles,
// with R's warning "NAs produced" when there is an NA. The working blocks
// are released (when large) before the warning, which may not return.
SEXP finish_counts(const counts &c, R_xlen_t n) {
    bool na = false;
    PROTECT_INDEX at;
    SEXP out = alloc_result(INTSXP, n);
    PROTECT_WITH_INDEX(out, &at);
    int *o = INTEGER(out);
    R_xlen_t i = 0;
    for (; i < n; i++) {
        const int64_t v = c.p[i];
        if (v > INT_MAX) break;
        if (v == na_count) {
            na = true;
            o[i] = NA_INTEGER;
        } else {
            o[i] = static_cast<int>(v);
        }
    }
    if (i < n) {  // a value beyond R's integers: all as doubles
        out = alloc_result(REALSXP, n);
        REPROTECT(out, at);
        double *d = REAL(out);
        for (R_xlen_t j = 0; j < n; j++) {
            const int64_t v = c.p[j];
            if (v == na_count) na = true;
            d[j] = v == na_count ? NA_REAL : static_cast<double>(v);
        }
    }
    trim_scratch(scratch_counts);
    trim_scratch(scratch_values);
    trim_params();
    if (na) Rf_warning("NAs produced");
    UNPROTECT(1);
    return out;
}

// The counts of a request: draw(x, status) is the library's call.
template <class Draw>
SEXP counts_v(const v_request &r, Draw draw, const char *fallback) {
    if (r.n == 0) return Rf_allocVector(INTSXP, 0);
    counts c(r.n);
    if (r.empty)
        std::fill(c.p, c.p + r.n, na_count);
    else
        draw_v(r.rng, r.n, [&](unsigned char *s) { return draw(c.p, s); }, fallback);
    return finish_counts(c, r.n);
}

// The frame of the vector laws: the generator, n draws (at most 2^31 - 1)
// of k components, k the length of the parameter vector v (numbers, read as
// doubles), whose elements the law then checks.
struct vector_draws {
    tessary_rng *rng;
    R_xlen_t n;
    param v;
    int k = 0;
    vector_draws(SEXP ptr, SEXP n_) : rng(rng_arg(ptr)), n(count_arg(n_, "n", 2147483647.0, "at most 2^31 - 1 draws")) {}
    void read(SEXP v_, const char *name) {
        v = param_arg(v_, name, 0);
        if (v.len > INT_MAX) Rf_error("invalid '%s' argument", name);
        k = static_cast<int>(v.len);
    }
    void check_length() const {
        if (double(n) * k > 4503599627370496.0) Rf_error("'n' is too large: R vectors hold at most 2^52 values");
    }
};

}  // namespace

extern "C" {

SEXP tess_cauchy_R(SEXP ptr, SEXP n_, SEXP loc_, SEXP scale_) {
    const v_request r = read_request(ptr, n_, {{loc_, "location"}, {scale_, "scale"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_cauchy_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_cauchy_v failed");
}

SEXP tess_logistic_R(SEXP ptr, SEXP n_, SEXP loc_, SEXP scale_) {
    const v_request r = read_request(ptr, n_, {{loc_, "location"}, {scale_, "scale"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_logistic_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_logistic_v failed");
}

SEXP tess_laplace_R(SEXP ptr, SEXP n_, SEXP loc_, SEXP scale_) {
    const v_request r = read_request(ptr, n_, {{loc_, "location"}, {scale_, "scale"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_laplace_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_laplace_v failed");
}

SEXP tess_pois_R(SEXP ptr, SEXP n_, SEXP lambda_) {
    const v_request r = read_request(ptr, n_, {{lambda_, "lambda"}});
    return counts_v(r, [&](int64_t *x, unsigned char *s) {
        return tessary_poisson_v(x, sz(r.n), V_ARG(0), s, r.rng);
    }, "tessary_poisson_v failed");
}

SEXP tess_binom_R(SEXP ptr, SEXP n_, SEXP size_, SEXP prob_) {
    const v_request r = read_request(ptr, n_, {{size_, "size"}, {prob_, "prob"}});
    return counts_v(r, [&](int64_t *x, unsigned char *s) {
        return tessary_binomial_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_binomial_v failed");
}

SEXP tess_geom_R(SEXP ptr, SEXP n_, SEXP prob_) {
    const v_request r = read_request(ptr, n_, {{prob_, "prob"}});
    return counts_v(r, [&](int64_t *x, unsigned char *s) {
        return tessary_geometric_v(x, sz(r.n), V_ARG(0), s, r.rng);
    }, "tessary_geometric_v failed");
}

// by_mu: value_ is the mean, else the success probability.
SEXP tess_nbinom_R(SEXP ptr, SEXP n_, SEXP size_, SEXP value_, SEXP by_mu_) {
    const bool by_mu = Rf_asLogical(by_mu_) == 1;
    const v_request r = read_request(ptr, n_, {{size_, "size"}, {value_, by_mu ? "mu" : "prob"}});
    if (by_mu)
        return counts_v(r, [&](int64_t *x, unsigned char *s) {
            return tessary_nbinom_mu_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
        }, "tessary_nbinom_mu_v failed");
    return counts_v(r, [&](int64_t *x, unsigned char *s) {
        return tessary_nbinom_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_nbinom_v failed");
}

// R's rhyper(nn, m, n, k): m white, nb black, k drawn.
SEXP tess_hyper_R(SEXP ptr, SEXP nn_, SEXP m_, SEXP nb_, SEXP k_) {
    const v_request r = read_request(ptr, nn_, {{m_, "m"}, {nb_, "n"}, {k_, "k"}}, "nn");
    return counts_v(r, [&](int64_t *x, unsigned char *s) {
        return tessary_hyper_v(x, sz(r.n), V_ARG(0), V_ARG(1), V_ARG(2), s, r.rng);
    }, "tessary_hyper_v failed");
}

// rmultinom's checks and messages, in its order: size (a whole number in
// [0, 2^53]), then prob (finite, >= 0, not all 0); the result is K x n, one
// draw per column.
SEXP tess_multinom_R(SEXP ptr, SEXP n_, SEXP size_, SEXP prob_) {
    vector_draws d(ptr, n_);
    const double size = numeric_arg(size_) && XLENGTH(size_) == 1 ? Rf_asReal(size_) : NA_REAL;
    if (!(size >= 0 && size <= two53) || size != std::trunc(size)) Rf_error("invalid 'size' argument");
    d.read(prob_, "prob");
    const double *w = d.v.p;
    bool finite = true, negative = false, positive = false;
    for (int j = 0; j < d.k; j++) {
        finite &= std::isfinite(w[j]);
        negative |= w[j] < 0;
        positive |= w[j] > 0;
    }
    if (!finite) Rf_error("NA in probability vector");
    if (negative) Rf_error("negative probability");
    if (!positive) Rf_error("no positive probabilities");
    d.check_length();
    tessary_rng *rng = d.rng;
    const R_xlen_t n = d.n;
    const int k = d.k;
    counts c(n * k);
    ok(tessary_multinomial(c.p, sz(n), int64_t(size), w, k, rng), rng, "tessary_multinomial failed");
    trim_params();
    SEXP out = PROTECT(finish_counts(c, n * k));
    SEXP dim = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(dim)[0] = k;
    INTEGER(dim)[1] = static_cast<int>(n);
    Rf_setAttrib(out, R_DimSymbol, dim);
    UNPROTECT(2);
    return out;
}

// alpha finite and > 0; the result is n x K, one draw per row.
SEXP tess_dirichlet_R(SEXP ptr, SEXP n_, SEXP alpha_) {
    vector_draws d(ptr, n_);
    d.read(alpha_, "alpha");
    for (int j = 0; j < d.k; j++)
        if (!(d.v.p[j] > 0 && d.v.p[j] < inf)) Rf_error("invalid 'alpha' argument");
    d.check_length();
    tessary_rng *rng = d.rng;
    const R_xlen_t n = d.n;
    const int k = d.k;
    SEXP x = PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(n), k));
    double *rows = reinterpret_cast<double *>(R_alloc(n > 0 ? sz(n) * sz(k) : 1, sizeof(double)));
    ok(tessary_dirichlet(rows, sz(n), d.v.p, k, rng), rng, "tessary_dirichlet failed");
    trim_params();
    double *xp = REAL(x);
    for (R_xlen_t i = 0; i < n; i++)
        for (int j = 0; j < k; j++) xp[i + R_xlen_t(j) * n] = rows[i * k + j];
    UNPROTECT(1);
    return x;
}

}  // extern "C"
