// The samplers with parameters per value (tessary_<law>_v): each law's
// record for the planner (per_value.h) and its exported function. A law's
// domain, its degenerate values and its method per value are stated in
// docs/reproducibility.md ("Parameters per value").
#include "dist/per_value.h"

#include "dist/discrete.h"
#include "dist/dist.h"
#include "int/int.h"

namespace tessary_impl {

namespace {

constexpr double v_inf = std::numeric_limits<double>::infinity();

// ---- Location and scale: the standard variates of the values in one fill,
// then each value's own parameters.

// z * sigma + mu, mu itself for a scale of 0 or an infinite location.
inline double location_scale(double z, double mu, double sigma) {
    const double y = (mu == 0.0) & (sigma == 1.0) ? z : z * sigma + mu;
    return (sigma == 0.0) | (std::fabs(mu) == v_inf) ? mu : y;
}

// A finite scale >= 0 (R's rule for the scale of rnorm, rcauchy, ...).
inline bool scale_ok(double s) { return s >= 0.0 && s < v_inf; }

// The laws' valid(a) (see v_has_valid) use these: no branches.
inline bool num(double x) { return x == x; }
inline bool finite(double x) { return std::fabs(x) < v_inf; }
inline bool scale_fine(double s) { return (s >= 0.0) & (s < v_inf); }

// x[i] = f(x[i], tuple of value at + i) for i < n, by stretches without
// a wrap (plain array loops).
template <int K, class F>
void v_map(double *x, size_t n, const vparam *p, size_t at, F f) {
    v_each_stretch<K>(p, at, n, [&](size_t i, size_t m, const double *const *b, auto... s) {
        const v_stretch_tuples<K, double, decltype(s)::value...> t(b);
        double *y = x + i;
        for (size_t k = 0; k < m; k++) {
            double a[K];
            t.at(k, a);
            y[k] = f(y[k], a);
        }
    });
}

struct normal_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[1] >= 0.0 && a[1] < v_inf)) return "tessary_normal_v: every sigma must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return num(a[0]) & scale_fine(a[1]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        return tessary_normal(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_norm(x, n, rng);
        v_map<K>(x, n, p, at, [](double z, const double *a) { return location_scale(z, a[0], a[1]); });
        return true;
    }
};

// tessary_unif's map of a uniform u to [a, b), and a == b giving a.
// For finite a and b (the law's domain): both forms computed, one chosen,
// so that a loop of it has no branches.
inline double unif_value(double u, double a, double b) {
    const double width = b - a;
    const double wide = (u * (b * 0.5 - a * 0.5) + a * 0.5) * 2.0;
    double x = std::fabs(width) == v_inf ? wide : u * width + a;
    x = x >= b ? a : x;
    x = (a == 0.0) & (b == 1.0) ? u : x;
    return a == b ? a : x;
}

// Finite bounds a <= b (runif); a == b gives a.
struct unif_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(std::isfinite(a[0]) && std::isfinite(a[1])))
            return "tessary_unif_v: every a and b must be finite";
        if (a[1] < a[0]) return "tessary_unif_v: b must not be below a";
        return nullptr;
    }
    static bool valid(const double *a) { return finite(a[0]) & finite(a[1]) & (a[0] <= a[1]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[0] == a[1]) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        return tessary_unif(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_u01(x, n, rng);
        v_map<K>(x, n, p, at, [](double u, const double *a) { return unif_value(u, a[0], a[1]); });
        return true;
    }
};

// A finite scale >= 0 (rexp's 1 / rate); 0 gives 0. An infinite scale (R's
// rate 0) is refused as rexp has it, though tessary_exp takes it.
struct exp_law : doubles_law<1> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[0])) return "tessary_exp_v: every scale must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return scale_fine(a[0]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[0] == 0.0) {
            std::fill(x, x + n, 0.0);
            return true;
        }
        return tessary_exp(x, n, a[0], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_exp(x, n, rng);
        v_map<K>(x, n, p, at, [](double e, const double *a) {
            const double y = a[0] == 1.0 ? e : e * a[0];
            return a[0] == 0.0 ? 0.0 : y;
        });
        return true;
    }
};

