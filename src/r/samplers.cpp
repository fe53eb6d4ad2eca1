// The .Call routines that draw variates into a new R vector. They check
// their arguments (types, lengths and values, with R's messages, in the name
// of the R function that makes the .Call), recycle vector parameters over
// the result as R's r* functions do, and draw.
//
// Recycling keeps one rule: a vector of equal parameters gives exactly what
// the single parameter gives. Location-scale and transformed families draw
// the standard variates of the whole request in one block and transform
// value i with parameter i by the library's own expression; the gamma family
// calls the library once per run of consecutive values with equal
// parameters. Single parameters call the library as they are.
#include "binding.h"
#include "frame.h"

#include "dist/dist.h"  // exp_kernel, log_kernel: the transforms' array kernels
#include "int/int.h"    // int_each: bounds per value

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- Transforms, in the library's own expressions ------------------------

// tessary_unif's map of a uniform u to [a, b), and min == max giving min.
inline double unif_value(double u, double a, double b) {
    if (a == b) return a;
    if (a == 0.0 && b == 1.0) return u;
    const double width = b - a;
    double x;
    if (!(std::isinf(width) && std::isfinite(a) && std::isfinite(b)))
        x = u * width + a;
    else
        x = (u * (b * 0.5 - a * 0.5) + a * 0.5) * 2.0;
    if (std::isfinite(b) && x >= b) x = a;
    return x;
}

// tessary_normal's z * sigma + mu (z itself for 0 and 1), mu for sigma 0.
inline double location_scale(double z, double mu, double sigma) {
    if (sigma == 0.0) return mu;
    return mu == 0.0 && sigma == 1.0 ? z : z * sigma + mu;
}

// tessary_exp's and tessary_gamma's scale: the rate's reciprocal, or the
// scale itself; a rate of 0 (either sign) is an infinite scale.
inline double scale_of(double v, bool by_rate) {
    if (!by_rate) return v;
    return v == 0.0 ? inf : 1.0 / v;
}

// tessary_skew_normal's delta and c for alpha, and their limits where
// alpha * alpha overflows: an infinite alpha gives the half-normal times
// the sign of alpha (delta = +-1, c = 0), not NaN.
struct skew_coef {
    double delta, c;
    explicit skew_coef(double alpha) {
        const double d = std::sqrt(alpha * alpha + 1.0);
        delta = alpha / d;
        c = 1.0 / d;
        if (std::isinf(d) && !std::isnan(alpha)) {
            delta = alpha > 0 ? 1.0 : -1.0;
            c = 1.0 / std::fabs(alpha);
        }
    }
};

constexpr size_t skew_block = 128;  // tessary_skew_normal's block of Z1
constexpr size_t gather_block = 256;

// Pairs i < len of bounds (x[i * sx], y[i * sy]), strides 0 or 1, as (min,
// width) in m and w; false at a pair that is not two whole numbers within
// R's integers with min <= max (m and w then partly written).
bool int_pairs(const double *x, R_xlen_t sx, const double *y, R_xlen_t sy, R_xlen_t len, int32_t *m, uint32_t *w) {
    R_xlen_t i = 0;
#if defined(__SSE2__)
    // Two pairs per step. The truncating conversion gives INT32_MIN for NaN
    // and for anything out of range, so a pair is good when both round trips
    // are exact, min <= max, and min is not INT32_MIN (R's NA; max >= min
    // then is not either).
    const __m128i na = _mm_set1_epi32(INT32_MIN), one = _mm_set1_epi32(1);
    for (; i + 2 <= len; i += 2) {
        const __m128d a = sx ? _mm_loadu_pd(x + i) : _mm_set1_pd(x[0]);
        const __m128d b = sy ? _mm_loadu_pd(y + i) : _mm_set1_pd(y[0]);
        const __m128i ia = _mm_cvttpd_epi32(a), ib = _mm_cvttpd_epi32(b);
        const __m128d good = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(_mm_cvtepi32_pd(ia), a), _mm_cmpeq_pd(_mm_cvtepi32_pd(ib), b)),
                                        _mm_cmple_pd(a, b));
        if (_mm_movemask_pd(good) != 3 || (_mm_movemask_epi8(_mm_cmpeq_epi32(ia, na)) & 0xff) != 0) return false;
        _mm_storel_epi64(reinterpret_cast<__m128i *>(m + i), ia);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(w + i), _mm_add_epi32(_mm_sub_epi32(ib, ia), one));
    }
