/*
 * tessary_api.h: the tessary functions that other R packages may call.
 *
 * Add "LinkingTo: tessary" and "Imports: tessary" to your DESCRIPTION and
 * include this header. The functions are looked up all at once through
 * R's registry of callable functions (tessary's own library is not linked):
 * call tessary_api_init() from your package's R_init_<pkg>() function, on
 * R's main thread, before any thread of yours uses the generators. Without
 * it the first call of any tessary_api_ function does the lookup, which is
 * fine as long as that first call is made from R's main thread. After the
 * lookup every function may be called from any thread (one generator per
 * thread). Generators made by the R package (tess_rng()) are reached with
 * tessary_api_rng_from_R().
 */
#ifndef TESSARY_API_H
#define TESSARY_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tessary_rng tessary_rng;

/* The resolved functions of this translation unit. The table is filled
   completely before the ready flag is published with release order; a
   thread that sees the flag (acquire) sees the whole table. */
struct tessary_api_table {
    DL_FUNC create, free_, last_error, seed, u01, mvn, rng_from_R;
    DL_FUNC normal, exp_, int_, uint32, poisson, binomial;
};
static struct tessary_api_table tessary_api_fns;
static int tessary_api_ready;

/* Looks every function up (R's main thread only); later calls do nothing. */
static inline void tessary_api_init(void) {
    if (__atomic_load_n(&tessary_api_ready, __ATOMIC_ACQUIRE)) return;
    tessary_api_fns.create = R_GetCCallable("tessary", "tessary_create");
    tessary_api_fns.free_ = R_GetCCallable("tessary", "tessary_free");
    tessary_api_fns.last_error = R_GetCCallable("tessary", "tessary_last_error");
    tessary_api_fns.seed = R_GetCCallable("tessary", "tessary_seed");
    tessary_api_fns.u01 = R_GetCCallable("tessary", "tessary_u01");
    tessary_api_fns.mvn = R_GetCCallable("tessary", "tessary_mvn");
    tessary_api_fns.rng_from_R = R_GetCCallable("tessary", "tessary_rng_from_R");
    tessary_api_fns.normal = R_GetCCallable("tessary", "tessary_normal");
    tessary_api_fns.exp_ = R_GetCCallable("tessary", "tessary_exp");
    tessary_api_fns.int_ = R_GetCCallable("tessary", "tessary_int");
    tessary_api_fns.uint32 = R_GetCCallable("tessary", "tessary_uint32");
    tessary_api_fns.poisson = R_GetCCallable("tessary", "tessary_poisson");
    tessary_api_fns.binomial = R_GetCCallable("tessary", "tessary_binomial");
    __atomic_store_n(&tessary_api_ready, 1, __ATOMIC_RELEASE);
}

#define TESSARY_API_LOOKUP(type, name) \
    tessary_api_init();                \
    type fn = (type)tessary_api_fns.name

/* A new generator for the named engine (NULL: the default engine). */
static inline tessary_rng *tessary_api_create(const char *engine) {
    typedef tessary_rng *(*fn_t)(const char *);
    TESSARY_API_LOOKUP(fn_t, create);
    return fn(engine);
}

static inline void tessary_api_free(tessary_rng *rng) {
    typedef void (*fn_t)(tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, free_);
    fn(rng);
}

/* The message of the last failed operation, or NULL. */
static inline const char *tessary_api_last_error(const tessary_rng *rng) {
    typedef const char *(*fn_t)(const tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, last_error);
    return fn(rng);
}

static inline bool tessary_api_seed(int32_t seed, const uint32_t *spawn_key, int spawn_key_len,
                                    tessary_rng *rng) {
    typedef bool (*fn_t)(int32_t, const uint32_t *, int, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, seed);
    return fn(seed, spawn_key, spawn_key_len, rng);
}

/* len uniform doubles in [0,1). */
static inline bool tessary_api_u01(double *x, size_t len, tessary_rng *rng) {
    typedef bool (*fn_t)(double *, size_t, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, u01);
    return fn(x, len, rng);
}

/* n multivariate normal draws: see tessary_mvn in the package's header. */
static inline bool tessary_api_mvn(const char *transp, const double *mu, const double *Sigma, int d,
                                   size_t n, double *X, int ldX, double *L, tessary_rng *rng) {
    typedef bool (*fn_t)(const char *, const double *, const double *, int, size_t, double *, int,
                         double *, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, mvn);
    return fn(transp, mu, Sigma, d, n, X, ldX, L, rng);
}

/* The samplers below return false, with a message for
   tessary_api_last_error() and the generator unchanged, when a parameter is
   refused. */

/* len normal doubles with mean mu and standard deviation sigma > 0. */
static inline bool tessary_api_normal(double *x, size_t len, double mu, double sigma,
                                      tessary_rng *rng) {
    typedef bool (*fn_t)(double *, size_t, double, double, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, normal);
    return fn(x, len, mu, sigma, rng);
}

/* len exponential doubles with mean scale > 0 (scale = 1 / rate). */
static inline bool tessary_api_exp(double *x, size_t len, double scale, tessary_rng *rng) {
    typedef bool (*fn_t)(double *, size_t, double, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, exp_);
    return fn(x, len, scale, rng);
}

/* len integers in the closed range m..n, each value equally likely. */
static inline bool tessary_api_int(int32_t *out, size_t len, int32_t m, int32_t n,
                                   tessary_rng *rng) {
    typedef bool (*fn_t)(int32_t *, size_t, int32_t, int32_t, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, int_);
    return fn(out, len, m, n, rng);
}

/* len unsigned integers in 0..bound-1 (bound 0: the full 32-bit range). */
static inline bool tessary_api_uint32(uint32_t *out, size_t len, uint32_t bound,
                                      tessary_rng *rng) {
    typedef bool (*fn_t)(uint32_t *, size_t, uint32_t, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, uint32);
    return fn(out, len, bound, rng);
}

/* n Poisson(lambda) counts, 0 <= lambda <= 2^60. */
static inline bool tessary_api_poisson(int64_t *x, size_t n, double lambda, tessary_rng *rng) {
    typedef bool (*fn_t)(int64_t *, size_t, double, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, poisson);
    return fn(x, n, lambda, rng);
}

/* n Binomial(size, p) counts, 0 <= size <= 2^53, 0 <= p <= 1. */
static inline bool tessary_api_binomial(int64_t *x, size_t n, int64_t size, double p,
                                        tessary_rng *rng) {
    typedef bool (*fn_t)(int64_t *, size_t, int64_t, double, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, binomial);
    return fn(x, n, size, p, rng);
}

/* The generator behind an R object made by tess_rng(), or NULL. */
static inline tessary_rng *tessary_api_rng_from_R(SEXP obj) {
    typedef tessary_rng *(*fn_t)(SEXP);
    TESSARY_API_LOOKUP(fn_t, rng_from_R);
    return fn(obj);
}

#undef TESSARY_API_LOOKUP

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_API_H */