// exp of the normal law's values (rlnorm): exp(mu) for sigma 0 or an
// infinite mu.
struct lognormal_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[1])) return "tessary_lognormal_v: every sigma must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return num(a[0]) & scale_fine(a[1]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            exp_kernel(x, n, rng->bitexact);
            return true;
        }
        return tessary_lognormal(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_norm(x, n, rng);
        v_map<K>(x, n, p, at, [](double z, const double *a) { return location_scale(z, a[0], a[1]); });
        exp_kernel(x, n, rng->bitexact);
        return true;
    }
};

// mu - beta log(-log u); mu for beta 0 or an infinite mu.
struct gumbel_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[1])) return "tessary_gumbel_v: every beta must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return num(a[0]) & scale_fine(a[1]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        return tessary_gumbel(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        const bool own = rng->bitexact;
        fill_u01(x, n, rng);
        log_kernel(x, n, own);
        for (size_t i = 0; i < n; i++) x[i] = -x[i];
        log_kernel(x, n, own);
        v_map<K>(x, n, p, at, [](double v, const double *a) {
            return (a[1] == 0.0) | (std::fabs(a[0]) == v_inf) ? a[0] : v * -a[1] + a[0];
        });
        return true;
    }
};

// xm exp(E / alpha): xm finite >= 0 (0 gives 0), alpha > 0 (infinite gives
// xm).
struct pareto_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[0])) return "tessary_pareto_v: every xm must be finite and >= 0";
        if (!(a[1] > 0.0)) return "tessary_pareto_v: every alpha must be > 0";
        return nullptr;
    }
    static bool valid(const double *a) { return scale_fine(a[0]) & (a[1] > 0.0); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[0] == 0.0) {
            std::fill(x, x + n, 0.0);
            return true;
        }
        return tessary_pareto(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_exp(x, n, rng);
        v_map<K>(x, n, p, at, [](double e, const double *a) { return e / a[1]; });
        exp_kernel(x, n, rng->bitexact);
        v_map<K>(x, n, p, at, [](double v, const double *a) { return a[0] == 0.0 ? 0.0 : v * a[0]; });
        return true;
    }
};

// lambda E^(1 / k) (rweibull): k finite > 0 and lambda finite > 0, or
// lambda 0, which gives 0 whatever k.
struct weibull_law : doubles_law<2> {
    static constexpr size_t gather = 256;
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (a[1] == 0.0) return nullptr;
        if (!(a[0] > 0.0 && a[0] < v_inf)) return "tessary_weibull_v: every k must be finite and > 0";
        if (!scale_ok(a[1])) return "tessary_weibull_v: every lambda must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) {
        return num(a[0]) & ((a[1] == 0.0) | ((a[0] > 0.0) & (a[0] < v_inf) & scale_fine(a[1])));
    }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0) {
            std::fill(x, x + n, 0.0);
            return true;
        }
        return tessary_weibull(x, n, a[0], a[1], rng);
    }
    // As tessary_weibull per shape: E for 1, sqrt(E) for 2, otherwise
    // exp(log(E) * (1 / k)) with the array kernels, on the values of a block
    // of 256 gathered together.
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_exp(x, n, rng);
        const bool own = rng->bitexact;
        double g[gather], r[gather];
        size_t where[gather];
        v_walk<K> wk(p, at), wl(p, at);
        for (size_t i0 = 0; i0 < n; i0 += gather) {
            const size_t m = n - i0 < gather ? n - i0 : gather;
            size_t count = 0;
            for (size_t i = i0; i < i0 + m; i++) {
                double a[K];
                wk.next(a);
                if (a[0] == 1.0) continue;
                if (a[0] == 2.0) {
                    x[i] = std::sqrt(x[i]);
                } else {
                    g[count] = x[i];
                    r[count] = 1.0 / a[0];
                    where[count++] = i;
                }
            }
            log_kernel(g, count, own);
            for (size_t j = 0; j < count; j++) g[j] = g[j] * r[j];
            exp_kernel(g, count, own);
            for (size_t j = 0; j < count; j++) x[where[j]] = g[j];
            for (size_t i = i0; i < i0 + m; i++) {
                double a[K];
                wl.next(a);
                if (a[1] == 0.0) x[i] = 0.0;
                else if (a[1] != 1.0) x[i] = x[i] * a[1];
            }
        }
        return true;
    }
};

