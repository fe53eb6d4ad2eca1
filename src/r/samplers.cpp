// The .Call routines that draw variates into a new R vector. They check
// their arguments as a whole (the generator, the count, parameters that are
// not numbers), with R's messages, in the name of the R function that makes
// the .Call. Samplers with parameters call the library's tessary_<law>_v,
// which recycles the parameters as R does and decides the numbers from the
// request alone (docs/reproducibility.md, "Parameters per value"): a value
// whose parameters the library refuses is NaN (NA for integers) with R's
// warning "NAs produced", as in R's r* functions.
#include "binding.h"

#include <climits>

namespace {

// The scales of rates, for tessary_exp_v and tessary_gamma_v: a rate's
// reciprocal, a rate of 0 (either sign) an infinite scale; the elements that
// values use, in the kept block of derived parameters.
param scales_of_rates(const param &rate, R_xlen_t n) {
    const R_xlen_t m = rate.len < n ? rate.len : n;
    double *s = static_cast<double *>(kept_scratch(scratch_derived, sz(m) * sizeof(double)));
    for (R_xlen_t i = 0; i < m; i++) s[i] = rate.p[i] == 0.0 ? inf : 1.0 / rate.p[i];
    return param{s, m, rate.name};
}

// A bound of tess_int as int32_t: integers and logicals as R holds them (NA
// is INT32_MIN), doubles converted into the kept block of their position
// (the elements that values use), INT32_MIN for anything that is not a
// whole number within R's integers.
struct int_bound {
    const int32_t *p;
    R_xlen_t len;
};

int_bound int_bound_arg(SEXP v, const char *name, int position, R_xlen_t n) {
    if (!numeric_arg(v)) Rf_error("invalid '%s' argument", name);
    const R_xlen_t len = XLENGTH(v);
    if (len == 0 || n == 0) return {nullptr, len};
    if (TYPEOF(v) == INTSXP) return {reinterpret_cast<const int32_t *>(INTEGER(v)), len};
    if (TYPEOF(v) == LGLSXP) return {reinterpret_cast<const int32_t *>(LOGICAL(v)), len};
    const R_xlen_t m = len < n ? len : n;
    const double *d = REAL(v);
    int32_t *b = static_cast<int32_t *>(kept_scratch(scratch_use(scratch_param + position), sz(m) * sizeof(int32_t)));
    for (R_xlen_t i = 0; i < m; i++) {
        const double x = d[i];
        b[i] = x >= -2147483647.0 && x <= 2147483647.0 && static_cast<double>(static_cast<int32_t>(x)) == x
                   ? static_cast<int32_t>(x)
                   : INT32_MIN;
    }
    return {b, m};
}

// Whether an element that values use is INT32_MIN (R's NA).
bool has_na(const int_bound &b, R_xlen_t n) {
    const R_xlen_t m = b.len < n ? b.len : n;
    bool na = false;
    for (R_xlen_t i = 0; i < m; i++) na |= b.p[i] == INT32_MIN;
    return na;
}

}  // namespace

