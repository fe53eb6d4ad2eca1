// The package's base .Call routines, registered first (src/init.cpp) and
// meant for programs and packages that call the library from R directly.
// Each is a thin adapter: it finds the generator, checks and converts its R
// arguments with R's own coercions (counts and bounds by integer coercion,
// parameters by real coercion, NA passed on as NaN), makes one exported
// call, and turns a refusal into an R error carrying the library's message
// unchanged (or the routine's fallback text when there is none). Checks run
// in the order written and each raises at once; a refused call leaves the
// generator as it was. Nothing here recycles, warns or reorders: the
// tess_*() functions (R/, with their own routines in samplers.cpp,
// discrete.cpp and binding.cpp) give R's conventions. docs/r-routines.md
// lists every routine with its checks and texts.
#include "binding.h"

#include <array>
#include <climits>
#include <cstring>

namespace {

// The generator behind the first argument, or "RNG pointer is NULL" for
// anything that is not a live generator (another object, a released one,
// one restored from a saved session).
tessary_rng *generator(SEXP ptr) {
    tessary_rng *rng = tessary_rng_from_R(ptr);
    if (!rng) Rf_error("RNG pointer is NULL");
    return rng;
}

// n (or k) by R's integer coercion: NA and values outside the 32-bit range
// become NA, which counts as negative.
int count(SEXP v, const char *name) {
    const int n = Rf_asInteger(v);
    if (n == NA_INTEGER || n < 0) Rf_error("%s must be non-negative", name);
    return n;
}

// The frame of the samplers that fill a double vector: generator, n, the
// parameters by real coercion (NA becomes NaN, passed on unchecked), the
// result protected while the exported function runs, failure reporting.
template <size_t K, typename Call>
SEXP doubles(SEXP ptr, SEXP n_, std::array<SEXP, K> params, const char *fallback, Call call) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    std::array<double, K> p;
    for (size_t i = 0; i < K; i++) p[i] = Rf_asReal(params[i]);
    SEXP x = PROTECT(Rf_allocVector(REALSXP, n));
    if (!call(REAL(x), static_cast<size_t>(n), p, rng)) {
        UNPROTECT(1);
        report_failure(rng, fallback);
    }
    UNPROTECT(1);
    return x;
}

// Checks a multi-word argument (numeric, length in 1..max_len) and packs its
// 32-bit words into 64-bit words, lowest first; words not given are zero.
void words64_arg(SEXP v, const char *name, R_xlen_t max_len, uint64_t *out, int out_words) {
    if (!Rf_isNumeric(v)) Rf_error("%s must be a numeric vector", name);
    const R_xlen_t len = XLENGTH(v);
    if (len < 1 || len > max_len) Rf_error("%s must have length between 1 and %d", name, static_cast<int>(max_len));
    for (int i = 0; i < out_words; i++) out[i] = 0;
    for (R_xlen_t i = 0; i < len; i++)
        out[i / 2] |= static_cast<uint64_t>(word_from_R(v, i, name)) << (32 * (i % 2));
}

// The frame of the parameter setters: generator, the multi-word argument,
// one call, the failure reported with the routine's fallback text.
template <int Words, typename Call>
SEXP set_words(SEXP ptr, SEXP v, const char *name, R_xlen_t max_len, const char *fallback, Call call) {
    tessary_rng *rng = generator(ptr);
    uint64_t w[Words];
    words64_arg(v, name, max_len, w, Words);
    if (!call(w, rng)) report_failure(rng, fallback);
    return R_NilValue;
}

// A generator that cannot be handed out is released before the error.
[[noreturn]] void refuse_new(tessary_rng *rng, const char *msg) {
    const size_t len = std::strlen(msg);
    char *copy = R_alloc(len + 1, 1);
    std::memcpy(copy, msg, len + 1);
    tessary_free(rng);
    Rf_error("%s", copy);
}

}  // namespace

