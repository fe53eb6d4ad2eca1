// The R front end's shared pieces: generator lookup, word conversion,
// failure reporting and the external-pointer wrapper.
#pragma once

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tessary.h"

// The generator behind an external pointer tagged tessary_rng. Raises an
// error that says what is wrong for anything else: not a generator, one
// released by tess_free(), or one restored from a saved session or sent to
// another process (its address is null there).
tessary_rng *rng_arg(SEXP ptr);

// A new external pointer owning rng, with tag and finalizer (run on exit too).
SEXP wrap_rng(tessary_rng *rng);
// Frees every generator still alive and clears its pointer, so that nothing
// left in R points into this library (when it is unloaded).
void release_generators();

// One element of an integer or double vector as an unsigned 32-bit word.
uint32_t word_from_R(SEXP v, R_xlen_t i, const char *name);

// Raises the generator's message (as the argument of "%s"), or the fallback.
[[noreturn]] void report_failure(const tessary_rng *rng, const char *fallback);
// What the generator is (engine, modes, threads, read cursor); raises the
// library's message for an invalid one.
tessary_info rng_info(tessary_rng *rng);

// A result vector of n elements (R's memory), protected by the caller. The
// pages of a large one are prefaulted in one call before the first write.
SEXP alloc_result(SEXPTYPE type, R_xlen_t n);

// A block of at least size bytes outside R's heap, in huge pages prefaulted
// in one call where the system has them (else malloc's); null when there is
// no memory. unmap_block(null) does nothing.
void *map_block(size_t size);
void unmap_block(void *p);

// Scratch memory kept between calls, one block per use, so that a call
// does not fault in fresh memory for its working buffers (on some virtual
// machines each 4 KB trap costs microseconds: a recycled Poisson mean
// c(3, 10, 40) took 18 ns per value in a loop, 4 ns with kept buffers).
// kept_scratch(use, bytes) hands out the use's block, grown as needed, in
// huge pages where the system has them; a call that needs two buffers at
// once takes two uses. The block stays valid until the next
// kept_scratch(use, ...) or trim_scratch(use). A call made by R code that an
// interrupt check of another call runs (r_code_depth > 0) must not touch
// the other call's blocks: it gets R_alloc's memory, released with its
// .Call. trim_scratch(use) releases the use's block when it is above
// keep_bytes, so that at most keep_bytes per use stay mapped between calls
// (after a call that ended in an error, until the use's next request).
enum scratch_use {
    scratch_counts,
    scratch_values,
    scratch_groups,
    scratch_head,
    scratch_param,  // parameters given as integers, as doubles: one use per position (3)
    scratch_derived = scratch_param + 3,  // parameters derived from the given ones
    scratch_uses
};
constexpr size_t keep_bytes = size_t(8) << 20;
void *kept_scratch(scratch_use use, size_t bytes);
// Releases every kept block (when the library is unloaded).
void release_scratch();
void trim_scratch(scratch_use use);
// How many interrupt checks that may run R code are under way (pacer
// raises it around R_CheckUserInterrupt, guarded restores it on a jump).
extern int r_code_depth;

// Whether v is a vector R's samplers take as numbers: doubles, integers or
// logicals, and for a classed one what is.numeric() says (a factor is not).
bool numeric_arg(SEXP v);

// A count as R's samplers read one: a vector of length > 1 stands for its
// length; otherwise one number or logical, not NA, not negative, truncated
// to a whole number. Above max it raises "'name' is too large: too_large",
// anything else "invalid 'name' argument".
R_xlen_t count_arg(SEXP n, const char *name = "n", double max = 4503599627370496.0,
                   const char *too_large = "R vectors hold at most 2^52 values");