// tessary_skew_normal's delta and c for alpha, and their limits where
// alpha * alpha overflows: an infinite alpha gives the half-normal times
// the sign of alpha (delta = +-1, c = 0), not NaN.
struct skew_coef {
    double delta, c;
    explicit skew_coef(double alpha) {
        const double d = std::sqrt(alpha * alpha + 1.0);
        delta = alpha / d;
        c = 1.0 / d;
        if (std::isinf(d)) {
            delta = alpha > 0 ? 1.0 : -1.0;
            c = 1.0 / std::fabs(alpha);
        }
    }
};

// xi + omega (delta |Z1| + c Z0): omega finite >= 0, xi and alpha any
// number (an infinite alpha the half-normal times its sign); omega 0 or an
// infinite xi gives xi.
struct skew_normal_law : doubles_law<3> {
    static constexpr size_t block = 128;  // tessary_skew_normal's block of Z1
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[1])) return "tessary_skew_normal_v: every omega must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return num(a[0]) & scale_fine(a[1]) & num(a[2]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        if (std::isinf(a[2])) {
            // The scalar call's words, with the limits of delta and c.
            const vparam p[K] = {{a, 1}, {a + 1, 1}, {a + 2, 1}};
            return varying(x, n, p, 0, rng);
        }
        return tessary_skew_normal(x, n, a[0], a[1], a[2], rng);
    }
    // The scalar call's words: all Z0 first, then Z1 in blocks of 128.
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        fill_norm(x, n, rng);
        double z1[block];
        v_walk<K> w(p, at);
        double last = p[2].p[at % p[2].len];
        skew_coef coef(last);
        for (size_t done = 0; done < n; done += block) {
            const size_t m = n - done < block ? n - done : block;
            fill_norm(z1, m, rng);
            for (size_t i = 0; i < m; i++) {
                double a[K];
                w.next(a);
                if (std::memcmp(&a[2], &last, sizeof last) != 0) {
                    coef = skew_coef(a[2]);
                    last = a[2];
                }
                double &v = x[done + i];
                v = a[1] == 0.0 || std::isinf(a[0]) ? a[0]
                                                    : ((std::fabs(z1[i]) * coef.delta) + (v * coef.c)) * a[1] + a[0];
            }
        }
        return true;
    }
};

// Cauchy, logistic, Laplace (rcauchy, rlogis): location any number, scale
// finite >= 0; scale 0 or an infinite location gives the location. The
// library's values are z * scale + location with z from words that do not
// depend on the parameters: the standard variates of the values in one
// call, then each value's own parameters.
using loc_scale_fn = bool (*)(double *, size_t, double, double, tessary_rng *);

