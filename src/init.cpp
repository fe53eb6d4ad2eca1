// Package registration: the .Call table, the functions offered to other
// packages, and no lookup of routines by name.
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "r/binding.h"

#define CALLDEF(name, n) {#name, reinterpret_cast<DL_FUNC>(&name), n}

static const R_CallMethodDef call_methods[] = {
    // The base routines, in this order.
    CALLDEF(tessary_create_R, 2),
    CALLDEF(tessary_seed_R, 3),
    CALLDEF(tessary_randomize_R, 1),
    CALLDEF(tessary_duplicate_R, 1),
    CALLDEF(tessary_full_mantissa_R, 2),
    CALLDEF(tessary_jump_R, 2),
    CALLDEF(tessary_advance_R, 2),
    CALLDEF(tessary_set_state_R, 2),
    CALLDEF(tessary_pcg64_set_inc_R, 2),
    CALLDEF(tessary_cwg128_set_weyl_R, 2),
    CALLDEF(tessary_sfc64_set_abc_R, 2),
    CALLDEF(tessary_chacha_set_nonce_R, 2),
    CALLDEF(tessary_philox_set_key_R, 2),
    CALLDEF(tessary_squares_set_key_R, 2),
    CALLDEF(tessary_unif_R, 4),
    CALLDEF(tessary_normal_R, 4),
    CALLDEF(tessary_skew_normal_R, 5),
    CALLDEF(tessary_lognormal_R, 4),
    CALLDEF(tessary_gumbel_R, 4),
    CALLDEF(tessary_pareto_R, 4),
    CALLDEF(tessary_exp_R, 3),
    CALLDEF(tessary_gamma_R, 4),
    CALLDEF(tessary_chi2_R, 3),
    CALLDEF(tessary_beta_R, 4),
    CALLDEF(tessary_t_R, 3),
    CALLDEF(tessary_f_R, 4),
    CALLDEF(tessary_weibull_R, 4),
    CALLDEF(tessary_mvn_R, 4),
    CALLDEF(tessary_int_R, 4),
    CALLDEF(tessary_perm_R, 2),
    CALLDEF(tessary_sample_R, 3),
    CALLDEF(tessary_raw_R, 2),
    CALLDEF(tessary_serialize_R, 1),
    CALLDEF(tessary_deserialize_R, 2),
    CALLDEF(tessary_engines_R, 0),
    CALLDEF(tessary_free_R, 1),
    // The tess_*() functions' own routines.
    CALLDEF(tess_seed_R, 3),
    CALLDEF(tess_unif_R, 4),
    CALLDEF(tess_normal_R, 4),
    CALLDEF(tess_skew_normal_R, 5),
    CALLDEF(tess_lognormal_R, 4),
    CALLDEF(tess_gumbel_R, 4),
    CALLDEF(tess_pareto_R, 4),
    CALLDEF(tess_exp_R, 4),
    CALLDEF(tess_gamma_R, 5),
    CALLDEF(tess_chi2_R, 3),
    CALLDEF(tess_beta_R, 4),
    CALLDEF(tess_t_R, 3),
    CALLDEF(tess_f_R, 4),
    CALLDEF(tess_weibull_R, 4),
    CALLDEF(tess_mvn_R, 4),
    CALLDEF(tess_int_R, 4),
    CALLDEF(tess_perm_R, 2),
    CALLDEF(tess_sample_R, 3),
    CALLDEF(tess_sample_quick_R, 6),
    CALLDEF(tess_raw_R, 2),
    CALLDEF(tess_cauchy_R, 4),
    CALLDEF(tess_logistic_R, 4),
    CALLDEF(tess_laplace_R, 4),
    CALLDEF(tess_pois_R, 3),
    CALLDEF(tess_binom_R, 4),
    CALLDEF(tess_geom_R, 3),
    CALLDEF(tess_nbinom_R, 5),
    CALLDEF(tess_hyper_R, 5),
    CALLDEF(tess_multinom_R, 4),
    CALLDEF(tess_dirichlet_R, 3),
    CALLDEF(tess_sample_replace_R, 3),
    CALLDEF(tess_choice_R, 4),
    CALLDEF(tess_prob_check_R, 3),
    CALLDEF(tess_engine_R, 1),
    CALLDEF(tess_rng_problem_R, 1),
    CALLDEF(tess_load_R, 1),
    CALLDEF(tess_free_R, 1),
    CALLDEF(tess_info_R, 1),
    CALLDEF(tess_bitexact_R, 2),
    CALLDEF(tess_r_rng_set_R, 1),
    CALLDEF(tess_r_rng_get_R, 0),
    CALLDEF(tess_threads_R, 2),
    {nullptr, nullptr, 0}};