extern "C" {
// The base routines (routines.cpp), in their registration order.
SEXP tessary_create_R(SEXP engine, SEXP bitexact);
SEXP tessary_seed_R(SEXP ptr, SEXP seed, SEXP spawn_key);
SEXP tessary_randomize_R(SEXP ptr);
SEXP tessary_duplicate_R(SEXP ptr);
SEXP tessary_full_mantissa_R(SEXP ptr, SEXP enable);
SEXP tessary_jump_R(SEXP ptr, SEXP p);
SEXP tessary_advance_R(SEXP ptr, SEXP delta);
SEXP tessary_set_state_R(SEXP ptr, SEXP state);
SEXP tessary_pcg64_set_inc_R(SEXP ptr, SEXP inc);
SEXP tessary_cwg128_set_weyl_R(SEXP ptr, SEXP weyl);
SEXP tessary_sfc64_set_abc_R(SEXP ptr, SEXP abc);
SEXP tessary_chacha_set_nonce_R(SEXP ptr, SEXP nonce);
SEXP tessary_philox_set_key_R(SEXP ptr, SEXP key);
SEXP tessary_squares_set_key_R(SEXP ptr, SEXP key);
SEXP tessary_unif_R(SEXP ptr, SEXP n, SEXP a, SEXP b);
SEXP tessary_normal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma);
SEXP tessary_skew_normal_R(SEXP ptr, SEXP n, SEXP xi, SEXP omega, SEXP alpha);
SEXP tessary_lognormal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma);
SEXP tessary_gumbel_R(SEXP ptr, SEXP n, SEXP mu, SEXP beta);
SEXP tessary_pareto_R(SEXP ptr, SEXP n, SEXP xm, SEXP alpha);
SEXP tessary_exp_R(SEXP ptr, SEXP n, SEXP scale);
SEXP tessary_gamma_R(SEXP ptr, SEXP n, SEXP shape, SEXP scale);
SEXP tessary_chi2_R(SEXP ptr, SEXP n, SEXP df);
SEXP tessary_beta_R(SEXP ptr, SEXP n, SEXP a, SEXP b);
SEXP tessary_t_R(SEXP ptr, SEXP n, SEXP df);
SEXP tessary_f_R(SEXP ptr, SEXP n, SEXP d1, SEXP d2);
SEXP tessary_weibull_R(SEXP ptr, SEXP n, SEXP k, SEXP lambda);
SEXP tessary_mvn_R(SEXP ptr, SEXP n, SEXP Sigma, SEXP mu);
SEXP tessary_int_R(SEXP ptr, SEXP n, SEXP m, SEXP upper);
SEXP tessary_perm_R(SEXP ptr, SEXP n);
SEXP tessary_sample_R(SEXP ptr, SEXP n, SEXP k);
SEXP tessary_raw_R(SEXP ptr, SEXP n);
SEXP tessary_serialize_R(SEXP ptr);
SEXP tessary_deserialize_R(SEXP ptr, SEXP raw_state);
SEXP tessary_engines_R(void);
SEXP tessary_free_R(SEXP ptr);

// The tess_*() functions' own routines: R's conventions (binding.cpp,
// samplers.cpp, discrete.cpp, r_rng.cpp).
SEXP tess_free_R(SEXP ptr);
SEXP tess_seed_R(SEXP ptr, SEXP seed, SEXP spawn_key);
SEXP tess_info_R(SEXP ptr);
SEXP tess_bitexact_R(SEXP ptr, SEXP enable);
SEXP tess_unif_R(SEXP ptr, SEXP n, SEXP a, SEXP b);
SEXP tess_normal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma);
SEXP tess_skew_normal_R(SEXP ptr, SEXP n, SEXP xi, SEXP omega, SEXP alpha);
SEXP tess_lognormal_R(SEXP ptr, SEXP n, SEXP mu, SEXP sigma);
SEXP tess_gumbel_R(SEXP ptr, SEXP n, SEXP mu, SEXP beta);
SEXP tess_pareto_R(SEXP ptr, SEXP n, SEXP xm, SEXP alpha);
SEXP tess_exp_R(SEXP ptr, SEXP n, SEXP value, SEXP by_rate);
SEXP tess_gamma_R(SEXP ptr, SEXP n, SEXP shape, SEXP value, SEXP by_rate);
SEXP tess_chi2_R(SEXP ptr, SEXP n, SEXP df);
SEXP tess_beta_R(SEXP ptr, SEXP n, SEXP a, SEXP b);
SEXP tess_t_R(SEXP ptr, SEXP n, SEXP df);
SEXP tess_f_R(SEXP ptr, SEXP n, SEXP d1, SEXP d2);
SEXP tess_weibull_R(SEXP ptr, SEXP n, SEXP k, SEXP lambda);
SEXP tess_mvn_R(SEXP ptr, SEXP n, SEXP Sigma, SEXP mu);
SEXP tess_int_R(SEXP ptr, SEXP n, SEXP m, SEXP upper);
SEXP tess_perm_R(SEXP ptr, SEXP n);
SEXP tess_sample_R(SEXP ptr, SEXP n, SEXP k);
SEXP tess_sample_quick_R(SEXP ptr, SEXP x, SEXP size, SEXP replace, SEXP from_one, SEXP prob);
SEXP tess_raw_R(SEXP ptr, SEXP n);
SEXP tess_cauchy_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale);
SEXP tess_logistic_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale);
SEXP tess_laplace_R(SEXP ptr, SEXP n, SEXP loc, SEXP scale);
SEXP tess_pois_R(SEXP ptr, SEXP n, SEXP lambda);
SEXP tess_binom_R(SEXP ptr, SEXP n, SEXP size, SEXP prob);
SEXP tess_geom_R(SEXP ptr, SEXP n, SEXP prob);
SEXP tess_nbinom_R(SEXP ptr, SEXP n, SEXP size, SEXP value, SEXP by_mu);
SEXP tess_hyper_R(SEXP ptr, SEXP nn, SEXP m, SEXP nb, SEXP k);
SEXP tess_multinom_R(SEXP ptr, SEXP n, SEXP size, SEXP prob);
SEXP tess_dirichlet_R(SEXP ptr, SEXP n, SEXP alpha);
SEXP tess_sample_replace_R(SEXP ptr, SEXP n, SEXP size);
SEXP tess_choice_R(SEXP ptr, SEXP size, SEXP prob, SEXP replace);
SEXP tess_prob_check_R(SEXP prob, SEXP size, SEXP replace);
SEXP tess_engine_R(SEXP ptr);
// NULL for a usable generator, else what rng_arg would raise.
SEXP tess_rng_problem_R(SEXP ptr);
SEXP tess_load_R(SEXP raw_state);
SEXP tess_r_rng_set_R(SEXP ptr);
SEXP tess_r_rng_get_R(void);
SEXP tess_threads_R(SEXP ptr, SEXP n);