template <loc_scale_fn Fn, const char *Msg>
struct loc_scale_law : doubles_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[1])) return Msg;
        return nullptr;
    }
    static bool valid(const double *a) { return num(a[0]) & scale_fine(a[1]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (a[1] == 0.0 || std::isinf(a[0])) {
            std::fill(x, x + n, a[0]);
            return true;
        }
        return Fn(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        if (!Fn(x, n, 0.0, 1.0, rng)) return false;
        v_map<K>(x, n, p, at, [](double z, const double *a) {
            return (a[1] == 0.0) | (std::fabs(a[0]) == v_inf) ? a[0] : z * a[1] + a[0];
        });
        return true;
    }
};

const char msg_cauchy[] = "tessary_cauchy_v: every scale must be finite and >= 0";
const char msg_logistic[] = "tessary_logistic_v: every scale must be finite and >= 0";
const char msg_laplace[] = "tessary_laplace_v: every scale must be finite and >= 0";
using cauchy_law = loc_scale_law<tessary_cauchy, msg_cauchy>;
using logistic_law = loc_scale_law<tessary_logistic, msg_logistic>;
using laplace_law = loc_scale_law<tessary_laplace, msg_laplace>;

// ---- The gamma family: the per-value samplers in stretches of values
// whose tuples are ordinary (no degenerate element), the degenerate tuples
// a run of equal tuples at a time by the law's fixed call.

// Calls each(x + i, len, views) for every stretch [i, i + len) of ordinary
// tuples (views: each parameter recycled from value i of the stretch) and
// degenerate(x + i, len, tuple) for every run of equal degenerate tuples.
template <int K, class Ordinary, class Each, class Degenerate>
bool v_stretches(double *x, size_t n, const vparam *p, size_t at, Ordinary ordinary, Each each,
                 Degenerate degenerate) {
    recycled whole[K];
    for (int q = 0; q < K; q++) {
        if (p[q].len == 1) {
            whole[q] = recycled{p[q].p, 1};
            continue;
        }
        size_t j = at % p[q].len;
        if (j + n <= p[q].len) {  // the elements themselves
            whole[q] = recycled{p[q].p + j, n};
            continue;
        }
        double *buf = static_cast<double *>(v_block(v_use_param0 + q, n * sizeof(double)));
        for (size_t i = 0; i < n; i++) {
            buf[i] = p[q].p[j];
            if (++j == p[q].len) j = 0;
        }
        whole[q] = recycled{buf, n};
    }
    auto tuple = [&](size_t i, double *a) {
        for (int q = 0; q < K; q++) a[q] = whole[q].len == 1 ? whole[q].p[0] : whole[q].p[i];
    };
    // The end of the run of ordinary tuples from value i + 1 on: blocks of
    // 64 by a plain loop while all are ordinary, then value by value.
    vparam view[K];
    for (int q = 0; q < K; q++) view[q] = vparam{whole[q].p, whole[q].len};
    auto ordinary_end = [&](size_t from) {
        size_t end = from;
        v_each_stretch<K>(view, 0, n, [&](size_t, size_t, const double *const *b, auto... s) {
            const v_stretch_tuples<K, double, decltype(s)::value...> t(b);
            constexpr size_t block = 64;
            for (; end + block <= n; end += block) {
                double bad = 0;
                for (size_t k = end; k < end + block; k++) {
                    double a[K];
                    t.at(k, a);
                    bad += ordinary(a) ? 0.0 : 1.0;
                }
                if (bad != 0) break;
            }
        });
        for (double b[K]; end < n; end++) {
            tuple(end, b);
            if (!ordinary(b)) break;
        }
        return end;
    };
    for (size_t i = 0; i < n;) {
        double a[K];
        tuple(i, a);
        size_t end = i + 1;
        if (ordinary(a)) {
            end = ordinary_end(end);
            recycled v[K];
            for (int q = 0; q < K; q++)
                v[q] = whole[q].len == 1 ? whole[q] : recycled{whole[q].p + i, end - i};
            if (!each(x + i, end - i, v)) return false;
        } else {
            for (double b[K]; end < n; end++) {
                tuple(end, b);
                bool eq = true;
                for (int q = 0; q < K; q++) eq &= v_same(a[q], b[q]);
                if (!eq) break;
            }
            if (!degenerate(x + i, end - i, a)) return false;
        }
        i = end;
    }
    return true;
}

// Shape >= 0, scale >= 0 (rgamma): shape 0 or scale 0 gives 0, an infinite
// shape or scale +Inf.
struct gamma_law : doubles_law<2> {
    static bool ordinary(const double *a) { return (a[0] != 0.0) & (a[1] != 0.0); }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (a[0] == 0.0 || a[1] == 0.0) return nullptr;
        if (!(a[0] > 0.0)) return "tessary_gamma_v: every shape must be >= 0";
        if (!(a[1] > 0.0)) return "tessary_gamma_v: every scale must be >= 0";
        return nullptr;
    }
    static bool valid(const double *a) {
        return num(a[0]) & num(a[1]) & ((a[0] == 0.0) | (a[1] == 0.0) | ((a[0] > 0.0) & (a[1] > 0.0)));
    }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (!ordinary(a)) {
            std::fill(x, x + n, 0.0);
            return true;
        }
        return tessary_gamma(x, n, a[0], a[1], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return v_stretches<K>(x, n, p, at, [](const double *a) { return ordinary(a); }, [&](double *y, size_t len, const recycled *v) {
            gamma_each(y, len, v[0], v[1], rng);
            return true;
        }, [&](double *y, size_t len, const double *a) { return fixed(y, len, a, rng); });
    }
};