// R's user-supplied RNG interface: RNGkind("user-supplied") finds these by
// name among the registered routines of the loaded packages (R_FindSymbol
// looks at the registration tables first, so no dynamic lookup is needed).
extern "C" attribute_visible void R_unload_tessary(DllInfo *);

static const R_CMethodDef c_methods[] = {
    {"user_unif_rand", reinterpret_cast<DL_FUNC>(&user_unif_rand), 0, nullptr},
    {"user_unif_init", reinterpret_cast<DL_FUNC>(&user_unif_init), 1, nullptr},
    {"user_unif_nseed", reinterpret_cast<DL_FUNC>(&user_unif_nseed), 0, nullptr},
    {"user_unif_seedloc", reinterpret_cast<DL_FUNC>(&user_unif_seedloc), 0, nullptr},
    {"user_norm_rand", reinterpret_cast<DL_FUNC>(&user_norm_rand), 0, nullptr},
    // R finds a library's unload routine by name as it finds these: without
    // dynamic lookup, only through the registration table.
    {"R_unload_tessary", reinterpret_cast<DL_FUNC>(&R_unload_tessary), 1, nullptr},
    {nullptr, nullptr, 0, nullptr}};

extern "C" attribute_visible void R_init_tessary(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, call_methods, nullptr, nullptr);
    R_RegisterCCallable("tessary", "tessary_create", reinterpret_cast<DL_FUNC>(&tessary_create));
    R_RegisterCCallable("tessary", "tessary_free", reinterpret_cast<DL_FUNC>(&tessary_free));
    R_RegisterCCallable("tessary", "tessary_last_error", reinterpret_cast<DL_FUNC>(&tessary_last_error));
    R_RegisterCCallable("tessary", "tessary_mvn", reinterpret_cast<DL_FUNC>(&tessary_mvn));
    R_RegisterCCallable("tessary", "tessary_seed", reinterpret_cast<DL_FUNC>(&tessary_seed));
    R_RegisterCCallable("tessary", "tessary_u01", reinterpret_cast<DL_FUNC>(&tessary_u01));
    R_RegisterCCallable("tessary", "tessary_rng_from_R", reinterpret_cast<DL_FUNC>(&tessary_rng_from_R));
    R_RegisterCCallable("tessary", "tessary_normal", reinterpret_cast<DL_FUNC>(&tessary_normal));
    R_RegisterCCallable("tessary", "tessary_exp", reinterpret_cast<DL_FUNC>(&tessary_exp));
    R_RegisterCCallable("tessary", "tessary_int", reinterpret_cast<DL_FUNC>(&tessary_int));
    R_RegisterCCallable("tessary", "tessary_uint32", reinterpret_cast<DL_FUNC>(&tessary_uint32));
    R_RegisterCCallable("tessary", "tessary_poisson", reinterpret_cast<DL_FUNC>(&tessary_poisson));
    R_RegisterCCallable("tessary", "tessary_binomial", reinterpret_cast<DL_FUNC>(&tessary_binomial));
    R_useDynamicSymbols(dll, FALSE);
}

// Nothing left in R may point into this library once it is unloaded: R's
// generator hooks are handed back, the generators still alive are freed
// (their finalizers run now and are gone) and the kept buffers released.
extern "C" attribute_visible void R_unload_tessary(DllInfo *) {
    release_r_rng();
    release_generators();
    release_scratch();
}
