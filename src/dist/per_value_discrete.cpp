// The discrete laws with parameters per value (tessary_<law>_v): each law's
// record for the planner (per_value.h), its exported function, and the
// _each entry points, which are the _v functions with one parameter per
// value. Domains and degenerate values follow the scalar samplers
// (tessary_poisson, tessary_geometric, ...), whose tables the short
// periods and few distinct sets use; the laws with cells (dist/discrete.h)
// draw the other pieces by them, the others by runs of equal parameters.
#include "dist/per_value.h"

#include "core/isa.h"
#include "dist/discrete.h"
#include "dist/dist.h"

namespace tessary_impl {

#define TESSARY_KERNELS "dist/few_sets_kernels.h"
#include "core/isa_each.h"

size_t v_few_sets(const double *x, size_t m, const double *key, size_t sets, uint16_t *group) {
    static const auto kernel = TESSARY_ISA_PICK(few_sets);
    return kernel(x, m, key, sets, group);
}
bool v_few_sets_wide() { return TESSARY_ISA_PICK(few_sets_wide)(); }

namespace {

constexpr double two53 = 9007199254740992.0;
constexpr double two60 = 1152921504606846976.0;
constexpr double least_geometric_p = 0x1p-57;
constexpr double most_double = std::numeric_limits<double>::max();

inline bool whole(double x, double most) { return x >= 0.0 && x <= most && x == std::floor(x); }

// The values of [at, at + n) by runs of consecutive values with equal
// tuples, one scalar call (Law::fixed) per run.
template <class Law>
bool by_runs(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
    constexpr int K = Law::K;
    v_walk<K> w(p, at);
    double run[K], a[K] = {};
    size_t start = 0;
    w.next(run);
    for (size_t i = 1; i <= n; i++) {
        bool same = i < n;
        if (same) {
            w.next(a);
            for (int q = 0; q < K; q++) same = same && v_same(a[q], run[q]);
        }
        if (same) continue;
        if (!Law::fixed(x + start, i - start, run, rng)) return false;
        start = i;
        std::copy(a, a + K, run);
    }
    return true;
}

struct poisson_law : counts_law<1> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[0] >= 0.0 && a[0] <= two60)) return "tessary_poisson_v: every lambda must be a number in [0, 2^60]";
        return nullptr;
    }
    static bool valid(const double *a) { return (a[0] >= 0.0) & (a[0] <= two60); }
    static bool fixed(int64_t *x, size_t n, const double *a, tessary_rng *rng) {
        return tessary_poisson(x, n, a[0], rng);
    }
    static bool varying(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        poisson_varying(x, n, recycled{p[0].p, p[0].len}, at, rng);
        return true;
    }
};

// p in [2^-57, 1] (R refuses p <= 0; below 2^-57 a value might not fit);
// p = 1 gives 0.
struct geometric_law : counts_law<1> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(a[0] >= least_geometric_p && a[0] <= 1.0)) return "tessary_geometric_v: every p must be a number in [2^-57, 1]";
        return nullptr;
    }
    static bool valid(const double *a) { return (a[0] >= least_geometric_p) & (a[0] <= 1.0); }
    static bool fixed(int64_t *x, size_t n, const double *a, tessary_rng *rng) {
        return tessary_geometric(x, n, a[0], rng);
    }
    static bool varying(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        geometric_varying(x, n, recycled{p[0].p, p[0].len}, at, rng);
        return true;
    }
};

// size a whole number in [0, 2^53] (as R, a fraction is refused), p in
// [0, 1]; size 0 or p 0 give 0, p 1 gives size.
struct binomial_law : counts_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!whole(a[0], two53)) return "tessary_binomial_v: every size must be a whole number in [0, 2^53]";
        if (!(a[1] >= 0.0 && a[1] <= 1.0)) return "tessary_binomial_v: every p must lie in [0, 1]";
        return nullptr;
    }
    static bool valid(const double *a) {
        return (a[0] >= 0.0) & (a[0] <= two53) & (a[0] == std::floor(a[0])) & (a[1] >= 0.0) & (a[1] <= 1.0);
    }
    static bool fixed(int64_t *x, size_t n, const double *a, tessary_rng *rng) {
        return tessary_binomial(x, n, static_cast<int64_t>(a[0]), a[1], rng);
    }
    // Cells when every value of the piece has the same size (binomial_varying
    // sees that one size alone), else per value.
    static bool varying(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        const double one = p[0].p[at % p[0].len];
        const recycled size = v_constant<1>(p, at, n) ? recycled{&one, 1} : recycled{p[0].p, p[0].len};
        binomial_varying(x, n, size, recycled{p[1].p, p[1].len}, at, rng);
        return true;
    }
};