// df finite >= 0 (rchisq): 0 gives 0. An infinite df is refused as rchisq
// has it, though tessary_chi2 takes it.
struct chi2_law : doubles_law<1> {
    static bool ordinary(const double *a) { return a[0] != 0.0; }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!scale_ok(a[0])) return "tessary_chi2_v: every df must be finite and >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return scale_fine(a[0]); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (!ordinary(a)) {
            std::fill(x, x + n, 0.0);
            return true;
        }
        return tessary_chi2(x, n, a[0], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return v_stretches<K>(x, n, p, at, [](const double *a) { return ordinary(a); }, [&](double *y, size_t len, const recycled *v) {
            chi2_each(y, len, v[0], rng);
            return true;
        }, [&](double *y, size_t len, const double *a) { return fixed(y, len, a, rng); });
    }
};

// Shapes >= 0 (rbeta): both infinite 0.5; both 0 a fair choice of 0 or 1
// (one uniform per value); a infinite or b 0 gives 1; b infinite or a 0
// gives 0.
struct beta_law : doubles_law<2> {
    static bool ordinary(const double *a) {
        return (a[0] != 0.0) & (a[1] != 0.0) & (std::fabs(a[0]) != v_inf) & (std::fabs(a[1]) != v_inf);
    }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[0] >= 0.0 && a[1] >= 0.0)) return "tessary_beta_v: every a and b must be >= 0";
        return nullptr;
    }
    static bool valid(const double *a) { return (a[0] >= 0.0) & (a[1] >= 0.0); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (std::isinf(a[0]) && std::isinf(a[1])) {
            std::fill(x, x + n, 0.5);
        } else if (a[0] == 0.0 && a[1] == 0.0) {
            fill_u01(x, n, rng);
            for (size_t i = 0; i < n; i++) x[i] = x[i] < 0.5 ? 0.0 : 1.0;
        } else if (std::isinf(a[0]) || a[1] == 0.0) {
            std::fill(x, x + n, 1.0);
        } else if (std::isinf(a[1]) || a[0] == 0.0) {
            std::fill(x, x + n, 0.0);
        } else {
            return tessary_beta(x, n, a[0], a[1], rng);
        }
        return true;
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return v_stretches<K>(x, n, p, at, [](const double *a) { return ordinary(a); }, [&](double *y, size_t len, const recycled *v) {
            beta_each(y, len, v[0], v[1], rng);
            return true;
        }, [&](double *y, size_t len, const double *a) { return fixed(y, len, a, rng); });
    }
};

// df > 0 (rt): infinite df gives standard normals.
struct t_law : doubles_law<1> {
    static bool ordinary(const double *a) { return std::fabs(a[0]) != v_inf; }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[0] > 0.0)) return "tessary_t_v: every df must be > 0";
        return nullptr;
    }
    static bool valid(const double *a) { return a[0] > 0.0; }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        if (!ordinary(a)) {
            fill_norm(x, n, rng);
            return true;
        }
        return tessary_t(x, n, a[0], rng);
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return v_stretches<K>(x, n, p, at, [](const double *a) { return ordinary(a); }, [&](double *y, size_t len, const recycled *v) {
            t_each(y, len, v[0], rng);
            return true;
        }, [&](double *y, size_t len, const double *a) { return fixed(y, len, a, rng); });
    }
};