#endif
    for (; i < len; i++) {
        const double a = x[i * sx], b = y[i * sy];
        if (!int_pair(a, b)) return false;
        m[i] = static_cast<int32_t>(a);
        w[i] = static_cast<uint32_t>(static_cast<int32_t>(b)) - static_cast<uint32_t>(m[i]) + 1u;
    }
    return true;
}

// A bound vector of tess_int read in value order, a run at a time, as R
// integers with NA_INTEGER for anything that is not one. Integers and
// logicals are read as they are, in place where R holds them in memory
// (as doubles they would be twice the memory, written and read again);
// doubles go through int32_t and back.
struct int_bound_reader {
    SEXP v;
    R_xlen_t len, j = 0;
    // The next count bounds, in buf or in R's vector.
    const int *next(R_xlen_t count, int *buf) {
        const int type = TYPEOF(v);
        if (type != REALSXP && !ALTREP(v) && len - j >= count) {
            const int *p = (type == INTSXP ? INTEGER(v) : LOGICAL(v)) + j;
            if ((j += count) == len) j = 0;
            return p;
        }
        if (len == 1) {
            const int c = type == REALSXP ? (r_integer(REAL(v)[0]) ? static_cast<int>(REAL(v)[0]) : NA_INTEGER)
                                          : type == INTSXP ? INTEGER_ELT(v, 0) : LOGICAL_ELT(v, 0);
            std::fill(buf, buf + count, c);
            return buf;
        }
        for (int *out = buf; count > 0;) {
            const R_xlen_t k = len - j < count ? len - j : count;
            if (type == REALSXP) {
                const double *d = REAL(v) + j;
                for (R_xlen_t i = 0; i < k; i++) out[i] = r_integer(d[i]) ? static_cast<int>(d[i]) : NA_INTEGER;
            } else {
                for (R_xlen_t got = 0; got < k;)
                    got += type == INTSXP ? INTEGER_GET_REGION(v, j + got, k - got, out + got)
                                          : LOGICAL_GET_REGION(v, j + got, k - got, out + got);
            }
            out += k;
            count -= k;
            if ((j += k) == len) j = 0;
        }
        return buf;
    }
};

// tess_int with bounds per value of which one at least is integers or
// logicals, read without a vector of doubles; the values and messages are
// those of the same bounds as doubles. Nullptr, having read nothing, for
// other calls.
SEXP int_bounds_each(tessary_rng *rng, R_xlen_t n, SEXP lo_, SEXP hi_) {
    const int tl = TYPEOF(lo_), th = TYPEOF(hi_);
    if (!(tl == INTSXP || tl == LGLSXP || th == INTSXP || th == LGLSXP)) return nullptr;
    if (!numeric_arg(lo_) || !numeric_arg(hi_)) return nullptr;
    const R_xlen_t ll = XLENGTH(lo_), lh = XLENGTH(hi_);
    if (ll == 0 || lh == 0 || (ll == 1 && lh == 1)) return nullptr;
    const param lengths_lo{nullptr, ll, ""}, lengths_hi{nullptr, lh, ""};
    if (period(lengths_lo, lengths_hi, no_param, n)) return nullptr;
    SEXP x = PROTECT(alloc_result(INTSXP, n));
    int *xp = INTEGER(x);
    constexpr R_xlen_t step = 2048;
    int buf_a[step], buf_b[step];
    uint32_t w[step];
    guarded(rng, [&] {
        pacer pace;
        int_bound_reader ra{lo_, ll}, rb{hi_, lh};
        for (R_xlen_t done = 0; done < n; done += step) {
            const R_xlen_t part = n - done < step ? n - done : step;
            const int *a = ra.next(part, buf_a), *b = rb.next(part, buf_b);
            // A pair is good when min is not NA and min <= max (NA_INTEGER
            // is the least int: a max of NA is below any other min).
            bool bad = false;
            R_xlen_t i = 0;
#if defined(__SSE2__)
            {
                const __m128i na = _mm_set1_epi32(NA_INTEGER), one = _mm_set1_epi32(1);
                __m128i flags = _mm_setzero_si128();
                for (; i + 4 <= part; i += 4) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
                    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
                    flags = _mm_or_si128(flags, _mm_or_si128(_mm_cmpeq_epi32(x, na), _mm_cmpgt_epi32(x, y)));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(w + i), _mm_add_epi32(_mm_sub_epi32(y, x), one));
                }
                bad = _mm_movemask_epi8(flags) != 0;
            }
#endif
            for (; i < part; i++) {
                bad |= (a[i] == NA_INTEGER) | (a[i] > b[i]);
                w[i] = static_cast<uint32_t>(b[i]) - static_cast<uint32_t>(a[i]) + 1u;
            }
            if (bad)
                for (R_xlen_t i = 0; i < part; i++) {
                    if (a[i] == NA_INTEGER) Rf_error("invalid 'min' argument");
                    if (b[i] == NA_INTEGER) Rf_error("invalid 'max' argument");
                    if (a[i] > b[i]) Rf_error("'max' is below 'min'");
                }
            int_each(xp + done, sz(part), reinterpret_cast<const int32_t *>(a), w, sz(part), 0, rng);
            pace.add(part);
        }
    });
    UNPROTECT(1);
    return x;
}

}  // namespace

