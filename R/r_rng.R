# R's kinds and .Random.seed as they were before the first switch to tessary.
.previous <- new.env(parent = emptyenv())

#' Use tessary as R's own generator
#'
#' `tess_use_as_r_rng()` makes a tessary engine R's random number generator
#' through R's user-supplied RNG interface (see [Random.user]): afterwards
#' [runif()], [rnorm()], [sample()] and every package that calls R's
#' `unif_rand()` or `norm_rand()` draw from it. It sets
#' `RNGkind("user-supplied", normal.kind = "user-supplied")`: uniforms come
#' from the engine's doubles, normals from the library's ziggurat (one value
#' per call, none held back), and [set.seed()] reseeds the engine, so that
#' `set.seed(1); runif(3)` gives the same numbers on every platform.
#' `tess_restore_r_rng()` goes back to the kinds in force before the first
#' switch, and R's generator continues where it stood then.
#'
#' Uniforms lie in (0, 1), never 0 or 1, as R requires of a user-supplied
#' generator (R takes its values as they are): the engine's doubles are
#' multiples of 2^-53 in \[0, 1), and 0 (one value in 2^53) is replaced by
#' 2^-54, as R's own generators replace theirs. Without `seed` the engine is
#' seeded from R's current generator, so `set.seed(1);
#' tess_use_as_r_rng()` is reproducible; with `seed` and `spawn_key` R's
#' uniforms are those of `tess_unif(tess_rng(engine, seed, spawn_key), n)`.
#' The engine uses the library's own `exp` and `log` (`bitexact`), so its
#' normals are the same everywhere too.
#'
#' `.Random.seed` holds only the kind while tessary is R's generator (the
#' engine's state is not copied into it): saving and assigning `.Random.seed`
#' does not restore the stream. [set.seed()] does; so does keeping a copy
#' with `tess_r_rng()` (e.g. to save it with [tess_save()]) and continuing
#' from it with `tess_use_as_r_rng(rng = )`.
#'
#' In parallel work the generator follows R's rules for its own generators:
#' forked workers ([parallel::mclapply()]) start with a copy of the parent's
#' generator, and with `mc.set.seed = TRUE` each worker is reseeded from
#' the clock (not reproducible); socket-cluster workers start unseeded. For
#' reproducible streams call `tess_use_as_r_rng(seed = s, spawn_key = i)`
#' at the start of task `i`, which gives every task its own stream whatever
#' worker runs it (see the vignette "Reproducible parallel simulation with
#' tessary").
#'
#' @param engine engine name, see [tess_engines()].
#' @param seed `NULL` to draw the seed from R's current generator, or a
#'   whole number from -2^31 to 2^32 - 1.
#' @param spawn_key `NULL` or whole numbers selecting an independent stream
#'   for `seed`, as in [tess_rng()].
#' @param rng `NULL`, or a generator whose copy (state and modes) R
#'   continues from; `engine`, `seed` and `spawn_key` are then not used.
#' @return `tess_use_as_r_rng()` and `tess_restore_r_rng()` return the kinds
#'   that were in force before the call (as [RNGkind()] gives them),
#'   invisibly. `tess_r_rng()` returns a copy of the generator behind R's
#'   user-supplied kind.
#' @seealso [tess_rng()], [tess_stream()], [RNGkind()].
#' @examples
#' tess_use_as_r_rng("x256++simd")
#' set.seed(1)
#' a <- c(runif(2), rnorm(2), sample(10, 2))
#' set.seed(1)
#' identical(a, c(runif(2), rnorm(2), sample(10, 2)))
#' tess_use_as_r_rng(seed = 42, spawn_key = 3)
#' identical(runif(3), tess_unif(tess_rng(seed = 42, spawn_key = 3), 3))
#' saved <- tess_save(tess_r_rng())
#' x <- runif(2)
#' tess_use_as_r_rng(rng = tess_load(saved))
#' identical(x, runif(2))
#' tess_restore_r_rng()
#' RNGkind()
#' @export
tess_use_as_r_rng <- function(engine = "x256++simd", seed = NULL, spawn_key = NULL, rng = NULL) {
  call <- sys.call()
  if (is.null(rng)) {
    rng <- .make_rng(engine, seed, spawn_key, TRUE, call)
  } else {
    if (!is.null(seed) || !is.null(spawn_key))
      .fail("give 'rng' or 'seed' and 'spawn_key', not both", call)
    .usable_rng(rng, call)
  }
  old <- RNGkind()
  if (is.null(.previous$kind)) {
    .previous$kind <- old
    .previous$seed <- get0(".Random.seed", envir = globalenv(), inherits = FALSE)
  }
  # Switching seeds R's generator through user_unif_init; the state is then
  # replaced by the one asked for.
  RNGkind("user-supplied", "user-supplied")
  .Call(tess_r_rng_set_R, rng)
  invisible(old)
}

#' @rdname tess_use_as_r_rng
#' @export
tess_restore_r_rng <- function() {
  old <- RNGkind()
  kind <- .previous$kind
  if (is.null(kind)) return(invisible(old))
  RNGkind(kind[1L], kind[2L], if (kind[3L] != old[3L]) kind[3L])
  .set_random_seed(.previous$seed)
  .previous$kind <- NULL
  .previous$seed <- NULL
  invisible(old)
}

#' @rdname tess_use_as_r_rng
#' @export
tess_r_rng <- function() {
  ptr <- .Call(tess_r_rng_get_R)
  if (is.null(ptr)) .fail("tessary is not R's generator: see tess_use_as_r_rng()", sys.call())
  .new_rng(ptr)
}

.usable_rng <- function(rng, call) {
  if (!inherits(rng, "tessary_rng") || .Call(tess_info_R, rng)[1L] != .usable)
    .fail("'rng' must be a usable tessary generator, see tess_rng()", call)
}

.set_random_seed <- function(seed) {
  env <- globalenv()
  if (is.null(seed)) {
    if (exists(".Random.seed", envir = env, inherits = FALSE)) rm(".Random.seed", envir = env)
  } else {
    assign(".Random.seed", seed, envir = env)
  }
}

# Unloading the namespace gives R its previous generator back, then frees
# every generator still alive (their finalizers run now) and what the
# package keeps, so that nothing left in R points into the shared library
# once it is unloaded: generators that outlive the namespace are no longer
# usable.
.onUnload <- function(libpath) {
  if (RNGkind()[1L] == "user-supplied") {
    if (is.null(.previous$kind)) RNGkind("default", "default") else tess_restore_r_rng()
  }
  .Call(tess_unload_R)
}