// d1, d2 > 0 (rf): (X1 / d1) / (X2 / d2) with 1 for a ratio whose degrees
// of freedom are infinite.
struct f_law : doubles_law<2> {
    static bool ordinary(const double *a) { return (std::fabs(a[0]) != v_inf) & (std::fabs(a[1]) != v_inf); }
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[0] > 0.0 && a[1] > 0.0)) return "tessary_f_v: every d1 and d2 must be > 0";
        return nullptr;
    }
    static bool valid(const double *a) { return (a[0] > 0.0) & (a[1] > 0.0); }
    static bool fixed(double *x, size_t n, const double *a, tessary_rng *rng) {
        const double d1 = a[0], d2 = a[1];
        const bool inf1 = std::isinf(d1), inf2 = std::isinf(d2);
        if (inf1 && inf2) {
            std::fill(x, x + n, 1.0);
        } else if (inf1) {
            if (!tessary_chi2(x, n, d2, rng)) return false;
            for (size_t i = 0; i < n; i++) x[i] = 1.0 / (x[i] / d2);
        } else if (inf2) {
            if (!tessary_chi2(x, n, d1, rng)) return false;
            for (size_t i = 0; i < n; i++) x[i] = x[i] / d1;
        } else {
            return tessary_f(x, n, d1, d2, rng);
        }
        return true;
    }
    static bool varying(double *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return v_stretches<K>(x, n, p, at, [](const double *a) { return ordinary(a); }, [&](double *y, size_t len, const recycled *v) {
            f_each(y, len, v[0], v[1], rng);
            return true;
        }, [&](double *y, size_t len, const double *a) { return fixed(y, len, a, rng); });
    }
};

// ---- Integers: the bounds read where they are, drawn by int_each a block
// of pairs (min, width) at a time.

// Periods only: one-value draws cost less than sorting the bounds into sets.
struct int_law : law_base<2, int32_t, true, false> {
    using param_type = int32_t;
    static constexpr size_t step = 2048;
    static const char *refuse(const double *a) {
        return a[1] < a[0] ? "tessary_int_v: n must not be below m" : nullptr;
    }
    static bool valid(const double *a) { return !(a[1] < a[0]); }
    static bool fixed(int32_t *x, size_t n, const double *a, tessary_rng *rng) {
        return tessary_int(x, n, static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), rng);
    }
    static bool varying(int32_t *x, size_t n, const vparam_of<int32_t> *p, size_t at, tessary_rng *rng) {
        int32_t m[step];
        uint32_t w[step];
        const int32_t *lo = p[0].p, *hi = p[1].p;
        const size_t llo = p[0].len, lhi = p[1].len;
        size_t jlo = at % llo, jhi = at % lhi;
        for (size_t done = 0; done < n; done += step) {
            const size_t part = n - done < step ? n - done : step;
            const bool one_lo = llo == 1, one_hi = lhi == 1;
            if ((one_lo || jlo + part <= llo) && (one_hi || jhi + part <= lhi)) {
                // No wrap in this block: plain passes the compiler vectorises
                // (a bound of one element read as a constant).
                const int32_t *a = lo + jlo, *b = hi + jhi;
                if (one_lo) {
                    const int32_t c = lo[0];
                    for (size_t i = 0; i < part; i++) {
                        m[i] = c;
                        w[i] = static_cast<uint32_t>(b[i]) - static_cast<uint32_t>(c) + 1u;
                    }
                } else if (one_hi) {
                    const int32_t c = hi[0];
                    for (size_t i = 0; i < part; i++) {
                        m[i] = a[i];
                        w[i] = static_cast<uint32_t>(c) - static_cast<uint32_t>(a[i]) + 1u;
                    }
                } else {
                    for (size_t i = 0; i < part; i++) {
                        m[i] = a[i];
                        w[i] = static_cast<uint32_t>(b[i]) - static_cast<uint32_t>(a[i]) + 1u;
                    }
                }
                if (!one_lo && (jlo += part) == llo) jlo = 0;
                if (!one_hi && (jhi += part) == lhi) jhi = 0;
            } else {
                for (size_t i = 0; i < part; i++) {
                    m[i] = lo[jlo];
                    w[i] = static_cast<uint32_t>(hi[jhi]) - static_cast<uint32_t>(lo[jlo]) + 1u;
                    if (++jlo == llo) jlo = 0;
                    if (++jhi == lhi) jhi = 0;
                }
            }
            int_each(x + done, part, m, w, part, 0, rng);
        }
        return true;
    }
};

}  // namespace

