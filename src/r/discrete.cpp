// The .Call routines of the discrete laws, the Cauchy, logistic and Laplace
// laws and the multinomial and Dirichlet laws. They check their arguments
// (types, lengths and values, with R's messages), recycle and draw.
//
// Recycling keeps the rule of samplers.cpp: a vector of equal parameters
// gives exactly what the single parameter gives, which is one library call
// for the whole request. Vectors with a short period or few distinct values
// call the library once per position or per distinct value (frame.h).
// Other vectors of the Poisson, binomial, geometric and (for one size)
// negative binomial laws go to the library's samplers with a parameter per
// value (poisson_varying and its siblings, dist/discrete.h) in chunks of
// 2^20 values; the other laws call the library once per run of consecutive
// values with equal parameters. A fixed-parameter call's values depend on
// its n (the table method), so no request of one parameter is ever split
// into chunks.
//
// Counts are drawn as int64_t into the memory of a double vector and handed
// back as R's integers when every one fits, as doubles otherwise (like
// rpois(1, 1e10)); a value from NA or NaN parameters is NA.
#include "binding.h"
#include "frame.h"

#include "dist/discrete.h"  // the laws with a parameter per value

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t na_count = INT64_MIN;  // a count from NA parameters
constexpr double two53 = 9007199254740992.0;
constexpr double two60 = 1152921504606846976.0;
constexpr double two_m57 = 1.0 / 144115188075855872.0;

// Counts are drawn into the kept scratch block of counts (binding.h), so
// that a call touches fresh memory only for its result: faulting in a new
// buffer each time cost as much as the drawing.
struct counts {
    int64_t *p;
    explicit counts(R_xlen_t n) : p(static_cast<int64_t *>(kept_scratch(scratch_counts, sz(n) * sizeof(int64_t)))) {}
};

// The counts as an R vector: integers when all fit, else doubles, with
// R's warning "NAs produced" when there is an NA. Count i is read.at(i),
// asked for in increasing order from 0, and again from 0 after
// read.restart() when the counts go into doubles. The working blocks are
// released (when large) before the warning, which may not return.
template <class Read>
SEXP counts_vector(R_xlen_t n, Read read) {
    bool na = false;
    PROTECT_INDEX at;
    SEXP out = alloc_result(INTSXP, n);
    PROTECT_WITH_INDEX(out, &at);
    int *o = INTEGER(out);
    R_xlen_t i = 0;
    for (; i < n; i++) {
        const int64_t v = read.at(i);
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
        read.restart();
        for (R_xlen_t j = 0; j < n; j++) {
            const int64_t v = read.at(j);
            if (v == na_count) na = true;
            d[j] = v == na_count ? NA_REAL : static_cast<double>(v);
        }
    }
    trim_scratch(scratch_groups);
    trim_scratch(scratch_counts);
    trim_params();
    if (na) Rf_warning("NAs produced");
    UNPROTECT(1);
    return out;
}

// The counts in c in the values' order.
SEXP finish_counts(const counts &c, R_xlen_t n) {
    struct {
        const int64_t *p;
        int64_t at(R_xlen_t i) const { return p[i]; }
        void restart() {}
    } read{c.p};
    return counts_vector(n, read);
}

// The counts that draw_positions left in c by position of a period p.
SEXP finish_counts(const counts &c, R_xlen_t n, R_xlen_t p) {
    R_xlen_t *start = reinterpret_cast<R_xlen_t *>(R_alloc(sz(p), sizeof(R_xlen_t)));
    for (R_xlen_t j = 0, at = 0; j < p; j++) {
        start[j] = at;
        at += position_count(n, p, j);
    }
    struct {
        const int64_t *v;
        const R_xlen_t *start;
        R_xlen_t p, j, k;
        int64_t at(R_xlen_t) {
            const int64_t x = v[start[j] + k];
            if (++j == p) {
                j = 0;
                k++;
            }
            return x;
        }
        void restart() { j = k = 0; }
    } read{c.p, start, p, 0, 0};
    return counts_vector(n, read);
}

