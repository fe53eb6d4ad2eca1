/* Creates, seeds, draws uniforms and bivariate normals, and frees a
   generator through tessary's registered functions. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <tessary_api.h>

SEXP client_draws_c(SEXP seed, SEXP n_) {
    int n = INTEGER(n_)[0];
    tessary_rng *rng = tessary_api_create("pcg64");
    if (!rng) error("out of memory");
    if (!tessary_api_seed(INTEGER(seed)[0], NULL, 0, rng)) {
        tessary_api_free(rng);
        error("seeding failed");
    }
    SEXP out = PROTECT(allocVector(VECSXP, 2));
    SEXP u = PROTECT(allocVector(REALSXP, n));
    SEXP x = PROTECT(allocMatrix(REALSXP, n, 2));
    const double sigma[4] = {1.0, 0.5, 0.5, 2.0};
    int ok = tessary_api_u01(REAL(u), (size_t)n, rng) &&
             tessary_api_mvn("N", NULL, sigma, 2, (size_t)n, REAL(x), n, NULL, rng);
    const char *msg = tessary_api_last_error(rng);
    tessary_api_free(rng);
    if (!ok) {
        UNPROTECT(3);
        error("%s", msg ? msg : "draw failed");
    }
    SET_VECTOR_ELT(out, 0, u);
    SET_VECTOR_ELT(out, 1, x);
    UNPROTECT(3);
    return out;
}

SEXP client_u01_from_c(SEXP obj, SEXP n_) {
    tessary_rng *rng = tessary_api_rng_from_R(obj);
    if (!rng) error("not a tessary generator");
    int n = INTEGER(n_)[0];
    SEXP u = PROTECT(allocVector(REALSXP, n));
    if (!tessary_api_u01(REAL(u), (size_t)n, rng)) {
        UNPROTECT(1);
        error("%s", tessary_api_last_error(rng));
    }
    UNPROTECT(1);
    return u;
}

static const R_CallMethodDef calls[] = {
    {"client_draws_c", (DL_FUNC)&client_draws_c, 2},
    {"client_u01_from_c", (DL_FUNC)&client_u01_from_c, 2},
    {NULL, NULL, 0}};

void R_init_tessaryclient(DllInfo *dll) {
    R_registerRoutines(dll, NULL, calls, NULL, NULL);
    tessary_api_init();
    R_useDynamicSymbols(dll, FALSE);
}