// size finite and > 0, p in (0, 1] (or mu >= 0), the mean at most 2^60 (as
// the scalar calls); p = 1 or mu = 0 give 0. By cells for one size in the
// piece, else by runs.
template <bool ByMu>
struct nbinom_law : counts_law<2> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (ByMu) {
            if (!(a[0] > 0.0 && a[0] <= most_double && a[1] >= 0.0 && a[1] <= two60))
                return "tessary_nbinom_mu_v: every size must be finite and > 0, and every mu in [0, 2^60]";
        } else if (!(a[0] > 0.0 && a[0] <= most_double && a[1] > 0.0 && a[1] <= 1.0 &&
                     a[0] * (1.0 - a[1]) / a[1] <= two60)) {
            return "tessary_nbinom_v: every size must be finite and > 0, every p in (0, 1], and every mean at most 2^60";
        }
        return nullptr;
    }
    static bool valid(const double *a) {
        const bool size = (a[0] > 0.0) & (a[0] <= most_double);
        if (ByMu) return size & (a[1] >= 0.0) & (a[1] <= two60);
        return size & (a[1] > 0.0) & (a[1] <= 1.0) & (a[0] * (1.0 - a[1]) / a[1] <= two60);
    }
    static bool fixed(int64_t *x, size_t n, const double *a, tessary_rng *rng) {
        return ByMu ? tessary_nbinom_mu(x, n, a[0], a[1], rng) : tessary_nbinom(x, n, a[0], a[1], rng);
    }
    static bool varying(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        if (!v_constant<1>(p, at, n)) return by_runs<nbinom_law>(x, n, p, at, rng);
        nbinom_varying(x, n, p[0].p[at % p[0].len], recycled{p[1].p, p[1].len}, ByMu, at, rng);
        return true;
    }
};

// m, nb, k whole numbers >= 0 (as R, fractions refused), m + nb at most
// 2^53, k at most m + nb. By runs.
struct hyper_law : counts_law<3> {
    static const char *refuse(const double *a) {
        if (nan(a)) return nan_tuple;
        if (!(whole(a[0], two53) && whole(a[1], two53) && whole(a[2], two53) && a[0] <= two53 - a[1] &&
              a[2] <= a[0] + a[1]))
            return "tessary_hyper_v: every m, nb and k must be whole numbers >= 0, m + nb at most 2^53 and k at most "
                   "m + nb";
        return nullptr;
    }
    static bool fixed(int64_t *x, size_t n, const double *a, tessary_rng *rng) {
        return tessary_hyper(x, n, static_cast<int64_t>(a[0]), static_cast<int64_t>(a[1]), static_cast<int64_t>(a[2]),
                             rng);
    }
    static bool varying(int64_t *x, size_t n, const vparam *p, size_t at, tessary_rng *rng) {
        return by_runs<hyper_law>(x, n, p, at, rng);
    }
};

const char msg_poisson_each[] = "invalid arguments to tessary_poisson_each";
const char msg_lambda_each[] = "tessary_poisson_each: every lambda must be a number in [0, 2^60]";
const char msg_binomial_each[] = "invalid arguments to tessary_binomial_each";
const char msg_binomial_each_args[] = "tessary_binomial_each: every size must lie in [0, 2^53] and every p in [0, 1]";

}  // namespace

const char *v_valid_disagrees_discrete(const double *e, size_t m) {
    if (!v_valid_agrees<poisson_law>(e, m)) return "poisson";
    if (!v_valid_agrees<geometric_law>(e, m)) return "geometric";
    if (!v_valid_agrees<binomial_law>(e, m)) return "binomial";
    if (!v_valid_agrees<nbinom_law<false>>(e, m)) return "nbinom";
    if (!v_valid_agrees<nbinom_law<true>>(e, m)) return "nbinom_mu";
    return nullptr;
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_poisson_v(int64_t *x, size_t n, const double *lambda, size_t lambda_len, unsigned char *status,
                       tessary_rng *rng) {
    const vparam p[] = {{lambda, lambda_len}};
    return run_v<poisson_law>(x, n, p, status, "invalid arguments to tessary_poisson_v", rng);
}

bool tessary_geometric_v(int64_t *x, size_t n, const double *prob, size_t p_len, unsigned char *status,
                         tessary_rng *rng) {
    const vparam p[] = {{prob, p_len}};
    return run_v<geometric_law>(x, n, p, status, "invalid arguments to tessary_geometric_v", rng);
}

bool tessary_binomial_v(int64_t *x, size_t n, const double *size, size_t size_len, const double *prob, size_t p_len,
                        unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{size, size_len}, {prob, p_len}};
    return run_v<binomial_law>(x, n, p, status, "invalid arguments to tessary_binomial_v", rng);
}