extern "C" {

// ---- Life cycle -------------------------------------------------------------

SEXP tessary_create_R(SEXP engine, SEXP bitexact) {
    if (TYPEOF(engine) != STRSXP || XLENGTH(engine) != 1) Rf_error("engine must be a single character string");
    const int bx = Rf_asLogical(bitexact);
    if (bx == NA_LOGICAL) Rf_error("bitexact must be TRUE or FALSE");
    const char *name = CHAR(STRING_ELT(engine, 0));
    tessary_rng *rng = tessary_create(name);
    if (!rng) Rf_error("unknown RNG engine '%s' (check spelling)", name);
    const char *msg = tessary_last_error(rng);
    if (msg && *msg) refuse_new(rng, msg);
    if (bx && !tessary_bitexact(rng, true)) {
        const char *m = tessary_last_error(rng);
        refuse_new(rng, m ? m : "tessary_bitexact failed");
    }
    return wrap_rng(rng);
}

SEXP tessary_free_R(SEXP ptr) {
    if (tessary_rng *rng = tessary_rng_from_R(ptr)) {
        tessary_free(rng);
        R_ClearExternalPtr(ptr);
    }
    return R_NilValue;
}

SEXP tessary_seed_R(SEXP ptr, SEXP seed, SEXP spawn_key) {
    tessary_rng *rng = generator(ptr);
    const int s = Rf_asInteger(seed);
    if (s == NA_INTEGER) Rf_error("seed must be a non-NA integer");
    if (spawn_key != R_NilValue && TYPEOF(spawn_key) != INTSXP) Rf_error("spawn_key must be an integer vector");
    const R_xlen_t len = spawn_key == R_NilValue ? 0 : XLENGTH(spawn_key);
    uint32_t *key = nullptr;
    if (len > 0) {
        const int *k = INTEGER(spawn_key);
        for (R_xlen_t i = 0; i < len; i++)
            if (k[i] == NA_INTEGER) Rf_error("spawn_key must not contain NA");
        // The library takes the key's length as an int.
        if (len > INT_MAX) Rf_error("spawn_key is too long");
        key = reinterpret_cast<uint32_t *>(R_alloc(static_cast<size_t>(len), sizeof(uint32_t)));
        for (R_xlen_t i = 0; i < len; i++) key[i] = static_cast<uint32_t>(k[i]);  // 32-bit patterns
    }
    if (!tessary_seed(s, key, static_cast<int>(len), rng)) report_failure(rng, "tessary_seed failed");
    return R_NilValue;
}

SEXP tessary_randomize_R(SEXP ptr) {
    tessary_rng *rng = generator(ptr);
    if (!tessary_randomize(rng)) report_failure(rng, "tessary_randomize failed");
    return R_NilValue;
}

SEXP tessary_duplicate_R(SEXP ptr) {
    tessary_rng *rng = generator(ptr);
    tessary_rng *copy = tessary_duplicate(rng);
    if (!copy) report_failure(rng, "tessary_duplicate failed");
    return wrap_rng(copy);
}

SEXP tessary_engines_R(void) {
    int count = 0, nw = 0, dw = 0;
    if (!tessary_engines(nullptr, nullptr, &count, &nw, &dw)) Rf_error("tessary_engines failed");
    if (count < 0 || nw <= 0 || dw <= 0) Rf_error("tessary_engines returned invalid sizes");
    char *names = R_alloc(static_cast<size_t>(count), nw);
    char *descs = R_alloc(static_cast<size_t>(count), dw);
    if (!tessary_engines(names, descs, &count, &nw, &dw)) Rf_error("tessary_engines failed");
    SEXP engine = PROTECT(Rf_allocVector(STRSXP, count));
    SEXP description = PROTECT(Rf_allocVector(STRSXP, count));
    for (int i = 0; i < count; i++) {
        SET_STRING_ELT(engine, i, Rf_mkCharCE(names + static_cast<size_t>(i) * nw, CE_UTF8));
        SET_STRING_ELT(description, i, Rf_mkCharCE(descs + static_cast<size_t>(i) * dw, CE_UTF8));
    }
    SEXP df = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(df, 0, engine);
    SET_VECTOR_ELT(df, 1, description);
    SEXP names_attr = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(names_attr, 0, Rf_mkChar("engine"));
    SET_STRING_ELT(names_attr, 1, Rf_mkChar("description"));
    Rf_setAttrib(df, R_NamesSymbol, names_attr);
    SEXP rownames = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(rownames)[0] = NA_INTEGER;
    INTEGER(rownames)[1] = -count;
    Rf_setAttrib(df, R_RowNamesSymbol, rownames);
    SEXP cls = PROTECT(Rf_mkString("data.frame"));
    Rf_setAttrib(df, R_ClassSymbol, cls);
    UNPROTECT(6);
    return df;
}

// ---- Modes, jumps, states and parameters -------------------------------------

SEXP tessary_full_mantissa_R(SEXP ptr, SEXP enable) {
    tessary_rng *rng = generator(ptr);
    const int e = Rf_asLogical(enable);
    if (e == NA_LOGICAL) Rf_error("enable must be TRUE or FALSE");
    if (!tessary_full_mantissa(rng, e != 0)) report_failure(rng, "tessary_full_mantissa failed");
    return R_NilValue;
}

SEXP tessary_jump_R(SEXP ptr, SEXP p) {
    tessary_rng *rng = generator(ptr);
    const int e = Rf_asInteger(p);
    if (e == NA_INTEGER) Rf_error("p must be a single integer");
    if (!tessary_jump(e, rng)) report_failure(rng, "tessary_jump failed");
    return R_NilValue;
}

SEXP tessary_advance_R(SEXP ptr, SEXP delta) {
    return set_words<2>(ptr, delta, "delta", 4, "tessary_advance failed", tessary_advance);
}

SEXP tessary_set_state_R(SEXP ptr, SEXP state) {
    tessary_rng *rng = generator(ptr);
    if (!Rf_isNumeric(state)) Rf_error("state must be a numeric vector");
    const R_xlen_t len = XLENGTH(state);
    if (len == 0 || len % 2 != 0) Rf_error("state must have even length (32-bit words)");
    if (len >= 2147483648.0) Rf_error("state too long");
    const R_xlen_t n = len / 2;
    uint64_t *words = reinterpret_cast<uint64_t *>(R_alloc(static_cast<size_t>(n), sizeof(uint64_t)));
    for (R_xlen_t j = 0; j < n; j++)
        words[j] = static_cast<uint64_t>(word_from_R(state, 2 * j, "state")) |
                   static_cast<uint64_t>(word_from_R(state, 2 * j + 1, "state")) << 32;
    if (!tessary_set_state(words, static_cast<int>(n), rng)) report_failure(rng, "tessary_set_state failed");
    return R_NilValue;
}

SEXP tessary_pcg64_set_inc_R(SEXP ptr, SEXP inc) {
    return set_words<2>(ptr, inc, "inc", 4, "tessary_pcg64_set_inc failed", tessary_pcg64_set_inc);
}

SEXP tessary_cwg128_set_weyl_R(SEXP ptr, SEXP weyl) {
    return set_words<2>(ptr, weyl, "weyl", 4, "tessary_cwg128_set_weyl failed", tessary_cwg128_set_weyl);
}

SEXP tessary_sfc64_set_abc_R(SEXP ptr, SEXP abc) {
    return set_words<3>(ptr, abc, "abc", 6, "tessary_sfc64_set_abc failed", tessary_sfc64_set_abc);
}

SEXP tessary_chacha_set_nonce_R(SEXP ptr, SEXP nonce) {
    tessary_rng *rng = generator(ptr);
    if (!Rf_isNumeric(nonce)) Rf_error("nonce must be a numeric vector");
    const R_xlen_t len = XLENGTH(nonce);
    if (len < 1 || len > 3) Rf_error("nonce must have length between 1 and 3");
    uint32_t w[3] = {0, 0, 0};
    for (R_xlen_t i = 0; i < len; i++) w[i] = word_from_R(nonce, i, "nonce");
    if (!tessary_chacha_set_nonce(w, rng)) report_failure(rng, "tessary_chacha_set_nonce failed");
    return R_NilValue;
}

SEXP tessary_philox_set_key_R(SEXP ptr, SEXP key) {
    return set_words<2>(ptr, key, "key", 4, "tessary_philox_set_key failed", tessary_philox_set_key);
}

SEXP tessary_squares_set_key_R(SEXP ptr, SEXP key) {
    return set_words<1>(ptr, key, "key", 2, "tessary_squares_set_key failed",
                        [](const uint64_t *w, tessary_rng *rng) { return tessary_squares_set_key(w[0], rng); });
}

SEXP tessary_serialize_R(SEXP ptr) {
    tessary_rng *rng = generator(ptr);
    int len = 0;
    if (!tessary_serialize(nullptr, &len, rng)) report_failure(rng, "tessary_serialize failed");
    if (len < 0) Rf_error("serialization length is negative");
    SEXP raw = PROTECT(Rf_allocVector(RAWSXP, len));
    if (len > 0 && !tessary_serialize(RAW(raw), &len, rng)) {
        UNPROTECT(1);
        report_failure(rng, "tessary_serialize failed");
    }
    UNPROTECT(1);
    return raw;
}

SEXP tessary_deserialize_R(SEXP ptr, SEXP raw_state) {
    tessary_rng *rng = generator(ptr);
    if (TYPEOF(raw_state) != RAWSXP) Rf_error("raw_state must be a raw vector");
    // The library takes the length as an int: a longer vector is no image,
    // and must not pass as the image its first bytes might make.
    const R_xlen_t len = XLENGTH(raw_state);
    const int n = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    if (!tessary_deserialize(RAW(raw_state), n, rng)) report_failure(rng, "tessary_deserialize failed");
    return R_NilValue;
}

// ---- Samplers -------------------------------------------------------------------

SEXP tessary_unif_R(SEXP ptr, SEXP n, SEXP a, SEXP b) {
    return doubles<2>(ptr, n, {a, b}, "tessary_unif failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        // Ordered equality: NaN bounds take the general function.
        return p[0] == 0.0 && p[1] == 1.0 ? tessary_u01(x, len, rng) : tessary_unif(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_normal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma) {
    return doubles<2>(ptr, n, {mu, sigma}, "tessary_normal failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return p[0] == 0.0 && p[1] == 1.0 ? tessary_norm(x, len, rng) : tessary_normal(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_skew_normal_R(SEXP ptr, SEXP n, SEXP xi, SEXP omega, SEXP alpha) {
    return doubles<3>(ptr, n, {xi, omega, alpha}, "tessary_skew_normal failed",
                      [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_skew_normal(x, len, p[0], p[1], p[2], rng);
    });
}

SEXP tessary_lognormal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma) {
    return doubles<2>(ptr, n, {mu, sigma}, "tessary_lognormal failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_lognormal(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_gumbel_R(SEXP ptr, SEXP n, SEXP mu, SEXP beta) {
    return doubles<2>(ptr, n, {mu, beta}, "tessary_gumbel failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_gumbel(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_pareto_R(SEXP ptr, SEXP n, SEXP xm, SEXP alpha) {
    return doubles<2>(ptr, n, {xm, alpha}, "tessary_pareto failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_pareto(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_exp_R(SEXP ptr, SEXP n, SEXP scale) {
    return doubles<1>(ptr, n, {scale}, "tessary_exp failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_exp(x, len, p[0], rng);
    });
}

SEXP tessary_gamma_R(SEXP ptr, SEXP n, SEXP shape, SEXP scale) {
    return doubles<2>(ptr, n, {shape, scale}, "tessary_gamma failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_gamma(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_chi2_R(SEXP ptr, SEXP n, SEXP df) {
    return doubles<1>(ptr, n, {df}, "tessary_chi2 failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_chi2(x, len, p[0], rng);
    });
}

SEXP tessary_beta_R(SEXP ptr, SEXP n, SEXP a, SEXP b) {
    return doubles<2>(ptr, n, {a, b}, "tessary_beta failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_beta(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_t_R(SEXP ptr, SEXP n, SEXP df) {
    return doubles<1>(ptr, n, {df}, "tessary_t failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_t(x, len, p[0], rng);
    });
}

SEXP tessary_f_R(SEXP ptr, SEXP n, SEXP d1, SEXP d2) {
    return doubles<2>(ptr, n, {d1, d2}, "tessary_f failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_f(x, len, p[0], p[1], rng);
    });
}

SEXP tessary_weibull_R(SEXP ptr, SEXP n, SEXP k, SEXP lambda) {
    return doubles<2>(ptr, n, {k, lambda}, "tessary_weibull failed", [](double *x, size_t len, auto p, tessary_rng *rng) {
        return tessary_weibull(x, len, p[0], p[1], rng);
    });
}

// An NA bound would arrive as the smallest int, R's NA: the draws could
// then return NA as a value. It is refused instead.
SEXP tessary_int_R(SEXP ptr, SEXP n_, SEXP m_, SEXP upper_) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    const int m = Rf_asInteger(m_), upper = Rf_asInteger(upper_);
    if (m == NA_INTEGER) Rf_error("m must not be NA");
    if (upper == NA_INTEGER) Rf_error("upper must not be NA");
    SEXP x = PROTECT(Rf_allocVector(INTSXP, n));
    if (!tessary_int(INTEGER(x), static_cast<size_t>(n), m, upper, rng)) {
        UNPROTECT(1);
        report_failure(rng, "tessary_int failed");
    }
    UNPROTECT(1);
    return x;
}

SEXP tessary_perm_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    SEXP x = PROTECT(Rf_allocVector(INTSXP, n));
    int *xp = INTEGER(x);
    if (!tessary_perm(xp, n, rng)) {
        UNPROTECT(1);
        report_failure(rng, "tessary_perm failed");
    }
    for (int i = 0; i < n; i++) xp[i] += 1;  // R's indices start at 1
    UNPROTECT(1);
    return x;
}

SEXP tessary_sample_R(SEXP ptr, SEXP n_, SEXP k_) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    const int k = count(k_, "k");
    SEXP x = PROTECT(Rf_allocVector(INTSXP, k));
    int *xp = INTEGER(x);
    if (!tessary_sample(xp, n, k, rng)) {
        UNPROTECT(1);
        report_failure(rng, "tessary_sample failed");
    }
    for (int i = 0; i < k; i++) xp[i] += 1;
    UNPROTECT(1);
    return x;
}

SEXP tessary_raw_R(SEXP ptr, SEXP n_) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    SEXP x = PROTECT(Rf_allocVector(RAWSXP, n));
    if (!tessary_uint8(RAW(x), static_cast<size_t>(n), 0, rng)) {  // bound 0: full-range bytes
        UNPROTECT(1);
        report_failure(rng, "tessary_uint8 failed");
    }
    UNPROTECT(1);
    return x;
}

