#' tessary: fast, reproducible random number generators
#'
#' A generator is made by [tess_rng()] for one of fourteen engines
#' ([tess_engines()]) and drawn from by the `tess_*` samplers, which take the
#' generator as their first argument so that they pipe. The same engine, seed
#' and spawn key give the same numbers on every platform.
#'
#' @keywords internal
#' @useDynLib tessary, .registration = TRUE
"_PACKAGE"
