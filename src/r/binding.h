// The R front end's shared pieces: generator lookup, word conversion,
// failure reporting and the external-pointer wrapper.
#pragma once

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>

#include <cstdint>

#include "tessary.h"

namespace tessary_impl {}  // the library's internals (core/, dist/, int/)
using namespace tessary_impl;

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

// R's user-supplied generator (r_rng.cpp).
double *user_unif_rand(void);
void user_unif_init(unsigned int seed);
double *user_norm_rand(void);

TESSARY_API tessary_rng *tessary_rng_from_R(SEXP obj);
}

// Frees R's user-supplied generator (when the package is unloaded).
void release_r_rng();