const char *v_valid_disagrees(const double *e, size_t m) {
    if (!v_valid_agrees<normal_law>(e, m)) return "normal";
    if (!v_valid_agrees<unif_law>(e, m)) return "unif";
    if (!v_valid_agrees<exp_law>(e, m)) return "exp";
    if (!v_valid_agrees<lognormal_law>(e, m)) return "lognormal";
    if (!v_valid_agrees<gumbel_law>(e, m)) return "gumbel";
    if (!v_valid_agrees<pareto_law>(e, m)) return "pareto";
    if (!v_valid_agrees<weibull_law>(e, m)) return "weibull";
    if (!v_valid_agrees<skew_normal_law>(e, m)) return "skew_normal";
    if (!v_valid_agrees<cauchy_law>(e, m)) return "cauchy";
    if (!v_valid_agrees<gamma_law>(e, m)) return "gamma";
    if (!v_valid_agrees<chi2_law>(e, m)) return "chi2";
    if (!v_valid_agrees<beta_law>(e, m)) return "beta";
    if (!v_valid_agrees<t_law>(e, m)) return "t";
    if (!v_valid_agrees<f_law>(e, m)) return "f";
    if (!v_valid_agrees<int_law>(e, m)) return "int";
    return nullptr;
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_normal_v(double *x, size_t n, const double *mu, size_t mu_len, const double *sigma, size_t sigma_len,
                      unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{mu, mu_len}, {sigma, sigma_len}};
    return run_v<normal_law>(x, n, p, status, "invalid arguments to tessary_normal_v", rng);
}

bool tessary_unif_v(double *x, size_t n, const double *a, size_t a_len, const double *b, size_t b_len, unsigned char *status,
                  tessary_rng *rng) {
    const vparam p[] = {{a, a_len}, {b, b_len}};
    return run_v<unif_law>(x, n, p, status, "invalid arguments to tessary_unif_v", rng);
}

bool tessary_exp_v(double *x, size_t n, const double *scale, size_t scale_len, unsigned char *status,
                 tessary_rng *rng) {
    const vparam p[] = {{scale, scale_len}};
    return run_v<exp_law>(x, n, p, status, "invalid arguments to tessary_exp_v", rng);
}

bool tessary_lognormal_v(double *x, size_t n, const double *mu, size_t mu_len, const double *sigma, size_t sigma_len, unsigned char *status,
                       tessary_rng *rng) {
    const vparam p[] = {{mu, mu_len}, {sigma, sigma_len}};
    return run_v<lognormal_law>(x, n, p, status, "invalid arguments to tessary_lognormal_v", rng);
}

bool tessary_gumbel_v(double *x, size_t n, const double *mu, size_t mu_len, const double *beta, size_t beta_len, unsigned char *status,
                    tessary_rng *rng) {
    const vparam p[] = {{mu, mu_len}, {beta, beta_len}};
    return run_v<gumbel_law>(x, n, p, status, "invalid arguments to tessary_gumbel_v", rng);
}

bool tessary_pareto_v(double *x, size_t n, const double *xm, size_t xm_len, const double *alpha, size_t alpha_len, unsigned char *status,
                    tessary_rng *rng) {
    const vparam p[] = {{xm, xm_len}, {alpha, alpha_len}};
    return run_v<pareto_law>(x, n, p, status, "invalid arguments to tessary_pareto_v", rng);
}