extern "C" {

SEXP tess_unif_R(SEXP ptr, SEXP n_, SEXP a_, SEXP b_) {
    const v_request r = read_request(ptr, n_, {{a_, "min"}, {b_, "max"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_unif_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_unif_v failed");
}

SEXP tess_normal_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP sigma_) {
    const v_request r = read_request(ptr, n_, {{mu_, "mean"}, {sigma_, "sd"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_normal_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_normal_v failed");
}

// by_rate: value_ holds rates, taken as scales 1 / rate.
SEXP tess_exp_R(SEXP ptr, SEXP n_, SEXP value_, SEXP by_rate_) {
    const bool by_rate = Rf_asLogical(by_rate_) == 1;
    v_request r = read_request(ptr, n_, {{value_, by_rate ? "rate" : "scale"}});
    if (by_rate && r.n > 0 && !r.empty) r.p[0] = scales_of_rates(r.p[0], r.n);
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_exp_v(x, sz(r.n), V_ARG(0), s, r.rng);
    }, "tessary_exp_v failed");
}

SEXP tess_lognormal_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP sigma_) {
    const v_request r = read_request(ptr, n_, {{mu_, "meanlog"}, {sigma_, "sdlog"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_lognormal_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_lognormal_v failed");
}

SEXP tess_gumbel_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP beta_) {
    const v_request r = read_request(ptr, n_, {{mu_, "location"}, {beta_, "scale"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_gumbel_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_gumbel_v failed");
}

SEXP tess_pareto_R(SEXP ptr, SEXP n_, SEXP xm_, SEXP alpha_) {
    const v_request r = read_request(ptr, n_, {{xm_, "scale"}, {alpha_, "shape"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_pareto_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_pareto_v failed");
}

SEXP tess_weibull_R(SEXP ptr, SEXP n_, SEXP k_, SEXP lambda_) {
    const v_request r = read_request(ptr, n_, {{k_, "shape"}, {lambda_, "scale"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_weibull_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_weibull_v failed");
}

SEXP tess_skew_normal_R(SEXP ptr, SEXP n_, SEXP xi_, SEXP omega_, SEXP alpha_) {
    const v_request r = read_request(ptr, n_, {{xi_, "xi"}, {omega_, "omega"}, {alpha_, "alpha"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_skew_normal_v(x, sz(r.n), V_ARG(0), V_ARG(1), V_ARG(2), s, r.rng);
    }, "tessary_skew_normal_v failed");
}

SEXP tess_gamma_R(SEXP ptr, SEXP n_, SEXP shape_, SEXP value_, SEXP by_rate_) {
    const bool by_rate = Rf_asLogical(by_rate_) == 1;
    v_request r = read_request(ptr, n_, {{shape_, "shape"}, {value_, by_rate ? "rate" : "scale"}});
    if (by_rate && r.n > 0 && !r.empty) r.p[1] = scales_of_rates(r.p[1], r.n);
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_gamma_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_gamma_v failed");
}

SEXP tess_chi2_R(SEXP ptr, SEXP n_, SEXP df_) {
    const v_request r = read_request(ptr, n_, {{df_, "df"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_chi2_v(x, sz(r.n), V_ARG(0), s, r.rng);
    }, "tessary_chi2_v failed");
}

SEXP tess_beta_R(SEXP ptr, SEXP n_, SEXP a_, SEXP b_) {
    const v_request r = read_request(ptr, n_, {{a_, "shape1"}, {b_, "shape2"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_beta_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_beta_v failed");
}

SEXP tess_t_R(SEXP ptr, SEXP n_, SEXP df_) {
    const v_request r = read_request(ptr, n_, {{df_, "df"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_t_v(x, sz(r.n), V_ARG(0), s, r.rng);
    }, "tessary_t_v failed");
}

SEXP tess_f_R(SEXP ptr, SEXP n_, SEXP d1_, SEXP d2_) {
    const v_request r = read_request(ptr, n_, {{d1_, "df1"}, {d2_, "df2"}});
    return doubles_v(r, [&](double *x, unsigned char *s) {
        return tessary_f_v(x, sz(r.n), V_ARG(0), V_ARG(1), s, r.rng);
    }, "tessary_f_v failed");
}

// Bounds that are not whole numbers within R's integers (NA included) are
// marked for the library as values not to draw; a pair with min > max the
// library refuses itself. Either gives NA with R's warning.
SEXP tess_int_R(SEXP ptr, SEXP n_, SEXP m_, SEXP upper_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    const int_bound lo = int_bound_arg(m_, "min", 0, n), hi = int_bound_arg(upper_, "max", 1, n);
    if (n == 0) return Rf_allocVector(INTSXP, 0);
    SEXP x = PROTECT(alloc_result(INTSXP, n));
    int32_t *xp = reinterpret_cast<int32_t *>(INTEGER(x));
    bool na = false;
    if (lo.len == 0 || hi.len == 0) {
        std::fill(xp, xp + n, INT32_MIN);
        na = true;
    } else {
        auto draw = [&](unsigned char *s) { return tessary_int_v(xp, sz(n), lo.p, sz(lo.len), hi.p, sz(hi.len), s, rng); };
        unsigned char *status = nullptr;
        if (has_na(lo, n) || has_na(hi, n)) {
            status = static_cast<unsigned char *>(kept_scratch(scratch_values, sz(n)));
            for (R_xlen_t i = 0, a = 0, b = 0; i < n; i++) {
                status[i] = (lo.p[a] == INT32_MIN) | (hi.p[b] == INT32_MIN);
                if (++a == lo.len) a = 0;
                if (++b == hi.len) b = 0;
            }
            ok(draw(status), rng, "tessary_int_v failed");
        } else {
            status = draw_v(rng, n, draw, "tessary_int_v failed");
        }
        for (R_xlen_t i = 0; status && i < n && !na; i++) na = status[i] != 0;
    }
    trim_params();
    trim_scratch(scratch_values);
    if (na) Rf_warning("NAs produced");
    UNPROTECT(1);
    return x;
}

SEXP tess_perm_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = rng_arg(ptr);
    if (Rf_xlength(n_) != 1) Rf_error("invalid 'n' argument");  // one number, as sample.int's n
    const R_xlen_t n = count_arg(n_, "n", 2147483646.0, "a permutation has at most 2^31 - 2 values");
    SEXP x = PROTECT(alloc_result(INTSXP, n));
    int *xp = INTEGER(x);
    ok(tessary_perm(xp, static_cast<int32_t>(n), rng), rng, "tessary_perm failed");
    for (R_xlen_t i = 0; i < n; i++) xp[i] += 1;  // R indices are 1-based
    UNPROTECT(1);
    return x;
}

// The command-line tool's sample: the set from tessary_sample, put in the
// order of a permutation from tessary_perm drawn right after, so that every
// ordered tuple is equally likely. k <= n < 2^31.
static SEXP sample_set(tessary_rng *rng, R_xlen_t n, R_xlen_t k) {
    SEXP x = PROTECT(alloc_result(INTSXP, k));
    int *order = INTEGER(x);
    int32_t *chosen = reinterpret_cast<int32_t *>(R_alloc(k > 0 ? sz(k) : 1, sizeof(int32_t)));
    guarded(rng, [&] {
        ok(tessary_sample(chosen, static_cast<int32_t>(n), static_cast<int32_t>(k), rng), rng,
           "tessary_sample failed");
        ok(tessary_perm(order, static_cast<int32_t>(k), rng), rng, "tessary_perm failed");
    });
    for (R_xlen_t i = 0; i < k; i++) order[i] = chosen[order[i]] + 1;
    UNPROTECT(1);
    return x;
}

// sample.int(n, size, replace = TRUE): tessary_int(x, size, 1, n), drawn in
// chunks that give exactly one call's values. n < 2^31; n >= 1 unless size
// is 0, which draws nothing (sample(numeric(0), replace = TRUE) is empty).
static SEXP sample_replaced(tessary_rng *rng, R_xlen_t n, R_xlen_t size) {
    if (size == 0) return Rf_allocVector(INTSXP, 0);
    SEXP x = PROTECT(alloc_result(INTSXP, size));
    int *xp = INTEGER(x);
    in_chunks(rng, size, [&](R_xlen_t at, R_xlen_t len) {
        ok(tessary_int(xp + at, sz(len), 1, static_cast<int32_t>(n), rng), rng, "tessary_int failed");
    });
    UNPROTECT(1);
    return x;
}

// Populations above R's integers (up to 2^52, as doubles): k distinct
// values of 1..n in a uniformly random order (tessary_sample_long), as
// doubles.
static SEXP sample_long_set(tessary_rng *rng, R_xlen_t n, R_xlen_t k) {
    SEXP x = PROTECT(alloc_result(REALSXP, k));
    long long *v = reinterpret_cast<long long *>(R_alloc(k > 0 ? sz(k) : 1, sizeof(long long)));
    ok(tessary_sample_long(v, n, k, rng), rng, "tessary_sample_long failed");
    double *xp = REAL(x);
    for (R_xlen_t i = 0; i < k; i++) xp[i] = static_cast<double>(v[i] + 1);
    UNPROTECT(1);
    return x;
}

// sample.int(n, size, replace = TRUE) for n above R's integers:
// tessary_long_long(x, size, 1, n) as doubles, in chunks that give one
// call's values.
static SEXP sample_long_replaced(tessary_rng *rng, R_xlen_t n, R_xlen_t size) {
    SEXP x = PROTECT(alloc_result(REALSXP, size));
    double *xp = REAL(x);
    const R_xlen_t step = size < chunk ? size : chunk;
    long long *v = reinterpret_cast<long long *>(R_alloc(step > 0 ? sz(step) : 1, sizeof(long long)));
    in_chunks(rng, size, [&](R_xlen_t at, R_xlen_t len) {
        for (R_xlen_t done = 0; done < len; done += step) {
            const R_xlen_t part = len - done < step ? len - done : step;
            ok(tessary_long_long(v, sz(part), 1, n, rng), rng, "tessary_long_long failed");
            for (R_xlen_t i = 0; i < part; i++) xp[at + done + i] = static_cast<double>(v[i]);
        }
    });
    UNPROTECT(1);
    return x;
}

SEXP tess_sample_R(SEXP ptr, SEXP n_, SEXP k_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_, "n", 4503599627370496.0, "the population has at most 2^52 values");
    const R_xlen_t k = n > INT32_MAX ? count_arg(k_, "size")
                                     : count_arg(k_, "size", 2147483646.0, "a sample has at most 2^31 - 2 values");
    if (k > n) Rf_error("cannot take a sample larger than the population");
    return n > INT32_MAX ? sample_long_set(rng, n, k) : sample_set(rng, n, k);
}

SEXP tess_sample_replace_R(SEXP ptr, SEXP n_, SEXP size_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_, "n", 4503599627370496.0, "the population has at most 2^52 values");
    const R_xlen_t size = count_arg(size_, "size");
    if (n < 1 && size > 0) Rf_error("invalid first argument");
    return n > INT32_MAX ? sample_long_replaced(rng, n, size) : sample_replaced(rng, n, size);
}

// sample()'s checks of prob, doubles, in one pass: R's message, or null.
static const char *prob_problem(const double *w, R_xlen_t k, double size, bool replace) {
    R_xlen_t positive = 0;
    for (R_xlen_t i = 0; i < k; i++) {
        if (!std::isfinite(w[i])) return "NA in probability vector";
        if (w[i] < 0) return "negative probability";
        positive += w[i] > 0;
    }
    if (positive == 0 || (!replace && double(positive) < size)) return "too few positive probabilities";
    return nullptr;
}

// sample.int(n, size, replace, prob): tessary_choice, 1-based; prob has
// passed prob_problem and has 1 to 2^31 - 1 elements.
static SEXP sample_weighted(tessary_rng *rng, R_xlen_t size, const double *w, R_xlen_t k, bool replace) {
    SEXP x = PROTECT(alloc_result(INTSXP, size));
    int *xp = INTEGER(x);
    ok(tessary_choice(reinterpret_cast<int32_t *>(xp), sz(size), w, static_cast<int32_t>(k), replace, rng), rng,
       "tessary_choice failed");
    for (R_xlen_t i = 0; i < size; i++) xp[i] += 1;
    UNPROTECT(1);
    return x;
}

// NULL when prob (doubles) is fine, else R's message, which R raises in the
// name of the user's call.
SEXP tess_prob_check_R(SEXP prob_, SEXP size_, SEXP replace_) {
    const char *msg = prob_problem(REAL(prob_), XLENGTH(prob_), Rf_asReal(size_), Rf_asLogical(replace_) == 1);
    return msg ? Rf_mkString(msg) : R_NilValue;
}

// R has checked prob (tess_prob_check_R).
SEXP tess_choice_R(SEXP ptr, SEXP size_, SEXP prob_, SEXP replace_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t size = count_arg(size_, "size");
    if (TYPEOF(prob_) != REALSXP || XLENGTH(prob_) < 1 || XLENGTH(prob_) > INT_MAX)
        Rf_error("incorrect number of probabilities");
    return sample_weighted(rng, size, REAL(prob_), XLENGTH(prob_), Rf_asLogical(replace_) == 1);
}

// One number that is plainly a whole count up to max once truncated: a
// double or integer without class, not NA, at least least. Sets *out.
static bool plain_count(SEXP v, double least, double max, R_xlen_t *out) {
    if ((TYPEOF(v) != REALSXP && TYPEOF(v) != INTSXP) || XLENGTH(v) != 1 || OBJECT(v)) return false;
    double d = TYPEOF(v) == REALSXP ? REAL(v)[0] : INTEGER(v)[0] == NA_INTEGER ? NA_REAL : INTEGER(v)[0];
    if (!(d >= least && d <= max)) return false;  // NaN too
    *out = static_cast<R_xlen_t>(std::trunc(d));
    return true;
}

// sample(x, size, replace, prob) and sample.int(n, size, replace, prob) for
// arguments of the plain kind calls in a loop pass: a generator, one count
// (for sample(), x >= 1, which stands for 1:x), a size, TRUE or FALSE, and
// NULL or doubles without class for prob. Anything else, and anything R
// refuses, gives NULL having drawn nothing: R's checks then take the call
// and raise their errors in its name. Saves those checks' cost, which for a
// few values is most of a call's.
SEXP tess_sample_quick_R(SEXP ptr, SEXP x_, SEXP size_, SEXP replace_, SEXP from_one_, SEXP prob_) {
    tessary_rng *rng = tessary_rng_from_R(ptr);
    if (!rng) return R_NilValue;
    if (TYPEOF(replace_) != LGLSXP || XLENGTH(replace_) != 1 || LOGICAL(replace_)[0] == NA_LOGICAL)
        return R_NilValue;
    const bool replace = LOGICAL(replace_)[0] == 1;
    R_xlen_t n, size;
    if (!plain_count(x_, Rf_asLogical(from_one_) == 1 ? 1.0 : 0.0, 2147483647.0, &n)) return R_NilValue;
    if (!plain_count(size_, 0.0, replace ? 4503599627370496.0 : 2147483646.0, &size)) return R_NilValue;
    if (!replace && size > n) return R_NilValue;
    if (prob_ != R_NilValue) {
        if (TYPEOF(prob_) != REALSXP || OBJECT(prob_) || XLENGTH(prob_) != n || n < 1) return R_NilValue;
        if (prob_problem(REAL(prob_), n, double(size), replace)) return R_NilValue;
        return sample_weighted(rng, size, REAL(prob_), n, replace);
    }
    if (replace) return n < 1 && size > 0 ? R_NilValue : sample_replaced(rng, n, size);
    return sample_set(rng, n, size);
}

SEXP tess_raw_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    SEXP x = PROTECT(alloc_result(RAWSXP, n));
    Rbyte *xp = RAW(x);
    // bound 0: full-range bytes, a plain copy of the byte stream
    in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
        ok(tessary_uint8(xp + at, sz(len), 0, rng), rng, "tessary_uint8 failed");
    });
    UNPROTECT(1);
    return x;
}

// R has checked Sigma (finite, symmetric, positive semidefinite) and mu;
// the checks here keep a direct .Call safe.
SEXP tess_mvn_R(SEXP ptr, SEXP n_, SEXP Sigma, SEXP mu) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_, "n", 2147483647.0, "at most 2^31 - 1 draws");
    SEXP dim = Rf_getAttrib(Sigma, R_DimSymbol);
    if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2) Rf_error("'sigma' must be a numeric matrix");
    const int d = INTEGER(dim)[0];
    if (d != INTEGER(dim)[1] || d < 1) Rf_error("'sigma' must be a non-empty square matrix");
    if (TYPEOF(Sigma) != REALSXP) Rf_error("'sigma' must be a numeric matrix");
    const double *mu_p = nullptr;
    if (mu != R_NilValue) {
        if (TYPEOF(mu) != REALSXP || XLENGTH(mu) != d)
            Rf_error("'mean' must be a numeric vector of length ncol(sigma)");
        mu_p = REAL(mu);
    }
    SEXP X = PROTECT(Rf_allocMatrix(REALSXP, static_cast<int>(n), d));
    double *xp = n > 0 ? REAL(X) : nullptr;  // an empty request passes no matrix
    ok(tessary_mvn("N", mu_p, REAL(Sigma), d, sz(n), xp, static_cast<int>(n), nullptr, rng), rng,
       "tessary_mvn failed");
    UNPROTECT(1);
    return X;
}

}  // extern "C"
