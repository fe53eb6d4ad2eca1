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
 * lookup every function except tessary_api_rng_from_R() may be called from
 * any thread, with one generator used by one thread at a time.
 * Generators made by the R package (tess_rng()) are reached with
 * tessary_api_rng_from_R(), which reads an R object: like everything that
 * touches R objects it must run on R's main thread. Look the generators up
 * there, then hand their addresses to your threads; keep the R objects
 * alive (protected) while the threads use them.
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

/* Every function this header reaches, by the name after "tessary_": each
   is the registered C-callable tessary_<name>, and tessary_api_<name> below
   calls it with the same arguments and type. */
#define TESSARY_API_FUNCTIONS(X)                                                  \
    X(create) X(free) X(last_error) X(seed) X(u01) X(mvn) X(rng_from_R) X(normal) \
    X(exp) X(int) X(uint32) X(poisson) X(binomial)

/* The resolved functions of this translation unit. The table is filled
   completely before the ready flag is published with release order; a
   thread that sees the flag (acquire) sees the whole table. */
#define TESSARY_API_FIELD(name) DL_FUNC name##_fn;
struct tessary_api_table {
    TESSARY_API_FUNCTIONS(TESSARY_API_FIELD)
};
#undef TESSARY_API_FIELD
static struct tessary_api_table tessary_api_fns;
static int tessary_api_ready;

/* Looks every function up (R's main thread only); later calls do nothing. */
#define TESSARY_API_RESOLVE(name) tessary_api_fns.name##_fn = R_GetCCallable("tessary", "tessary_" #name);
static inline void tessary_api_init(void) {
    if (__atomic_load_n(&tessary_api_ready, __ATOMIC_ACQUIRE)) return;
    TESSARY_API_FUNCTIONS(TESSARY_API_RESOLVE)
    __atomic_store_n(&tessary_api_ready, 1, __ATOMIC_RELEASE);
}
#undef TESSARY_API_RESOLVE

/* The start of every tessary_api_<name>: fn is tessary_<name>, typed as the
   function that calls it. */
#define TESSARY_API_LOOKUP(name) \
    tessary_api_init();          \
    __typeof__(&tessary_api_##name) fn = (__typeof__(&tessary_api_##name))tessary_api_fns.name##_fn

/* A new generator for the named engine (NULL: the default engine). */
static inline tessary_rng *tessary_api_create(const char *engine) {
    TESSARY_API_LOOKUP(create);
    return fn(engine);
}

static inline void tessary_api_free(tessary_rng *rng) {
    TESSARY_API_LOOKUP(free);
    fn(rng);
}

/* The message of the last failed operation, or NULL. */
static inline const char *tessary_api_last_error(const tessary_rng *rng) {
    TESSARY_API_LOOKUP(last_error);
    return fn(rng);
}

static inline bool tessary_api_seed(int32_t seed, const uint32_t *spawn_key, int spawn_key_len,
                                    tessary_rng *rng) {
    TESSARY_API_LOOKUP(seed);
    return fn(seed, spawn_key, spawn_key_len, rng);
}

/* len uniform doubles in [0,1). */
static inline bool tessary_api_u01(double *x, size_t len, tessary_rng *rng) {
    TESSARY_API_LOOKUP(u01);
    return fn(x, len, rng);
}

/* n multivariate normal draws: see tessary_mvn in the package's header. */
static inline bool tessary_api_mvn(const char *transp, const double *mu, const double *Sigma, int d,
                                   size_t n, double *X, int ldX, double *L, tessary_rng *rng) {
    TESSARY_API_LOOKUP(mvn);
    return fn(transp, mu, Sigma, d, n, X, ldX, L, rng);
}

/* The samplers below return false, with a message for
   tessary_api_last_error() and the generator unchanged, when a parameter is
   refused. */

/* len normal doubles with mean mu and standard deviation sigma > 0. */
static inline bool tessary_api_normal(double *x, size_t len, double mu, double sigma,
                                      tessary_rng *rng) {
    TESSARY_API_LOOKUP(normal);
    return fn(x, len, mu, sigma, rng);
}

/* len exponential doubles with mean scale > 0 (scale = 1 / rate). */
static inline bool tessary_api_exp(double *x, size_t len, double scale, tessary_rng *rng) {
    TESSARY_API_LOOKUP(exp);
    return fn(x, len, scale, rng);
}

/* len integers in the closed range m..n, each value equally likely. */
static inline bool tessary_api_int(int32_t *out, size_t len, int32_t m, int32_t n,
                                   tessary_rng *rng) {
    TESSARY_API_LOOKUP(int);
    return fn(out, len, m, n, rng);
}

/* len unsigned integers in 0..bound-1 (bound 0: the full 32-bit range). */
static inline bool tessary_api_uint32(uint32_t *out, size_t len, uint32_t bound,
                                      tessary_rng *rng) {
    TESSARY_API_LOOKUP(uint32);
    return fn(out, len, bound, rng);
}

/* n Poisson(lambda) counts, 0 <= lambda <= 2^60. */
static inline bool tessary_api_poisson(int64_t *x, size_t n, double lambda, tessary_rng *rng) {
    TESSARY_API_LOOKUP(poisson);
    return fn(x, n, lambda, rng);
}

/* n Binomial(size, p) counts, 0 <= size <= 2^53, 0 <= p <= 1. */
static inline bool tessary_api_binomial(int64_t *x, size_t n, int64_t size, double p,
                                        tessary_rng *rng) {
    TESSARY_API_LOOKUP(binomial);
    return fn(x, n, size, p, rng);
}

/* The generator behind an R object made by tess_rng(), or NULL. R's main
   thread only: it reads an R object. */
static inline tessary_rng *tessary_api_rng_from_R(SEXP obj) {
    TESSARY_API_LOOKUP(rng_from_R);
    return fn(obj);
}

#undef TESSARY_API_LOOKUP
#undef TESSARY_API_FUNCTIONS

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_API_H */