bool tessary_weibull_v(double *x, size_t n, const double *k, size_t k_len, const double *lambda, size_t lambda_len, unsigned char *status,
                     tessary_rng *rng) {
    const vparam p[] = {{k, k_len}, {lambda, lambda_len}};
    return run_v<weibull_law>(x, n, p, status, "invalid arguments to tessary_weibull_v", rng);
}

bool tessary_skew_normal_v(double *x, size_t n, const double *xi, size_t xi_len, const double *omega, size_t omega_len, const double *alpha, size_t alpha_len, unsigned char *status,
                         tessary_rng *rng) {
    const vparam p[] = {{xi, xi_len}, {omega, omega_len}, {alpha, alpha_len}};
    return run_v<skew_normal_law>(x, n, p, status, "invalid arguments to tessary_skew_normal_v", rng);
}

bool tessary_cauchy_v(double *x, size_t n, const double *location, size_t location_len, const double *scale, size_t scale_len, unsigned char *status,
                    tessary_rng *rng) {
    const vparam p[] = {{location, location_len}, {scale, scale_len}};
    return run_v<cauchy_law>(x, n, p, status, "invalid arguments to tessary_cauchy_v", rng);
}

bool tessary_logistic_v(double *x, size_t n, const double *location, size_t location_len, const double *scale, size_t scale_len, unsigned char *status,
                      tessary_rng *rng) {
    const vparam p[] = {{location, location_len}, {scale, scale_len}};
    return run_v<logistic_law>(x, n, p, status, "invalid arguments to tessary_logistic_v", rng);
}

bool tessary_laplace_v(double *x, size_t n, const double *location, size_t location_len, const double *scale, size_t scale_len, unsigned char *status,
                     tessary_rng *rng) {
    const vparam p[] = {{location, location_len}, {scale, scale_len}};
    return run_v<laplace_law>(x, n, p, status, "invalid arguments to tessary_laplace_v", rng);
}

bool tessary_gamma_v(double *x, size_t n, const double *shape, size_t shape_len, const double *scale, size_t scale_len, unsigned char *status,
                   tessary_rng *rng) {
    const vparam p[] = {{shape, shape_len}, {scale, scale_len}};
    return run_v<gamma_law>(x, n, p, status, "invalid arguments to tessary_gamma_v", rng);
}

bool tessary_chi2_v(double *x, size_t n, const double *df, size_t df_len, unsigned char *status,
                  tessary_rng *rng) {
    const vparam p[] = {{df, df_len}};
    return run_v<chi2_law>(x, n, p, status, "invalid arguments to tessary_chi2_v", rng);
}

bool tessary_beta_v(double *x, size_t n, const double *a, size_t a_len, const double *b, size_t b_len, unsigned char *status,
                  tessary_rng *rng) {
    const vparam p[] = {{a, a_len}, {b, b_len}};
    return run_v<beta_law>(x, n, p, status, "invalid arguments to tessary_beta_v", rng);
}

bool tessary_t_v(double *x, size_t n, const double *df, size_t df_len, unsigned char *status,
               tessary_rng *rng) {
    const vparam p[] = {{df, df_len}};
    return run_v<t_law>(x, n, p, status, "invalid arguments to tessary_t_v", rng);
}

bool tessary_f_v(double *x, size_t n, const double *d1, size_t d1_len, const double *d2, size_t d2_len, unsigned char *status,
               tessary_rng *rng) {
    const vparam p[] = {{d1, d1_len}, {d2, d2_len}};
    return run_v<f_law>(x, n, p, status, "invalid arguments to tessary_f_v", rng);
}

bool tessary_int_v(int32_t *x, size_t len, const int32_t *m, size_t m_len, const int32_t *n, size_t n_len,
                   unsigned char *status, tessary_rng *rng) {
    const vparam_of<int32_t> p[] = {{m, m_len}, {n, n_len}};
    return run_v<int_law>(x, len, p, status, "invalid arguments to tessary_int_v", rng);
}

}  // extern "C"