// The counts that draw_distinct left in c by triple.
SEXP finish_counts(const counts &c, R_xlen_t n, const distinct_spread &s) {
    struct {
        const int64_t *p;
        const distinct_spread &s;
        R_xlen_t *next;
        int64_t at(R_xlen_t i) { return p[next[s.group[i]]++]; }
        void restart() { std::copy(s.start, s.start + s.d, next); }
    } read{c.p, s, reinterpret_cast<R_xlen_t *>(R_alloc(sz(s.d), sizeof(R_xlen_t)))};
    read.restart();
    return counts_vector(n, read);
}

inline void fill_na(int64_t *p, R_xlen_t len) { std::fill(p, p + len, na_count); }

// The checks of a count law's parameter, in one branch-free pass so that a
// long vector costs one read of its elements. NaN passes every check (it
// gives NA). In order of precedence: the rule, whole numbers where whole,
// +Inf where finite or whole ("invalid 'name' argument"); above max
// ("'name' is too large: too_large"); below least ("'name' is too small:
// too_small"). Returns whether a used element is NaN.
struct count_rule {
    rule r;
    bool whole = false, finite = false;
    double max = inf;
    const char *too_large = nullptr;
    double least = 0;
    const char *too_small = nullptr;
};

inline bool check_count(const param &a, R_xlen_t n, const count_rule &c) {
    const param_scan f = scan_param(a.p, used(a, n), c.r, c.max, c.least, c.whole);
    if (f.excluded || f.fraction || ((c.finite || c.whole) && f.infinite)) Rf_error("invalid '%s' argument", a.name);
    if (f.big) Rf_error("'%s' is too large: %s", a.name, c.too_large);
    if (f.small) Rf_error("'%s' is too small: %s", a.name, c.too_small);
    return f.nan;
}

// The parameters' checks come with the paths below: check(a, b, c, n)
// refuses what the law refuses and returns whether a used element is NaN.
// It sees the first elements alone when every value takes the same
// parameters, each distinct triple's values once when there are few, else
// the vectors: a long vector with few distinct values is read once more to
// sort its values, not to check them. Nothing is drawn before the checks.
inline param first_of(const param &a) { return param{a.p, 1, a.name}; }

// The paths of the count laws, for the parameters pa, pb, pc: one call for
// all values when they take the same parameters, one call per position when
// they repeat with a short period (draw_positions), one call per distinct
// triple when there are few (group_distinct); draw(x, len, a, b, c) draws
// with fixed parameters. Other vectors go to rest(), which checks them and
// draws the whole request its own way.
template <class Check, class Draw, class Rest>
SEXP counts_by_sets(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, const param &pc, Check check,
                    Draw draw, Rest rest) {
    if (constant(pa, n) && constant(pb, n) && constant(pc, n)) {
        check(first_of(pa), first_of(pb), first_of(pc), n);
        counts c(n);
        if (n > 0) draw(c.p, n, pa.first(), pb.first(), pc.first());
        return finish_counts(c, n);
    }
    if (const R_xlen_t p = period(pa, pb, pc, n)) {
        check(pa, pb, pc, n);
        counts c(n);
        draw_positions(rng, n, p, pa, pb, pc, c.p, draw);
        return finish_counts(c, n, p);
    }
    if (distinct_sets sets; group_distinct(n, pa, pb, pc, sets)) {
        check(sets.param_of(0), sets.param_of(1), sets.param_of(2), n);
        counts c(n);
        return finish_counts(c, n, draw_distinct(rng, sets, c.p, draw));
    }
    return rest();
}

