/* Creates, seeds, draws uniforms, bivariate normals and the other offered
   samplers, and frees a generator through tessary's registered functions. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <tessary_api.h>

#include <pthread.h>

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

/* n values of each sampler from an R generator, in this order: normal(mu,
   sigma), exp(scale), int(m..k), uint32(bound), poisson(lambda),
   binomial(size, p); the counts come back as doubles. A refused parameter
   raises the library's message. */
SEXP client_samplers_from_c(SEXP obj, SEXP n_, SEXP par) {
    tessary_rng *rng = tessary_api_rng_from_R(obj);
    if (!rng) error("not a tessary generator");
    int n = INTEGER(n_)[0];
    const double *p = REAL(par);
    SEXP out = PROTECT(allocVector(VECSXP, 6));
    for (int k = 0; k < 6; k++) SET_VECTOR_ELT(out, k, allocVector(REALSXP, n));
    int32_t *i32 = (int32_t *)R_alloc((size_t)n + 1, sizeof(int32_t));
    uint32_t *u32 = (uint32_t *)R_alloc((size_t)n + 1, sizeof(uint32_t));
    int64_t *i64 = (int64_t *)R_alloc((size_t)n + 1, sizeof(int64_t));
    int ok = tessary_api_normal(REAL(VECTOR_ELT(out, 0)), (size_t)n, p[0], p[1], rng) &&
             tessary_api_exp(REAL(VECTOR_ELT(out, 1)), (size_t)n, p[2], rng) &&
             tessary_api_int(i32, (size_t)n, (int32_t)p[3], (int32_t)p[4], rng);
    for (int i = 0; ok && i < n; i++) REAL(VECTOR_ELT(out, 2))[i] = i32[i];
    ok = ok && tessary_api_uint32(u32, (size_t)n, (uint32_t)p[5], rng);
    for (int i = 0; ok && i < n; i++) REAL(VECTOR_ELT(out, 3))[i] = u32[i];
    ok = ok && tessary_api_poisson(i64, (size_t)n, p[6], rng);
    for (int i = 0; ok && i < n; i++) REAL(VECTOR_ELT(out, 4))[i] = (double)i64[i];
    ok = ok && tessary_api_binomial(i64, (size_t)n, (int64_t)p[7], p[8], rng);
    for (int i = 0; ok && i < n; i++) REAL(VECTOR_ELT(out, 5))[i] = (double)i64[i];
    UNPROTECT(1);
    if (!ok) {
        const char *msg = tessary_api_last_error(rng);
        error("%s", msg ? msg : "draw failed");
    }
    return out;
}

/* Threads drawing at once, each with a generator of its own: thread t seeds
   a new pcg64 generator with seed + t, or (t = 0, when shared is a tessary
   generator) uses that one, looked up here on R's main thread. Each writes
   n uniforms into column t of the result; a thread that fails leaves its
   flag set. */
struct client_job {
    tessary_rng *rng; /* NULL: make one */
    int seed;
    double *out;
    size_t n;
    int failed;
};

static void *client_thread(void *arg) {
    struct client_job *job = (struct client_job *)arg;
    tessary_rng *rng = job->rng ? job->rng : tessary_api_create("pcg64");
    job->failed = !rng || (!job->rng && !tessary_api_seed(job->seed, NULL, 0, rng)) ||
                  !tessary_api_u01(job->out, job->n, rng);
    if (rng && !job->rng) tessary_api_free(rng);
    return NULL;
}

SEXP client_threads_c(SEXP seed, SEXP n_, SEXP threads_, SEXP shared) {
    const int n = INTEGER(n_)[0], threads = INTEGER(threads_)[0];
    tessary_rng *own = tessary_api_rng_from_R(shared); /* main thread */
    SEXP x = PROTECT(allocMatrix(REALSXP, n, threads));
    struct client_job *jobs = (struct client_job *)R_alloc((size_t)threads, sizeof(struct client_job));
    pthread_t *ids = (pthread_t *)R_alloc((size_t)threads, sizeof(pthread_t));
    int started = 0;
    for (int t = 0; t < threads; t++) {
        jobs[t].rng = t == 0 ? own : NULL;
        jobs[t].seed = INTEGER(seed)[0] + t;
        jobs[t].out = REAL(x) + (size_t)t * (size_t)n;
        jobs[t].n = (size_t)n;
        jobs[t].failed = 1;
        if (pthread_create(&ids[t], NULL, client_thread, &jobs[t]) != 0) break;
        started++;
    }
    int failed = started < threads;
    for (int t = 0; t < started; t++) {
        pthread_join(ids[t], NULL);
        failed |= jobs[t].failed;
    }
    UNPROTECT(1);
    if (failed) error("a thread failed");
    return x;
}

static const R_CallMethodDef calls[] = {
    {"client_threads_c", (DL_FUNC)&client_threads_c, 4},
    {"client_draws_c", (DL_FUNC)&client_draws_c, 2},
    {"client_u01_from_c", (DL_FUNC)&client_u01_from_c, 2},
    {"client_samplers_from_c", (DL_FUNC)&client_samplers_from_c, 3},
    {NULL, NULL, 0}};

void R_init_tessaryclient(DllInfo *dll) {
    R_registerRoutines(dll, NULL, calls, NULL, NULL);
    tessary_api_init();
    R_useDynamicSymbols(dll, FALSE);
}