bool tessary_nbinom_v(int64_t *x, size_t n, const double *size, size_t size_len, const double *prob, size_t p_len,
                      unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{size, size_len}, {prob, p_len}};
    return run_v<nbinom_law<false>>(x, n, p, status, "invalid arguments to tessary_nbinom_v", rng);
}

bool tessary_nbinom_mu_v(int64_t *x, size_t n, const double *size, size_t size_len, const double *mu, size_t mu_len,
                         unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{size, size_len}, {mu, mu_len}};
    return run_v<nbinom_law<true>>(x, n, p, status, "invalid arguments to tessary_nbinom_mu_v", rng);
}

bool tessary_hyper_v(int64_t *x, size_t n, const double *m, size_t m_len, const double *nb, size_t nb_len,
                     const double *k, size_t k_len, unsigned char *status, tessary_rng *rng) {
    const vparam p[] = {{m, m_len}, {nb, nb_len}, {k, k_len}};
    return run_v<hyper_law>(x, n, p, status, "invalid arguments to tessary_hyper_v", rng);
}

// tessary_poisson_v with a lambda per value, after the checks of its own
// (a NaN lambda refused).
bool tessary_poisson_each(int64_t *x, size_t n, const double *lambda, tessary_rng *rng) {
    if (!sampler_entry(x, lambda || n == 0, msg_poisson_each, rng)) return false;
    bool ok = true;
    for (size_t i = 0; i < n; i++) ok = ok && lambda[i] >= 0.0 && lambda[i] <= two60;
    if (!check_args(ok, msg_lambda_each, rng)) return false;
    if (n == 0) return true;
    const vparam p[] = {{lambda, n}};
    return run_v<poisson_law>(x, n, p, nullptr, msg_poisson_each, rng);
}

// tessary_binomial_v with a size and a p per value, after the checks of its
// own (a NaN p refused). The sizes go to the planner as doubles (exact: at
// most 2^53) a piece at a time: every tuple is valid, so the request is
// run_v's, the constant request one call and the others piece by piece.
bool tessary_binomial_each(int64_t *x, size_t n, const int64_t *size, const double *p, tessary_rng *rng) {
    if (!sampler_entry(x, (size && p) || n == 0, msg_binomial_each, rng)) return false;
    bool ok = true;
    for (size_t i = 0; i < n; i++) ok = ok && size[i] >= 0 && size[i] <= (int64_t(1) << 53) && p[i] >= 0.0 && p[i] <= 1.0;
    if (!check_args(ok, msg_binomial_each_args, rng)) return false;
    if (n == 0) return true;
    const tessary_rng saved = *rng;
    try {
        bool constant = true;
        for (size_t i = 1; i < n && constant; i++) constant = size[i] == size[0] && v_same(p[i], p[0]);
        std::vector<double> sizes(n < v_piece ? n : v_piece);
        bool drawn = true;
        if (constant) {
            const double a[] = {static_cast<double>(size[0]), p[0]};
            drawn = binomial_law::fixed(x, n, a, rng);
        } else {
            for (size_t at = 0; at < n && drawn; at += v_piece) {
                const size_t len = n - at < v_piece ? n - at : v_piece;
                for (size_t i = 0; i < len; i++) sizes[i] = static_cast<double>(size[at + i]);
                const vparam g[] = {{sizes.data(), len}, {p + at, len}};
                drawn = v_plan_piece<binomial_law>(x + at, len, g, 0, rng);
            }
        }
        if (!drawn) {
            const char *msg = rng->msg;
            *rng = saved;
            rng->msg = msg ? msg : "tessary: out of memory";
            return false;
        }
    } catch (const std::bad_alloc &) {
        *rng = saved;
        rng->msg = "tessary: out of memory";
        return false;
    }
    rng->msg = nullptr;
    return true;
}

}  // extern "C"