// The counts of a law the library draws with fixed parameters only: other
// vectors one call per run of equal parameters.
template <class Check, class Draw>
SEXP counts_by_runs(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, const param &pc, Check check,
                    Draw draw) {
    return counts_by_sets(rng, n, pa, pb, pc, check, draw, [&] {
        check(pa, pb, pc, n);
        counts c(n);
        by_runs(rng, n, pa, pb, pc,
                [&](R_xlen_t at, R_xlen_t len, double a, double b, double d) { draw(c.p + at, len, a, b, d); });
        return finish_counts(c, n);
    });
}

// The counts of a law with a per-value sampler in the library: other
// vectors by varying(x, at, len) for the values at..at+len in chunks, NA
// where a parameter is NaN (the library draws nothing for a NaN there).
template <class Check, class Fixed, class Varying>
SEXP counts_by_cells(tessary_rng *rng, R_xlen_t n, const param &pa, const param &pb, Check check, Fixed fixed,
                     Varying varying) {
    return counts_by_sets(rng, n, pa, pb, no_param, check, fixed, [&] {
        const bool nan = check(pa, pb, no_param, n);
        counts c(n);
        in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) { varying(c.p + at, at, len); });
        cursor ca(pa), cb(pb);
        for (R_xlen_t i = 0; i < n && nan; i++) {
            const double a = ca.next(), b = cb.next();
            if (std::isnan(a) || std::isnan(b)) c.p[i] = na_count;
        }
        return finish_counts(c, n);
    });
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

typedef bool (*loc_scale_fn)(double *, size_t, double, double, tessary_rng *);

// Cauchy, logistic, Laplace: one call for one parameter (or equal ones),
// else the standard variates transformed value by value. As R's rcauchy and
// rlogis: a scale of 0 or an infinite location gives the location, an
// infinite scale or a NaN parameter NaN; one parameter of such a kind draws
// nothing, in a vector such a value still takes its words.
SEXP loc_scale_law(SEXP ptr, SEXP n_, SEXP loc_, SEXP scale_, loc_scale_fn fn, const char *failed) {
    return doubles_frame(ptr, n_, {{loc_, "location", rule::any}, {scale_, "scale", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &nan) {
        const param &loc = p[0], &scale = p[1];
        for (R_xlen_t i = 0, m = used(scale, n); i < m; i++) nan |= std::isinf(scale.p[i]);
        auto run = [&](double *y, R_xlen_t len, double m, double s) {
            if (std::isnan(m) || std::isnan(s) || std::isinf(s))
                std::fill(y, y + len, NAN);
            else if (s == 0.0 || std::isinf(m))
                std::fill(y, y + len, m);
            else
                ok(fn(y, sz(len), m, s, rng), rng, failed);
        };
        if (constant(loc, n) && constant(scale, n)) {
            if (n > 0) run(xp, n, loc.first(), scale.first());  // one call
            return;
        }
        // The library's values are z * scale + location with z from words
        // that do not depend on the parameters: the standard variates of the
        // whole request in one call, then each value's own parameters.
        ok(fn(xp, sz(n), 0.0, 1.0, rng), rng, failed);
        cursor cl(loc), cs(scale);
        for (R_xlen_t i = 0; i < n; i++) {
            const double m = cl.next(), s = cs.next();
            if (std::isnan(m) || std::isnan(s) || std::isinf(s))
                xp[i] = NAN;
            else if (s == 0.0 || std::isinf(m))
                xp[i] = m;
            else
                xp[i] = xp[i] * s + m;
        }
    });
}

}  // namespace

extern "C" {

SEXP tess_cauchy_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale) {
    return loc_scale_law(ptr, n, loc, scale, tessary_cauchy, "tessary_cauchy failed");
}

SEXP tess_logistic_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale) {
    return loc_scale_law(ptr, n, loc, scale, tessary_logistic, "tessary_logistic failed");
}

SEXP tess_laplace_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale) {
    return loc_scale_law(ptr, n, loc, scale, tessary_laplace, "tessary_laplace failed");
}

