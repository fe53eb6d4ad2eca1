#' tessary: fast, reproducible random number generators
#'
#' A generator is made by [tess_rng()] for one of fourteen engines
#' ([tess_engines()]) and drawn from by the `tess_*` samplers, which take the
#' generator as their first argument so that they pipe. The same engine, seed
#' and spawn key give the same numbers on every platform.
#'
#' - Generators: [tess_rng()], [tess_stream()] (one stream per parallel
#'   task), [tess_seed()], [tess_copy()], [tess_jump()], [tess_save()] and
#'   [tess_load()].
#' - Samplers: [tess_unif()], [tess_norm()] and the other continuous laws
#'   (see `?tess_continuous`), [tess_int()], [tess_sample()], [tess_perm()],
#'   [tess_raw()], [tess_mvnorm()].
#' - R's own generator: [tess_use_as_r_rng()] makes a tessary engine the
#'   generator behind [runif()], [rnorm()] and [sample()].
#' - From C and C++ in other packages: `LinkingTo: tessary` and
#'   `#include <tessary_api.h>`.
#'
#' The vignette `vignette("parallel", package = "tessary")` shows
#' reproducible parallel simulation: choosing an engine, seeding, streams
#' with `parallel`, save and restore, and what is identical where.
#'
#' @useDynLib tessary, .registration = TRUE
"_PACKAGE"
