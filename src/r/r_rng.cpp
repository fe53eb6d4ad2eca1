// tessary as R's own generator, through R's user-supplied RNG interface:
// RNGkind("user-supplied", normal.kind = "user-supplied") makes R look up
// user_unif_rand, user_unif_init and user_norm_rand among the loaded
// packages' registered routines (init.cpp registers them), and from then on
// runif(), rnorm(), sample() and every package's unif_rand() and norm_rand()
// draw from the generator held here.
//
// There is no user_unif_nseed / user_unif_seedloc: the generator's state
// (up to 1432 bytes with its output buffer) cannot be mirrored into
// .Random.seed on every draw at a reasonable cost, so .Random.seed holds
// only the kind. set.seed() reseeds through user_unif_init; the state
// itself is carried by tess_r_rng() and tess_use_as_r_rng(rng = ).
#include "binding.h"

#include <R_ext/Random.h>

// R's generator, owned here; made on first use with the default engine when
// RNGkind("user-supplied") comes before tess_use_as_r_rng().
static tessary_rng *r_rng = nullptr;
static double r_value;

static tessary_rng *current() {
    if (!r_rng) {
        r_rng = tessary_create(nullptr);
        if (!r_rng) Rf_error("tessary: cannot create R's generator (out of memory)");
        tessary_bitexact(r_rng, true);
    }
    return r_rng;
}

extern "C" {

// One uniform in (0, 1): R takes user_unif_rand's value as it is (it
// applies no fixup to user-supplied generators), and its code relies on
// 0 < u < 1. The library's uniforms are multiples of 2^-53 in [0, 1); a 0
// (probability 2^-53) becomes 2^-54, half the step, as R's own fixup does
// for its generators.
double *user_unif_rand(void) {
    double u;
    tessary_rng *rng = current();
    if (!tessary_u01(&u, 1, rng)) report_failure(rng, "tessary_u01 failed");
    r_value = u > 0.0 ? u : 0x1p-54;
    return &r_value;
}

// set.seed(s) arrives here with R's scrambled seed; the engine and the
// modes stay, the spawn key is empty.
void user_unif_init(Int32 seed) {
    tessary_rng *rng = current();
    if (!tessary_seed(static_cast<int32_t>(seed), nullptr, 0, rng)) report_failure(rng, "tessary_seed failed");
}

// One standard normal from the library's ziggurat, drawn on demand: no
// values are held back, so the stream after any mix of unif_rand() and
// norm_rand() calls depends only on the seed and the calls.
double *user_norm_rand(void) {
    tessary_rng *rng = current();
    if (!tessary_norm(&r_value, 1, rng)) report_failure(rng, "tessary_norm failed");
    return &r_value;
}

// R's generator becomes a copy of ptr's generator (state and modes).
SEXP tess_r_rng_set_R(SEXP ptr) {
    tessary_rng *copy = tessary_duplicate(rng_arg(ptr));
    if (!copy) Rf_error("tessary: cannot copy the generator (out of memory)");
    tessary_free(r_rng);
    r_rng = copy;
    return R_NilValue;
}

// A copy of R's generator as a new tessary_rng, or NULL before its first use.
SEXP tess_r_rng_get_R(void) {
    if (!r_rng) return R_NilValue;
    tessary_rng *copy = tessary_duplicate(r_rng);
    if (!copy) Rf_error("tessary: cannot copy the generator (out of memory)");
    return wrap_rng(copy);
}

}  // extern "C"

void release_r_rng() {
    tessary_free(r_rng);
    r_rng = nullptr;
}
