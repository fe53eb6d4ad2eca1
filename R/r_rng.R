# R's kinds and .Random.seed as they were before the first switch to tessary.
.previous <- new.env(parent = emptyenv())

#' Use tessary as R's own generator
#'
#' `tess_use_as_r_rng()` makes a tessary engine R's random number generator
#' through R's user-supplied RNG interface (see [Random.user]): afterwards
#' [runif()], [rnorm()], [sample()] and every package that calls R's
#' `unif_rand()` or `norm_rand()` draw from it. It sets
#' `RNGkind("user-supplied", normal.kind = "user-supplied")`: uniforms come
#' from the engine's doubles, normals from the library's ziggurat, and
#' [set.seed()] reseeds the engine, so that `set.seed(1); runif(3)` gives
#' the same numbers on every platform. `tess_restore_r_rng()` goes back to
#' the kinds and the `.Random.seed` in force before the first switch, so
#' R's generator continues where it stood before it: the draws a switch
#' without `seed` takes from it (below) are given back.
#'
#' R's requests are served from two blocks: 144 uniforms, the engine's next
#' 144 words as [tess_unif()] converts them, and 128 normals, those of
#' `tess_norm(rng, 128)` started on a fresh buffer of 144 words (the words
#' the ziggurat leaves in its last buffer are dropped). A block that runs
#' dry is refilled from the engine when R next asks for a value of its
#' kind, so the stream after any mix of uniform and normal requests depends
#' only on the seed and the requests. Uniforms lie in (0, 1), never 0 or 1,
#' as R requires of a user-supplied generator (R takes its values as they
#' are): the engine's doubles are multiples of 2^-53 in \[0, 1), and 0 (one
#' value in 2^53) is replaced by 2^-54, as R's own generators replace
#' theirs. Without `seed` the engine is seeded from two draws of R's
#' current generator, so `set.seed(1); tess_use_as_r_rng()` is
#' reproducible; with `seed` and `spawn_key` R's uniforms are those of
#' `tess_unif(tess_rng(engine, seed, spawn_key), n)`. The engine uses the
#' library's own `exp` and `log` (`bitexact`), so its normals are the same
#' everywhere too. `sfc64simd`, whose eight lanes start with the same a, b
#' and c, drops the first 128 words of each lane (1024 words) whenever it
#' is seeded for R, by `tess_use_as_r_rng()` or [set.seed()], so that its
#' stream is sound from the first value (and no warning is given).
#'
#' The whole generator (engine, modes, state, both blocks and their
#' positions) is held in `.Random.seed`, which R updates after each of its
#' random functions: saving and assigning `.Random.seed` (as
#' `withr::with_preserve_seed()` and [parallel::clusterSetRNGStream()] do)
#' restores the stream exactly, as with R's own kinds. A `.Random.seed` that
#' does not hold a usable state makes the generator start afresh from the
#' system's entropy, as R does for its own kinds. `tess_r_rng()` returns a
#' copy of the engine (e.g. to save it with [tess_save()]) and drops the
#' values left in R's blocks, so that R's next values are those of the copy;
#' `tess_use_as_r_rng(rng = )` continues from a generator: R's uniforms are
#' those of `tess_unif(rng, n)`.
#'
#' R keeps `normal.kind = "user-supplied"` when the uniform kind changes
#' (`RNGkind("default")`, `set.seed(1, kind = "Mersenne-Twister")`). While
#' the uniform kind is not tessary, the user-supplied normal kind draws as
#' R's `"Inversion"` kind does, from R's uniforms, so [set.seed()] seeds it
#' and the numbers are R's own. When the package is unloaded, R's kinds are
#' set back to those before the first switch (or R's defaults) whenever
#' either is user-supplied.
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
#' saved <- .Random.seed
#' x <- c(runif(2), rnorm(2))
#' assign(".Random.seed", saved, envir = globalenv())
#' identical(x, c(runif(2), rnorm(2)))
#' tess_use_as_r_rng(seed = 42, spawn_key = 3)
#' identical(runif(3), tess_unif(tess_rng(seed = 42, spawn_key = 3), 3))
#' image <- tess_save(tess_r_rng())
#' x <- runif(2)
#' tess_use_as_r_rng(rng = tess_load(image))
#' identical(x, runif(2))
#' tess_restore_r_rng()
#' RNGkind()
#' @export
tess_use_as_r_rng <- function(engine = "x256++simd", seed = NULL, spawn_key = NULL, rng = NULL) {
  call <- sys.call()
  old <- RNGkind()
  before <- get0(".Random.seed", envir = globalenv(), inherits = FALSE)
  made <- is.null(rng)
  if (made) {
    engine <- .engine_name(engine, call)
    spawn_key <- .spawn_key(spawn_key, call)
    if (is.null(seed)) {
      if (!is.null(spawn_key)) .fail("'spawn_key' needs a 'seed'", call)
      seed <- .seed_from_r()
    }
    seed <- .seed(seed, call)
    rng <- .new_rng(.Call(tessary_create_R, engine, TRUE))
    .Call(tess_seed_R, rng, seed, spawn_key)
    # The lanes of sfc64simd start alike: R's generator drops their first
    # 128 words each, as user_unif_init does after set.seed().
    if (identical(.engine_of(rng), "sfc64simd")) .Call(tess_raw_R, rng, 8192)
  } else {
    if (!is.null(seed) || !is.null(spawn_key))
      .fail("give 'rng' or 'seed' and 'spawn_key', not both", call)
    .usable_rng(rng, call)
  }
  if (is.null(.previous$kind)) {
    .previous$kind <- old
    .previous$seed <- before
  }
  # Switching seeds R's generator through user_unif_init; the state is then
  # replaced by the one asked for.
  RNGkind("user-supplied", "user-supplied")
  .Call(tess_r_rng_set_R, rng)
  if (made) .Call(tess_free_R, rng)  # R holds a copy; nothing left for a finalizer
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

# Unloading the namespace gives R its previous kinds back whenever either
# of R's kinds is user-supplied (R would call into the shared library
# otherwise); a kind that stays user-supplied becomes R's default. The
# library's unload routine does the same for a library unloaded alone, and
# frees the generators still alive (they are no longer usable then).
.onUnload <- function(libpath) {
  kind <- RNGkind()
  if (!"user-supplied" %in% kind[1:2]) return(invisible())
  if (!is.null(.previous$kind)) tess_restore_r_rng()
  kind <- RNGkind()
  RNGkind(if (kind[1L] == "user-supplied") "default",
          if (kind[2L] == "user-supplied") "default")
  invisible()
}