// R's user-supplied generator (r_rng.cpp).
double *user_unif_rand(void);
void user_unif_init(unsigned int seed);
double *user_norm_rand(void);

TESSARY_API tessary_rng *tessary_rng_from_R(SEXP obj);
}

// Frees R's user-supplied generator (when the package is unloaded).
void release_r_rng();

// ---- The samplers' frame (samplers.cpp, discrete.cpp) ---------------------
namespace {

// Values per call of the chunked samplers, and the work between two checks
// for a user interrupt.
constexpr R_xlen_t chunk = R_xlen_t(1) << 20;
constexpr R_xlen_t check_every = R_xlen_t(1) << 20;

constexpr double inf = std::numeric_limits<double>::infinity();

inline size_t sz(R_xlen_t n) { return static_cast<size_t>(n); }

inline void ok(bool done, const tessary_rng *rng, const char *fallback) {
    if (!done) report_failure(rng, fallback);
}

// A parameter vector of doubles: value i takes element i mod len (len 0:
// an empty vector, p null).
struct param {
    const double *p;
    R_xlen_t len;
    const char *name;
};

// A parameter of doubles, integers or logicals (NA as NA_REAL, a NaN), the
// latter as doubles in the kept block of its position (0, 1 or 2 among the
// call's parameters): R's as.double() would fault in fresh memory for them
// on every call. Anything else is "invalid 'name' argument", and so is an
// empty vector unless `empty_ok`. trim_params() releases the blocks when
// large.
inline param param_arg(SEXP v, const char *name, int position = 0, bool empty_ok = false) {
    if (!numeric_arg(v) || (XLENGTH(v) == 0 && !empty_ok)) Rf_error("invalid '%s' argument", name);
    const int type = TYPEOF(v);
    const R_xlen_t len = XLENGTH(v);
    if (len == 0) return {nullptr, 0, name};
    if (type == REALSXP) return {REAL(v), len, name};
    double *d = static_cast<double *>(kept_scratch(scratch_use(scratch_param + position), sz(len) * sizeof(double)));
    // Read by regions, so that a compact sequence such as 1:n is not
    // expanded in R's memory first.
    int buf[4096];
    for (R_xlen_t at = 0; at < len;) {
        const R_xlen_t got = type == INTSXP ? INTEGER_GET_REGION(v, at, 4096, buf) : LOGICAL_GET_REGION(v, at, 4096, buf);
        for (R_xlen_t i = 0; i < got; i++) d[at + i] = buf[i] == NA_INTEGER ? NA_REAL : static_cast<double>(buf[i]);
        at += got;
    }
    return {d, len, name};
}

inline void trim_params() {
    for (int u = scratch_param; u <= scratch_derived; u++) trim_scratch(scratch_use(u));
}

// Runs body with the generator saved: an R error or a user interrupt inside
// it puts the generator back as it was, so that a call that does not finish
// leaves it unchanged. Frames inside body must not need destructors: a jump
// skips them.
template <class Body>
void guarded(tessary_rng *rng, Body &&body) {
    struct frame {
        Body *body;
        tessary_rng *rng;
        tessary_rng saved;
        int depth;
    };
    frame f{&body, rng, *rng, r_code_depth};
    SEXP token = PROTECT(R_MakeUnwindCont());
    R_UnwindProtect(
        [](void *d) -> SEXP {
            (*static_cast<frame *>(d)->body)();
            return R_NilValue;
        },
        &f,
        [](void *d, Rboolean jump) {
            if (jump) {
                frame *g = static_cast<frame *>(d);
                *g->rng = g->saved;
                r_code_depth = g->depth;  // a jump out of an interrupt check
            }
        },
        &f, token);
    UNPROTECT(1);
}

// Counts work done and lets R handle a pending interrupt every so often.
struct pacer {
    R_xlen_t since = 0;
    void add(R_xlen_t work) {
        since += work;
        if (since >= check_every) {
            since = 0;
            r_code_depth++;
            R_CheckUserInterrupt();
            r_code_depth--;
        }
    }
};

// Draws [0, n) in chunks with draw(offset, len), checking for interrupts
// between them; for samplers whose chunks give exactly one call's values.
template <class Draw>
void in_chunks(tessary_rng *rng, R_xlen_t n, Draw draw) {
    if (n <= chunk) {
        draw(R_xlen_t(0), n);
        return;
    }
    guarded(rng, [&] {
        pacer pace;
        for (R_xlen_t done = 0; done < n; done += chunk) {
            const R_xlen_t len = n - done < chunk ? n - done : chunk;
            draw(done, len);
            pace.add(len);
        }
    });
}

// ---- Parameters per value: the library's tessary_<law>_v ------------------
//
// A request of the samplers with parameters: the generator, the count and
// the parameter vectors, read in order with R's messages for what is wrong
// as a whole (a bad count, a parameter that is not numbers). The library
// decides everything else, element by element (include/tessary.h,
// "Parameters per value"); a value whose parameters it refuses is NA (NaN
// for doubles, as in R) with R's warning "NAs produced", and takes no words.
struct v_request {
    tessary_rng *rng;
    R_xlen_t n;
    param p[3];
    bool empty = false;  // a parameter of length 0: every value NA, as in R
};

struct v_spec {
    SEXP v;
    const char *name;
};

template <size_t K>
v_request read_request(SEXP ptr, SEXP n_, const v_spec (&args)[K], const char *count_name = "n") {
    static_assert(K <= 3, "three parameters have kept blocks");
    tessary_rng *rng = rng_arg(ptr);
    v_request r{rng, count_arg(n_, count_name), {}};
    for (size_t i = 0; i < K; i++) {
        r.p[i] = param_arg(args[i].v, args[i].name, static_cast<int>(i), true);
        r.empty |= r.p[i].len == 0;
    }
    return r;
}

// The library's array and length of a parameter.
#define V_ARG(q) r.p[q].p, sz(r.p[q].len)

// Whether an element that values use is not finite (NaN or infinite): the
// values may then be NaN.
inline bool nonfinite_used(const param &a, R_xlen_t n) {
    const R_xlen_t m = a.len < n ? a.len : n;
    bool f = false;
    for (R_xlen_t i = 0; i < m; i++) f |= !(a.p[i] - a.p[i] == 0.0);
    return f;
}

// Calls draw(status) with status null; where that fails (an element the
// library refuses, with the generator unchanged), again with a status array
// of n bytes (which it returns; null after the first call). A second failure
// raises the library's message.
template <class Draw>
unsigned char *draw_v(tessary_rng *rng, R_xlen_t n, Draw draw, const char *fallback) {
    if (draw(static_cast<unsigned char *>(nullptr))) return nullptr;
    unsigned char *status = static_cast<unsigned char *>(kept_scratch(scratch_values, sz(n)));
    std::memset(status, 0, sz(n));
    ok(draw(status), rng, fallback);
    return status;
}

// The doubles of a request: draw(x, status) is the library's call.
template <class Draw>
SEXP doubles_v(const v_request &r, Draw draw, const char *fallback) {
    const R_xlen_t n = r.n;
    if (n == 0) return Rf_allocVector(REALSXP, 0);
    SEXP x = PROTECT(alloc_result(REALSXP, n));
    double *xp = REAL(x);
    bool na = false;
    if (r.empty) {
        std::fill(xp, xp + n, NA_REAL);
        na = true;
    } else {
        // NaN values come from parameters that are not finite or from
        // elements the library refuses; the values are read for them only
        // then, or at once when the parameters are the longer read.
        R_xlen_t used = 0;
        for (const param &a : r.p) used += a.len < n ? a.len : n;
        bool maybe = used > n;
        for (const param &a : r.p)
            if (a.p && !maybe) maybe |= nonfinite_used(a, n);
        maybe |= draw_v(r.rng, n, [&](unsigned char *status) { return draw(xp, status); }, fallback) != nullptr;
        if (maybe)
            for (R_xlen_t i = 0; i < n && !na; i++) na = std::isnan(xp[i]);
    }
    trim_params();
    trim_scratch(scratch_values);
    if (na) Rf_warning("NAs produced");
    UNPROTECT(1);
    return x;
}

}  // namespace