// tessary_poisson for one mean (or equal ones), else counts_by_cells with
// poisson_varying.
SEXP tess_pois_R(SEXP ptr, SEXP n_, SEXP lambda_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (empty_request(n, {lambda_})) return Rf_allocVector(INTSXP, 0);
    const param lambda = param_arg(lambda_, "lambda");
    auto check = [](const param &l, const param &, const param &, R_xlen_t m) {
        return check_count(l, m, {rule::nonnegative, false, false, two60, "at most 2^60"});
    };
    auto fixed = [&](int64_t *x, R_xlen_t len, double l, double, double) {
        if (std::isnan(l)) fill_na(x, len);
        else ok(tessary_poisson(x, sz(len), l, rng), rng, "tessary_poisson failed");
    };
    return counts_by_cells(rng, n, lambda, no_param, check, fixed, [&](int64_t *x, R_xlen_t at, R_xlen_t len) {
        poisson_varying(x, uint64_t(len), recycled{lambda.p, size_t(used(lambda, n))}, uint64_t(at), rng);
    });
}

// tessary_binomial for one pair (or equal ones), else counts_by_cells with
// binomial_varying.
SEXP tess_binom_R(SEXP ptr, SEXP n_, SEXP size_, SEXP prob_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (empty_request(n, {size_, prob_})) return Rf_allocVector(INTSXP, 0);
    const param size = param_arg(size_, "size", 0), prob = param_arg(prob_, "prob", 1);
    bool size_nan = false;
    auto check = [&](const param &s, const param &p, const param &, R_xlen_t m) {
        size_nan = check_count(s, m, {rule::nonnegative, true, true, two53, "at most 2^53"});
        const bool prob_nan = check_count(p, m, {rule::nonnegative, false, false, 1.0, "a probability is at most 1"});
        return size_nan || prob_nan;
    };
    auto fixed = [&](int64_t *x, R_xlen_t len, double s, double p, double) {
        if (std::isnan(s) || std::isnan(p)) fill_na(x, len);
        else ok(tessary_binomial(x, sz(len), int64_t(s), p, rng), rng, "tessary_binomial failed");
    };
    const R_xlen_t sizes_len = used(size, n);
    const double *sizes = nullptr;
    return counts_by_cells(rng, n, size, prob, check, fixed, [&](int64_t *x, R_xlen_t at, R_xlen_t len) {
        if (!sizes) {
            // The library takes a NaN size as 0 (drawing nothing), a NaN
            // prob as is. (The check before these pieces saw the vectors.)
            sizes = size.p;
            if (size_nan) {
                double *s = static_cast<double *>(kept_scratch(scratch_derived, sz(sizes_len) * sizeof(double)));
                for (R_xlen_t i = 0; i < sizes_len; i++) s[i] = std::isnan(size.p[i]) ? 0.0 : size.p[i];
                sizes = s;
            }
        }
        binomial_varying(x, uint64_t(len), recycled{sizes, size_t(sizes_len)}, recycled{prob.p, size_t(used(prob, n))},
                         uint64_t(at), rng);
    });
}

SEXP tess_geom_R(SEXP ptr, SEXP n_, SEXP prob_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (empty_request(n, {prob_})) return Rf_allocVector(INTSXP, 0);
    const param prob = param_arg(prob_, "prob");
    auto check = [](const param &p, const param &, const param &, R_xlen_t m) {
        return check_count(p, m, {rule::positive, false, false, 1.0, "a probability is at most 1", two_m57,
                                  "at least 2^-57, so that every value fits"});
    };
    auto fixed = [&](int64_t *x, R_xlen_t len, double p, double, double) {
        if (std::isnan(p)) fill_na(x, len);
        else ok(tessary_geometric(x, sz(len), p, rng), rng, "tessary_geometric failed");
    };
    return counts_by_cells(rng, n, prob, no_param, check, fixed, [&](int64_t *x, R_xlen_t at, R_xlen_t len) {
        geometric_varying(x, uint64_t(len), recycled{prob.p, size_t(used(prob, n))}, uint64_t(at), rng);
    });
}

