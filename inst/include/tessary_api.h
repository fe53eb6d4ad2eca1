/*
 * tessary_api.h: the tessary functions that other R packages may call.
 *
 * Add "LinkingTo: tessary" and "Imports: tessary" to your DESCRIPTION and
 * include this header. Each function is looked up once, on first use,
 * through R's registry of callable functions; tessary's own library is not
 * linked. Generators made by the R package (tess_rng()) are reached with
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

#define TESSARY_API_LOOKUP(type, name) \
    static type fn = NULL;             \
    if (!fn) fn = (type)R_GetCCallable("tessary", #name)

/* A new generator for the named engine (NULL: the default engine). */
static inline tessary_rng *tessary_api_create(const char *engine) {
    typedef tessary_rng *(*fn_t)(const char *);
    TESSARY_API_LOOKUP(fn_t, tessary_create);
    return fn(engine);
}

static inline void tessary_api_free(tessary_rng *rng) {
    typedef void (*fn_t)(tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, tessary_free);
    fn(rng);
}

/* The message of the last failed operation, or NULL. */
static inline const char *tessary_api_last_error(const tessary_rng *rng) {
    typedef const char *(*fn_t)(const tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, tessary_last_error);
    return fn(rng);
}

static inline bool tessary_api_seed(int32_t seed, const uint32_t *spawn_key, int spawn_key_len,
                                    tessary_rng *rng) {
    typedef bool (*fn_t)(int32_t, const uint32_t *, int, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, tessary_seed);
    return fn(seed, spawn_key, spawn_key_len, rng);
}

/* len uniform doubles in [0,1). */
static inline bool tessary_api_u01(double *x, size_t len, tessary_rng *rng) {
    typedef bool (*fn_t)(double *, size_t, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, tessary_u01);
    return fn(x, len, rng);
}

/* n multivariate normal draws: see tessary_mvn in the package's header. */
static inline bool tessary_api_mvn(const char *transp, const double *mu, const double *Sigma, int d,
                                   size_t n, double *X, int ldX, double *L, tessary_rng *rng) {
    typedef bool (*fn_t)(const char *, const double *, const double *, int, size_t, double *, int,
                         double *, tessary_rng *);
    TESSARY_API_LOOKUP(fn_t, tessary_mvn);
    return fn(transp, mu, Sigma, d, n, X, ldX, L, rng);
}

/* The generator behind an R object made by tess_rng(), or NULL. */
static inline tessary_rng *tessary_api_rng_from_R(SEXP obj) {
    typedef tessary_rng *(*fn_t)(SEXP);
    TESSARY_API_LOOKUP(fn_t, tessary_rng_from_R);
    return fn(obj);
}

#undef TESSARY_API_LOOKUP

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_API_H */