extern "C" {

SEXP tess_unif_R(SEXP ptr, SEXP n_, SEXP a_, SEXP b_) {
    return doubles_frame(ptr, n_, {{a_, "min", rule::any}, {b_, "max", rule::any}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &a = p[0], &b = p[1];
        check_order(a, b, n);
        if (a.single() && b.single() && !(a.first() == b.first())) {
            const double lo = a.first(), hi = b.first();
            in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
                ok(lo == 0.0 && hi == 1.0 ? tessary_u01(xp + at, sz(len), rng)
                                          : tessary_unif(xp + at, sz(len), lo, hi, rng),
                   rng, "tessary_unif failed");
            });
        } else {
            in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
                ok(tessary_u01(xp + at, sz(len), rng), rng, "tessary_u01 failed");
                cursor ca(a, at), cb(b, at);
                for (R_xlen_t i = at; i < at + len; i++) {
                    const double lo = ca.next(), hi = cb.next();
                    xp[i] = unif_value(xp[i], lo, hi);
                }
            });
        }
    });
}

SEXP tess_normal_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP sigma_) {
    return doubles_frame(ptr, n_, {{mu_, "mean", rule::any}, {sigma_, "sd", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &mu = p[0], &sigma = p[1];
        if (mu.single() && sigma.single() && !(sigma.first() == 0.0)) {
            const double m = mu.first(), s = sigma.first();
            ok(m == 0.0 && s == 1.0 ? tessary_norm(xp, sz(n), rng) : tessary_normal(xp, sz(n), m, s, rng), rng,
               "tessary_normal failed");
        } else {
            ok(tessary_norm(xp, sz(n), rng), rng, "tessary_norm failed");
            cursor m(mu), s(sigma);
            for (R_xlen_t i = 0; i < n; i++) {
                const double mi = m.next(), si = s.next();
                xp[i] = location_scale(xp[i], mi, si);
            }
        }
    });
}

SEXP tess_exp_R(SEXP ptr, SEXP n_, SEXP value_, SEXP by_rate_) {
    const bool by_rate = Rf_asLogical(by_rate_) == 1;
    return doubles_frame(ptr, n_, {{value_, by_rate ? "rate" : "scale", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &v = p[0];
        const double s0 = scale_of(v.first(), by_rate);
        if (v.single() && !(s0 == 0.0)) {
            ok(tessary_exp(xp, sz(n), s0, rng), rng, "tessary_exp failed");
        } else {
            ok(tessary_exp(xp, sz(n), 1.0, rng), rng, "tessary_exp failed");
            cursor c(v);
            for (R_xlen_t i = 0; i < n; i++) {
                const double s = scale_of(c.next(), by_rate);
                if (s == 0.0) xp[i] = 0.0;
                else if (s != 1.0) xp[i] = xp[i] * s;
            }
        }
    });
}

SEXP tess_lognormal_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP sigma_) {
    return doubles_frame(ptr, n_, {{mu_, "meanlog", rule::any}, {sigma_, "sdlog", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &mu = p[0], &sigma = p[1];
        if (mu.single() && sigma.single() && !(sigma.first() == 0.0)) {
            ok(tessary_lognormal(xp, sz(n), mu.first(), sigma.first(), rng), rng, "tessary_lognormal failed");
        } else {
            ok(tessary_norm(xp, sz(n), rng), rng, "tessary_norm failed");
            cursor m(mu), s(sigma);
            for (R_xlen_t i = 0; i < n; i++) {
                const double mi = m.next(), si = s.next();
                xp[i] = location_scale(xp[i], mi, si);
            }
            exp_kernel(xp, sz(n), rng->bitexact);
        }
    });
}

SEXP tess_gumbel_R(SEXP ptr, SEXP n_, SEXP mu_, SEXP beta_) {
    return doubles_frame(ptr, n_, {{mu_, "location", rule::any}, {beta_, "scale", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &mu = p[0], &beta = p[1];
        // Uniforms, then element-wise maps: chunks give one call's values.
        if (mu.single() && beta.single() && !(beta.first() == 0.0)) {
            in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
                ok(tessary_gumbel(xp + at, sz(len), mu.first(), beta.first(), rng), rng, "tessary_gumbel failed");
            });
        } else {
            const bool own = rng->bitexact;
            in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
                double *y = xp + at;
                ok(tessary_u01(y, sz(len), rng), rng, "tessary_u01 failed");
                log_kernel(y, sz(len), own);
                for (R_xlen_t i = 0; i < len; i++) y[i] = -y[i];
                log_kernel(y, sz(len), own);
                cursor m(mu, at), b(beta, at);
                for (R_xlen_t i = 0; i < len; i++) {
                    const double mi = m.next(), bi = b.next();
                    y[i] = bi == 0.0 ? mi : y[i] * -bi + mi;
                }
            });
        }
    });
}