// by_mu: value_ is the mean, else the success probability. The library
// refuses a mean above 2^60 with its own message.
SEXP tess_nbinom_R(SEXP ptr, SEXP n_, SEXP size_, SEXP value_, SEXP by_mu_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (empty_request(n, {size_, value_})) return Rf_allocVector(INTSXP, 0);
    const bool by_mu = Rf_asLogical(by_mu_) == 1;
    const param size = param_arg(size_, "size", 0), v = param_arg(value_, by_mu ? "mu" : "prob", 1);
    auto check = [&](const param &s, const param &value, const param &, R_xlen_t m) {
        check_count(s, m, {rule::positive, false, true});
        return by_mu ? check_count(value, m, {rule::nonnegative, false, true})
                     : check_count(value, m, {rule::positive, false, false, 1.0, "a probability is at most 1"});
    };
    auto fixed = [&](int64_t *x, R_xlen_t len, double s, double value, double) {
        if (std::isnan(s) || std::isnan(value))
            fill_na(x, len);
        else if (by_mu)
            ok(tessary_nbinom_mu(x, sz(len), s, value, rng), rng, "tessary_nbinom_mu failed");
        else
            ok(tessary_nbinom(x, sz(len), s, value, rng), rng, "tessary_nbinom failed");
    };
    // One size: the means by cells; sizes of their own: by runs.
    if (!constant(size, n) || std::isnan(size.first())) return counts_by_runs(rng, n, size, v, no_param, check, fixed);
    // The library's per-value sampler takes no checks: a mean above 2^60 is
    // refused with the checks, by a call for no values, with the library's
    // message (the library calls of the other paths refuse it the same way).
    const double s = size.first();
    auto check_cells = [&](const param &a, const param &value, const param &c, R_xlen_t m) {
        const bool nan = check(a, value, c, m);
        for (R_xlen_t i = 0, k = used(value, m); i < k; i++) {
            const double x = value.p[i];
            if (!((by_mu ? x : s * (1.0 - x) / x) <= two60) && !std::isnan(x)) {
                int64_t none;
                fixed(&none, 0, s, x, 0.0);
            }
        }
        return nan;
    };
    return counts_by_cells(rng, n, size, v, check_cells, fixed, [&](int64_t *x, R_xlen_t at, R_xlen_t len) {
        nbinom_varying(x, uint64_t(len), s, recycled{v.p, size_t(used(v, n))}, by_mu, uint64_t(at), rng);
    });
}

// R's rhyper(nn, m, n, k): m white, nb black, k drawn.
SEXP tess_hyper_R(SEXP ptr, SEXP nn_, SEXP m_, SEXP nb_, SEXP k_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(nn_, "nn");
    if (empty_request(n, {m_, nb_, k_})) return Rf_allocVector(INTSXP, 0);
    const param m = param_arg(m_, "m", 0), nb = param_arg(nb_, "n", 1), k = param_arg(k_, "k", 2);
    auto check = [](const param &a, const param &b, const param &c, R_xlen_t count) {
        for (const param *p : {&a, &b, &c}) check_count(*p, count, {rule::nonnegative, true, true, two53, "at most 2^53"});
        return false;
    };
    return counts_by_runs(rng, n, m, nb, k, check, [&](int64_t *x, R_xlen_t len, double a, double b, double d) {
        if (std::isnan(a) || std::isnan(b) || std::isnan(d)) {
            fill_na(x, len);
            return;
        }
        // A refusal here puts the generator back (by_runs guards the runs).
        if (a > two53 - b) Rf_error("'m + n' is too large: at most 2^53");
        if (d > a + b) Rf_error("invalid 'k' argument: more than m + n balls");
        ok(tessary_hyper(x, sz(len), int64_t(a), int64_t(b), int64_t(d), rng), rng, "tessary_hyper failed");
    });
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