SEXP tessary_mvn_R(SEXP ptr, SEXP n_, SEXP Sigma, SEXP mu) {
    tessary_rng *rng = generator(ptr);
    const int n = count(n_, "n");
    SEXP dim = Rf_getAttrib(Sigma, R_DimSymbol);
    if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2) Rf_error("Sigma must be a matrix");
    const int d = INTEGER(dim)[0];
    if (d != INTEGER(dim)[1] || d < 1) Rf_error("Sigma must be a non-empty square matrix");
    if (TYPEOF(Sigma) != REALSXP && TYPEOF(Sigma) != INTSXP) Rf_error("Sigma must be numeric");
    int protects = 0;
    if (TYPEOF(Sigma) == INTSXP) {
        Sigma = PROTECT(Rf_coerceVector(Sigma, REALSXP));
        protects++;
    }
    const double *mu_p = nullptr;
    if (mu != R_NilValue) {
        if (TYPEOF(mu) != REALSXP && TYPEOF(mu) != INTSXP) {
            UNPROTECT(protects);
            Rf_error("mu must be numeric");
        }
        if (TYPEOF(mu) == INTSXP) {
            mu = PROTECT(Rf_coerceVector(mu, REALSXP));
            protects++;
        }
        if (XLENGTH(mu) != d) {
            UNPROTECT(protects);
            Rf_error("mu length must match Sigma");
        }
        mu_p = REAL(mu);
    }
    SEXP X = PROTECT(Rf_allocMatrix(REALSXP, n, d));
    protects++;
    double *xp = n > 0 ? REAL(X) : nullptr;  // an empty request passes no matrix
    if (!tessary_mvn("N", mu_p, REAL(Sigma), d, static_cast<size_t>(n), xp, n, nullptr, rng)) {
        UNPROTECT(protects);
        report_failure(rng, "tessary_mvn failed");
    }
    UNPROTECT(protects);
    return X;
}

}  // extern "C"