SEXP tess_pareto_R(SEXP ptr, SEXP n_, SEXP xm_, SEXP alpha_) {
    return doubles_frame(ptr, n_, {{xm_, "scale", rule::nonnegative}, {alpha_, "shape", rule::positive}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &xm = p[0], &alpha = p[1];
        if (xm.single() && alpha.single() && !(xm.first() == 0.0)) {
            ok(tessary_pareto(xp, sz(n), xm.first(), alpha.first(), rng), rng, "tessary_pareto failed");
        } else {
            ok(tessary_exp(xp, sz(n), 1.0, rng), rng, "tessary_exp failed");
            cursor a(alpha);
            for (R_xlen_t i = 0; i < n; i++) xp[i] = xp[i] / a.next();
            exp_kernel(xp, sz(n), rng->bitexact);
            cursor s(xm);
            for (R_xlen_t i = 0; i < n; i++) {
                const double si = s.next();
                xp[i] = si == 0.0 ? 0.0 : xp[i] * si;
            }
        }
    });
}

SEXP tess_weibull_R(SEXP ptr, SEXP n_, SEXP k_, SEXP lambda_) {
    return doubles_frame(ptr, n_, {{k_, "shape", rule::positive}, {lambda_, "scale", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &k = p[0], &lambda = p[1];
        if (k.single() && lambda.single() && !(lambda.first() == 0.0)) {
            ok(tessary_weibull(xp, sz(n), k.first(), lambda.first(), rng), rng, "tessary_weibull failed");
        } else {
            ok(tessary_exp(xp, sz(n), 1.0, rng), rng, "tessary_exp failed");
            // Per value as tessary_weibull per shape: E for 1, sqrt(E) for 2,
            // otherwise exp(log(E) * (1 / k)) with the array kernels, on the
            // values of a block gathered together.
            const bool own = rng->bitexact;
            double g[gather_block], r[gather_block];
            R_xlen_t where[gather_block];
            cursor ck(k), cl(lambda);
            for (R_xlen_t i0 = 0; i0 < n; i0 += R_xlen_t(gather_block)) {
                const R_xlen_t m = n - i0 < R_xlen_t(gather_block) ? n - i0 : R_xlen_t(gather_block);
                size_t count = 0;
                for (R_xlen_t i = i0; i < i0 + m; i++) {
                    const double ki = ck.next();
                    if (ki == 1.0) continue;
                    if (ki == 2.0) {
                        xp[i] = std::sqrt(xp[i]);
                    } else {
                        g[count] = xp[i];
                        r[count] = 1.0 / ki;
                        where[count++] = i;
                    }
                }
                log_kernel(g, count, own);
                for (size_t j = 0; j < count; j++) g[j] = g[j] * r[j];
                exp_kernel(g, count, own);
                for (size_t j = 0; j < count; j++) xp[where[j]] = g[j];
                for (R_xlen_t i = i0; i < i0 + m; i++) {
                    const double li = cl.next();
                    if (li == 0.0) xp[i] = 0.0;
                    else if (li != 1.0) xp[i] = xp[i] * li;
                }
            }
        }
    });
}

SEXP tess_skew_normal_R(SEXP ptr, SEXP n_, SEXP xi_, SEXP omega_, SEXP alpha_) {
    return doubles_frame(ptr, n_, {{xi_, "xi", rule::any}, {omega_, "omega", rule::nonnegative}, {alpha_, "alpha", rule::any}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &xi = p[0], &omega = p[1], &alpha = p[2];
        if (xi.single() && omega.single() && alpha.single() && !(omega.first() == 0.0) && !std::isinf(alpha.first())) {
            ok(tessary_skew_normal(xp, sz(n), xi.first(), omega.first(), alpha.first(), rng), rng,
               "tessary_skew_normal failed");
        } else {
            // The library's words: all Z0 first, then Z1 in blocks of 128.
            guarded(rng, [&] {
                ok(tessary_norm(xp, sz(n), rng), rng, "tessary_norm failed");
                double z1[skew_block];
                cursor cx(xi), co(omega), ca(alpha);
                double last = ca.peek();
                skew_coef coef(last);
                for (R_xlen_t done = 0; done < n; done += R_xlen_t(skew_block)) {
                    const R_xlen_t m = n - done < R_xlen_t(skew_block) ? n - done : R_xlen_t(skew_block);
                    ok(tessary_norm(z1, sz(m), rng), rng, "tessary_norm failed");
                    for (R_xlen_t i = 0; i < m; i++) {
                        const double xi_i = cx.next(), om = co.next(), al = ca.next();
                        if (std::memcmp(&al, &last, sizeof al) != 0) {
                            coef = skew_coef(al);
                            last = al;
                        }
                        double &v = xp[done + i];
                        v = om == 0.0 ? xi_i : ((std::fabs(z1[i]) * coef.delta) + (v * coef.c)) * om + xi_i;
                    }
                }
            });
        }
    });
}

// Parameters that change from value to value go through the library's
// per-value samplers in stretches (by_stretches); a parameter whose used
// elements are all equal is the single parameter, one library call.
SEXP tess_gamma_R(SEXP ptr, SEXP n_, SEXP shape_, SEXP value_, SEXP by_rate_) {
    const bool by_rate = Rf_asLogical(by_rate_) == 1;
    return doubles_frame(ptr, n_, {{shape_, "shape", rule::nonnegative}, {value_, by_rate ? "rate" : "scale", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &shape = p[0], &v = p[1];
        // The scales, from rates where rates were given.
        param scale = v;
        if (by_rate) {
            const R_xlen_t m = used(v, n);
            double *s = static_cast<double *>(kept_scratch(scratch_derived, sz(m > 0 ? m : 1) * sizeof(double)));
            for (R_xlen_t i = 0; i < m; i++) s[i] = scale_of(v.p[i], true);
            scale = param{s, m > 0 ? m : 1, v.name};
        }
        auto runs = [&](R_xlen_t at, R_xlen_t len, double a, double s) {
            if (a == 0.0 || s == 0.0)
                std::fill(xp + at, xp + at + len, 0.0);
            else
                ok(tessary_gamma(xp + at, uint64_t(len), a, s, rng), rng, "tessary_gamma failed");
        };
        if (constant(shape, n) && constant(scale, n)) {
            if (n > 0) runs(0, n, shape.first(), scale.first());  // one call
            return;
        }
        by_stretches(rng, n, shape, scale, [](double a, double s) { return !(a == 0.0 || s == 0.0); },
                     [&](R_xlen_t at, R_xlen_t len, recycled a, recycled s) { gamma_each(xp + at, uint64_t(len), a, s, rng); },
                     runs);
    });
}

SEXP tess_chi2_R(SEXP ptr, SEXP n_, SEXP df_) {
    return doubles_frame(ptr, n_, {{df_, "df", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &df = p[0];
        auto runs = [&](R_xlen_t at, R_xlen_t len, double d, double) {
            if (d == 0.0)
                std::fill(xp + at, xp + at + len, 0.0);
            else
                ok(tessary_chi2(xp + at, uint64_t(len), d, rng), rng, "tessary_chi2 failed");
        };
        if (constant(df, n)) {
            if (n > 0) runs(0, n, df.first(), 0.0);  // one call
            return;
        }
        by_stretches(rng, n, df, no_param, [](double d, double) { return !(d == 0.0); },
                     [&](R_xlen_t at, R_xlen_t len, recycled d, recycled) { chi2_each(xp + at, uint64_t(len), d, rng); },
                     runs);
    });
}

// R's rbeta at the edges: both shapes infinite 0.5, both 0 a fair choice of
// 0 or 1 (one uniform per value), shape1 infinite or shape2 0 gives 1,
// shape2 infinite or shape1 0 gives 0.
SEXP tess_beta_R(SEXP ptr, SEXP n_, SEXP a_, SEXP b_) {
    return doubles_frame(ptr, n_, {{a_, "shape1", rule::nonnegative}, {b_, "shape2", rule::nonnegative}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &pa = p[0], &pb = p[1];
        auto runs = [&](R_xlen_t at, R_xlen_t len, double a, double b) {
            double *y = xp + at;
            if (std::isnan(a) || std::isnan(b)) {
                ok(tessary_beta(y, uint64_t(len), a, b, rng), rng, "tessary_beta failed");
            } else if (std::isinf(a) && std::isinf(b)) {
                std::fill(y, y + len, 0.5);
            } else if (a == 0.0 && b == 0.0) {
                ok(tessary_u01(y, sz(len), rng), rng, "tessary_u01 failed");
                for (R_xlen_t i = 0; i < len; i++) y[i] = y[i] < 0.5 ? 0.0 : 1.0;
            } else if (std::isinf(a) || b == 0.0) {
                std::fill(y, y + len, 1.0);
            } else if (std::isinf(b) || a == 0.0) {
                std::fill(y, y + len, 0.0);
            } else {
                ok(tessary_beta(y, uint64_t(len), a, b, rng), rng, "tessary_beta failed");
            }
        };
        if (constant(pa, n) && constant(pb, n)) {
            if (n > 0) runs(0, n, pa.first(), pb.first());  // one call
            return;
        }
        by_stretches(rng, n, pa, pb,
                     [](double a, double b) {
                         return std::isnan(a) || std::isnan(b) ||
                                (a != 0.0 && b != 0.0 && !std::isinf(a) && !std::isinf(b));
                     },
                     [&](R_xlen_t at, R_xlen_t len, recycled a, recycled b) { beta_each(xp + at, uint64_t(len), a, b, rng); },
                     runs);
    });
}

// Infinite degrees of freedom give standard normals, as in R's rt.
SEXP tess_t_R(SEXP ptr, SEXP n_, SEXP df_) {
    return doubles_frame(ptr, n_, {{df_, "df", rule::positive}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &df = p[0];
        auto runs = [&](R_xlen_t at, R_xlen_t len, double d, double) {
            if (std::isinf(d))
                ok(tessary_norm(xp + at, sz(len), rng), rng, "tessary_norm failed");
            else
                ok(tessary_t(xp + at, uint64_t(len), d, rng), rng, "tessary_t failed");
        };
        if (constant(df, n)) {
            if (n > 0) runs(0, n, df.first(), 0.0);  // one call
            return;
        }
        by_stretches(rng, n, df, no_param, [](double d, double) { return !std::isinf(d); },
                     [&](R_xlen_t at, R_xlen_t len, recycled d, recycled) { t_each(xp + at, uint64_t(len), d, rng); },
                     runs);
    });
}

// Infinite degrees of freedom as in R's rf: (X1 / d1) / (X2 / d2) with 1 for
// a ratio whose degrees of freedom are infinite.
SEXP tess_f_R(SEXP ptr, SEXP n_, SEXP d1_, SEXP d2_) {
    return doubles_frame(ptr, n_, {{d1_, "df1", rule::positive}, {d2_, "df2", rule::positive}},
                         [&](tessary_rng *rng, R_xlen_t n, const param *p, double *xp, bool &) {
        const param &p1 = p[0], &p2 = p[1];
        auto runs = [&](R_xlen_t at, R_xlen_t len, double d1, double d2) {
            double *y = xp + at;
            const bool inf1 = std::isinf(d1), inf2 = std::isinf(d2);
            if (inf1 && inf2) {
                std::fill(y, y + len, 1.0);
            } else if (inf1) {
                ok(tessary_chi2(y, uint64_t(len), d2, rng), rng, "tessary_chi2 failed");
                for (R_xlen_t i = 0; i < len; i++) y[i] = 1.0 / (y[i] / d2);
            } else if (inf2) {
                ok(tessary_chi2(y, uint64_t(len), d1, rng), rng, "tessary_chi2 failed");
                for (R_xlen_t i = 0; i < len; i++) y[i] = y[i] / d1;
            } else {
                ok(tessary_f(y, uint64_t(len), d1, d2, rng), rng, "tessary_f failed");
            }
        };
        if (constant(p1, n) && constant(p2, n)) {
            if (n > 0) runs(0, n, p1.first(), p2.first());  // one call
            return;
        }
        by_stretches(rng, n, p1, p2, [](double d1, double d2) { return !std::isinf(d1) && !std::isinf(d2); },
                     [&](R_xlen_t at, R_xlen_t len, recycled a, recycled b) { f_each(xp + at, uint64_t(len), a, b, rng); },
                     runs);
    });
}

SEXP tess_int_R(SEXP ptr, SEXP n_, SEXP m_, SEXP upper_) {
    tessary_rng *rng = rng_arg(ptr);
    const R_xlen_t n = count_arg(n_);
    if (empty_request(n, {m_, upper_})) return Rf_allocVector(INTSXP, 0);
    if (SEXP x = int_bounds_each(rng, n, m_, upper_)) return x;
    const param lo = param_arg(m_, "min", 0), hi = param_arg(upper_, "max", 1);
    // Bounds are whole numbers within R's integers (whose smallest value is
    // NA's) with min <= max; a pair that is not stops the call.
    auto bad_pair = [&](double a, double b) {
        if (!r_integer(a)) Rf_error("invalid '%s' argument", lo.name);
        if (!r_integer(b)) Rf_error("invalid '%s' argument", hi.name);
        Rf_error("'%s' is below '%s'", hi.name, lo.name);
    };
    const bool one = lo.single() && hi.single();
    const R_xlen_t p = one ? 0 : period(lo, hi, no_param, n);
    if (one || p) {
        cursor a(lo), b(hi);
        for (R_xlen_t i = 0, m = pairs_used(lo, hi, n); i < m; i++) {
            const double x = a.next(), y = b.next();
            if (!int_pair(x, y)) bad_pair(x, y);
        }
    }
    SEXP x = PROTECT(alloc_result(INTSXP, n));
    int *xp = INTEGER(x);
    if (one) {
        // One call in chunks: every chunk after the first starts at an
        // aligned cursor, so the values equal one call's.
        in_chunks(rng, n, [&](R_xlen_t at, R_xlen_t len) {
            ok(tessary_int(xp + at, sz(len), static_cast<int32_t>(lo.first()), static_cast<int32_t>(hi.first()), rng), rng, "tessary_int failed");
        });
    } else if (p) {
        // Bounds with a short period: one call per position of the period.
        by_groups(rng, n, p, lo, hi, no_param, xp, [&](int *y, R_xlen_t len, double a, double b, double) {
            ok(tessary_int(y, sz(len), static_cast<int32_t>(a), static_cast<int32_t>(b), rng), rng, "tessary_int failed");
        });
    } else {
        // Bounds per value: each value is the draw of a one-value call, so a
        // run of equal bounds gives one call's values, at the cost of a
        // single draw per value however often the bounds change. The pairs
        // are checked as they are handed to the library, a few thousand at
        // a time as (min, width) in arrays that stay in the cache, so the
        // bound vectors are read once; a bad pair puts the generator back.
        constexpr R_xlen_t step = 2048;
        int32_t m[step];
        uint32_t w[step];
        guarded(rng, [&] {
            pacer pace;
            for_pairs(lo, hi, n, [&](const double *x, R_xlen_t sx, const double *y, R_xlen_t sy, R_xlen_t k) {
                for (R_xlen_t done = 0; done < k; done += step) {
                    const R_xlen_t part = k - done < step ? k - done : step;
                    const double *xs = x + done * sx, *ys = y + done * sy;
                    if (!int_pairs(xs, sx, ys, sy, part, m, w))
                        for (R_xlen_t i = 0; i < part; i++)
                            if (!int_pair(xs[i * sx], ys[i * sy])) bad_pair(xs[i * sx], ys[i * sy]);
                    int_each(xp, sz(part), m, w, sz(part), 0, rng);
                    xp += part;
                    pace.add(part);
                }
            });
        });
    }
    trim_params();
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
