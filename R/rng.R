# The engine name comes from the library's own table, never from a copy.
.new_rng <- function(ptr) {
  attr(ptr, "engine") <- .Call(tessary_engine_R, ptr)
  class(ptr) <- "tessary_rng"
  ptr
}

.engine_of <- function(rng) attr(rng, "engine", exact = TRUE)

#' Create a generator
#'
#' Makes a generator for one engine. Without a seed it starts from
#' operating-system entropy; with a seed (and optionally a spawn key) it is
#' reproducible: the same engine, seed and key give the same numbers on every
#' platform. Different spawn keys give independent streams from one seed.
#'
#' @param engine engine name, see [tess_engines()]; case does not matter.
#' @param seed a 32-bit integer seed, or `NULL` for OS entropy.
#' @param spawn_key an integer vector (may be empty) selecting an independent
#'   stream for the same seed.
#' @param bitexact if `TRUE`, samplers use the library's own `exp` and `log`,
#'   so that results are identical across platforms.
#' @return a generator (class `tessary_rng`).
#' @seealso [tess_seed()], [tess_stream()], [tess_save()].
#' @examples
#' rng <- tess_rng("pcg64", seed = 42)
#' rng
#' tess_unif(rng, 3)
#' tess_norm(tess_rng(seed = 1, spawn_key = 7L), 2)
#' @export
tess_rng <- function(engine = "x256++simd", seed = NULL, spawn_key = NULL, bitexact = FALSE) {
  ptr <- .Call(tessary_create_R, engine, bitexact)
  rng <- .new_rng(ptr)
  if (!is.null(seed)) tess_seed(rng, seed, spawn_key)
  else if (!is.null(spawn_key)) stop("spawn_key needs a seed")
  rng
}

#' @export
print.tessary_rng <- function(x, ...) {
  eng <- .engine_of(x)
  tab <- tess_engines()
  desc <- tab$description[match(eng, tab$engine)]
  cat("<tessary_rng> ", eng, if (!is.na(desc)) paste0(": ", desc), "\n", sep = "")
  invisible(x)
}

#' List the engines
#'
#' @return a data frame with columns `engine` and `description`, in the
#'   engine table's order (the first is the default engine).
#' @examples
#' tess_engines()
#' @export
tess_engines <- function() .Call(tessary_engines_R)

#' Seed, randomize, copy or release a generator
#'
#' `tess_seed()` re-seeds reproducibly from a seed and spawn key;
#' `tess_randomize()` re-seeds from operating-system entropy;
#' `tess_copy()` returns an independent copy that continues the same stream;
#' `tess_free()` releases the generator at once (the garbage collector does it
#' otherwise).
#'
#' @param rng a generator from [tess_rng()].
#' @param seed a 32-bit integer seed.
#' @param spawn_key an integer vector selecting an independent stream.
#' @return `tess_copy()` a new generator; the others `rng`, invisibly.
#' @examples
#' rng <- tess_rng("x256++", seed = 1)
#' twin <- tess_copy(rng)
#' identical(tess_unif(rng, 5), tess_unif(twin, 5))
#' tess_seed(rng, 2, spawn_key = c(1L, 2L))
#' tess_randomize(twin)
#' tess_free(twin)
#' @export
tess_seed <- function(rng, seed, spawn_key = NULL) {
  .Call(tessary_seed_R, rng, seed, spawn_key)
  invisible(rng)
}

#' @rdname tess_seed
#' @export
tess_randomize <- function(rng) {
  .Call(tessary_randomize_R, rng)
  invisible(rng)
}

#' @rdname tess_seed
#' @export
tess_copy <- function(rng) .new_rng(.Call(tessary_duplicate_R, rng))

#' @rdname tess_seed
#' @export
tess_free <- function(rng) {
  .Call(tessary_free_R, rng)
  invisible(rng)
}

#' Independent parallel streams
#'
#' `tess_stream(seed, stream)` is the generator for stream number `stream`
#' of a computation seeded with `seed`: the stream index becomes the spawn
#' key, so every worker gets its own reproducible stream, independent of the
#' others, whatever the number of workers or the order they run in.
#'
#' @param seed the computation's 32-bit seed.
#' @param stream stream index (a non-negative whole number below 2^32), or
#'   an integer vector for nested streams.
#' @param engine engine name.
#' @return a generator.
#' @examples
#' library(parallel)
#' draws <- mclapply(1:2, function(i) tess_norm(tess_stream(42, i), 3), mc.cores = 1)
#' identical(draws[[2]], tess_norm(tess_stream(42, 2), 3))
#' @export
tess_stream <- function(seed, stream, engine = "x256++simd") {
  tess_rng(engine, seed = seed, spawn_key = .as_key(stream))
}

.as_key <- function(stream) {
  if (!is.numeric(stream) || anyNA(stream) || any(stream < 0) || any(stream != floor(stream)) ||
      any(stream > 4294967295))
    stop("stream must be whole numbers in [0, 2^32-1]")
  # Words above 2^31 - 1 travel as their 32-bit pattern.
  as.integer(ifelse(stream > 2147483647, stream - 4294967296, stream))
}
