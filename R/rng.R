# The engine name comes from the library's own table, never from a copy.
.new_rng <- function(ptr) {
  attr(ptr, "engine") <- .Call(tess_engine_R, ptr)
  class(ptr) <- "tessary_rng"
  ptr
}

.engine_of <- function(rng) attr(rng, "engine", exact = TRUE)

# Generator states as tess_info_R reports them.
.usable <- 0L
.released <- 1L
.not_from_here <- 2L

#' Create a generator
#'
#' Makes a generator for one engine, seeded reproducibly: the same engine,
#' seed and spawn key give the same numbers on every platform, and different
#' spawn keys give independent streams from one seed.
#'
#' Without a seed the seed is drawn from R's own random number generator, as
#' `sample.int(65536, 2, replace = TRUE)` (the two 16-bit halves, high one
#' first), which advances R's generator like any R random function: after
#' `set.seed(1)`, `tess_rng()` makes the same generator every time.
#' `seed = "entropy"` seeds from operating-system entropy instead, which is
#' by design not reproducible (see also [tess_randomize()]).
#'
#' Generators live in the R session that made them. They do not survive
#' `saveRDS()`, `save()` or being sent to another process (a `parallel`
#' socket cluster, `future`, `callr`): the copy prints as not usable and is
#' refused. Carry a generator's state with [tess_save()] and [tess_load()],
#' or make one per task with [tess_stream()]. Forked workers
#' (`parallel::mclapply()`) see a copy of the parent's generators, so a
#' generator made before the fork and used in every worker gives every
#' worker the same numbers; make the generator inside the task instead, as
#' in the examples of [tess_stream()].
#'
#' @param engine engine name, see [tess_engines()]; case does not matter.
#' @param seed a whole number from -2^31 to 2^32 - 1 (a seed s below 0 is
#'   the same as s + 2^32); `NULL` to draw it from R's generator; or
#'   `"entropy"` for operating-system entropy.
#' @param spawn_key `NULL` or a vector of whole numbers from -2^31 to
#'   2^32 - 1 (negative ones stand for their 32-bit patterns) selecting an
#'   independent stream for the same seed; it needs an explicit seed.
#' @param bitexact if `TRUE`, samplers use the library's own `exp` and `log`,
#'   so that results are identical across platforms.
#' @return a generator (class `tessary_rng`).
#' @seealso [tess_seed()], [tess_stream()], [tess_save()].
#' @examples
#' rng <- tess_rng("pcg64", seed = 42)
#' rng
#' tess_unif(rng, 3)
#' tess_norm(tess_rng(seed = 1, spawn_key = 7), 2)
#' set.seed(1)
#' a <- tess_unif(tess_rng(), 2)
#' set.seed(1)
#' identical(a, tess_unif(tess_rng(), 2))
#' @export
tess_rng <- function(engine = "x256++simd", seed = NULL, spawn_key = NULL, bitexact = FALSE) {
  .make_rng(engine, seed, spawn_key, bitexact, sys.call())
}

.make_rng <- function(engine, seed, spawn_key, bitexact, call) {
  engine <- .engine_name(engine, call)
  bitexact <- .flag(bitexact, "bitexact", call)
  entropy <- identical(seed, "entropy")
  if (!entropy) {
    if (is.null(seed)) {
      if (!is.null(spawn_key)) .fail("'spawn_key' needs a 'seed'", call)
      seed <- .seed_from_r()
    }
    seed <- .seed(seed, call)
    spawn_key <- .spawn_key(spawn_key, call)
  } else if (!is.null(spawn_key)) {
    .fail("'spawn_key' needs a 'seed'", call)
  }
  threads <- .threads_option(call)
  rng <- .new_rng(.Call(tessary_create_R, engine, bitexact))
  if (!entropy) .Call(tess_seed_R, rng, seed, spawn_key)  # creation seeded from entropy already
  if (threads != 1L) .Call(tess_threads_R, rng, threads)
  .lane_warning(rng, call)
  rng
}

.engine_name <- function(engine, call) {
  if (!is.character(engine) || length(engine) != 1L || is.na(engine))
    .fail("'engine' must be a single character string", call)
  if (!tolower(engine) %in% tolower(.Call(tessary_engines_R)$engine))
    .fail(sprintf("unknown engine '%s', see tess_engines()", engine), call)
  engine
}

# 32 bits from R's generator: two draws of 16 bits, high half first.
.seed_from_r <- function() {
  h <- sample.int(65536L, 2L, replace = TRUE) - 1L
  h[1L] * 65536 + h[2L]
}

# sfc64simd seeding gives the eight lanes the same a, b and c and counters
# 2^61 apart: its first words are strongly correlated across lanes.
.lane_warning <- function(rng, call) {
  if (identical(.engine_of(rng), "sfc64simd"))
    .warn(paste("sfc64simd: its eight lanes start with the same a, b and c, so its first",
                "1024 words are correlated (some fail statistical tests); discard them",
                "with tess_raw(rng, 8192) or use the default engine x256++simd, see ?tess_engines"),
          call)
}

#' @export
print.tessary_rng <- function(x, ...) {
  eng <- .engine_of(x)
  tab <- tess_engines()
  desc <- tab$description[match(eng, tab$engine)]
  info <- .Call(tess_info_R, x)
  modes <- c("full mantissa", "bitexact")[info[2:3] == 1L]
  cat("<tessary_rng> ", eng, if (!is.na(desc)) paste0(": ", desc),
      if (length(modes)) paste0(" [", paste(modes, collapse = ", "), "]"), "\n", sep = "")
  if (info[1L] == .released) {
    cat("  not usable: released by tess_free()\n")
  } else if (info[1L] != .usable) {
    cat("  not usable: generators do not survive saveRDS(), save() or being sent to another\n",
        "  process; carry the state with tess_save() and tess_load(), or make one per task\n",
        "  with tess_stream()\n", sep = "")
  }
  invisible(x)
}

#' List the engines
#'
#' The engines in the library's table order; the first is the default
#' engine `x256++simd`, a good choice for nearly everything.
#'
#' A caution on `sfc64simd`: seeding (from a seed, a spawn key or the
#' operating system) gives its eight lanes the same a, b and c and counters
#' 2^61 apart. Right after seeding, words 16-19 repeat words 20-23 exactly
#' for every seed and spawn key, and the lanes share most of their low bits
#' in the first 32 words; a single fresh stream fails a standard
#' birthday-spacings test for about half of all seeds, and 16 or more
#' streams from nearby seeds or spawn keys, interleaved, fail a standard
#' battery within the first megabyte. After 128 words per lane (1024
#' words) the streams pass to 1 GB. `tess_rng()`, `tess_seed()`,
#' `tess_randomize()` and `tess_stream()` warn whenever they seed such a
#' generator; discard the first 1024 words (`tess_raw(rng, 8192)`) or use
#' the default engine, whose lanes are 2^253 steps apart. Seeded as R's own
#' generator (`tess_use_as_r_rng()`), it drops those words itself.
#'
#' @return a data frame with columns `engine` and `description`, in the
#'   engine table's order.
#' @examples
#' tess_engines()
#' @export
tess_engines <- function() .Call(tessary_engines_R)

#' Seed, randomize, copy or release a generator
#'
#' `tess_seed()` re-seeds reproducibly from a seed and spawn key;
#' `tess_randomize()` re-seeds from operating-system entropy;
#' `tess_copy()` returns an independent copy that continues the same stream
#' (with the same modes); `tess_free()` releases the generator at once (the
#' garbage collector does it otherwise).
#'
#' @param rng a generator from [tess_rng()].
#' @param seed a whole number from -2^31 to 2^32 - 1.
#' @param spawn_key `NULL` or whole numbers from -2^31 to 2^32 - 1
#'   selecting an independent stream.
#' @return `tess_copy()` a new generator; the others `rng`, invisibly.
#' @examples
#' rng <- tess_rng("x256++", seed = 1)
#' twin <- tess_copy(rng)
#' identical(tess_unif(rng, 5), tess_unif(twin, 5))
#' tess_seed(rng, 2, spawn_key = c(1, 2))
#' tess_randomize(twin)
#' tess_free(twin)
#' @export
tess_seed <- function(rng, seed, spawn_key = NULL) {
  .check_rng(rng)
  if (missing(seed)) .fail("argument \"seed\" is missing, with no default", sys.call())
  .Call(tess_seed_R, rng, .seed(seed), .spawn_key(spawn_key))
  .lane_warning(rng, sys.call())
  invisible(rng)
}

#' @rdname tess_seed
#' @export
tess_randomize <- function(rng) {
  .Call(tessary_randomize_R, .check_rng(rng))
  .lane_warning(rng, sys.call())
  invisible(rng)
}

#' @rdname tess_seed
#' @export
tess_copy <- function(rng) {
  ptr <- .Call(tessary_duplicate_R, .check_rng(rng))  # errors name tess_copy()
  .new_rng(ptr)
}

#' @rdname tess_seed
#' @export
tess_free <- function(rng) {
  .Call(tess_free_R, .check_rng(rng, usable = FALSE))  # again: nothing to do
  invisible(rng)
}

#' Independent parallel streams
#'
#' `tess_stream(seed, stream)` is the generator for stream number `stream`
#' of a computation seeded with `seed`: the stream index becomes the spawn
#' key, so every task gets its own reproducible stream, independent of the
#' others, whatever the number of workers or the order they run in.
#'
#' Make the generator inside the task, from the seed and the task's index,
#' as below. A generator made in the parent session cannot be sent to
#' socket-cluster workers (it arrives not usable), and with forked workers
#' (`mclapply()`) every worker would continue the same copy of it and
#' repeat the same numbers.
#'
#' @param seed the computation's seed, a whole number from -2^31 to 2^32 - 1.
#' @param stream stream index (a non-negative whole number below 2^32), or
#'   a vector of them for nested streams.
#' @param engine engine name.
#' @return a generator.
#' @examples
#' library(parallel)
#' task <- function(i) tess_norm(tess_stream(42, i), 3)
#' draws <- mclapply(1:2, task, mc.cores = 1)
#' identical(draws[[2]], task(2))
#' @export
tess_stream <- function(seed, stream, engine = "x256++simd") {
  call <- sys.call()
  if (missing(seed)) .fail("argument \"seed\" is missing, with no default", call)
  if (missing(stream)) .fail("argument \"stream\" is missing, with no default", call)
  .make_rng(engine, .seed(seed, call), .as_key(stream, call), FALSE, call)
}

.as_key <- function(stream, call = sys.call(-1)) {
  if (!is.numeric(stream) || !length(stream) || anyNA(stream) || any(stream < 0) ||
      any(stream != floor(stream)) || any(stream > 4294967295))
    .fail("invalid 'stream' argument: whole numbers from 0 to 2^32 - 1", call)
  # Words above 2^31 - 1 travel as their 32-bit pattern.
  as.integer(ifelse(stream > 2147483647, stream - 4294967296, stream))
}

#' Threads for large draws
#'
#' `tess_threads()` sets how many threads a generator may use to fill one
#' large request, and returns the count it had; `tess_threads(rng)` only
#' returns it. The numbers never depend on the count: the values, and the
#' generator afterwards (its [tess_save()] image), are bit for bit those of
#' one thread, whatever the count and the machine.
#'
#' Threads are used by the bulk samplers [tess_unif()], [tess_norm()],
#' [tess_exp()], [tess_lnorm()], [tess_gumbel()], [tess_pareto()],
#' [tess_weibull()], [tess_logis()], [tess_int()] and, in part,
#' [tess_skewnorm()], [tess_cauchy()], [tess_laplace()] and the gamma family
#' ([tess_gamma()], [tess_chisq()], [tess_beta()], [tess_t()], [tess_f()]:
#' their normals), with one set of parameters, for a request large enough
#' that each thread gets at least 2^22 of the engine's 64-bit words (2^22
#' uniforms, normals or exponentials; smaller requests are faster on one
#' thread). [tess_raw()] hands the library 2^20 bytes at a time and so draws
#' on one thread. Every other sampler, and the engines that cannot jump
#' ahead in their stream (`sfc64`, `sfc64simd`, `cwg128`), draw on R's
#' thread alone. The threads start and end within the call.
#'
#' A new generator from [tess_rng()], [tess_stream()] or [tess_load()] takes
#' its count from `getOption("tessary.threads")`, 1 when unset; [tess_copy()]
#' keeps the count of the generator it copies. The default of one thread
#' keeps to CRAN's rule for packages under check (at most two); set more in
#' your own session, for instance `options(tessary.threads = 4)`, or 0 for
#' as many as the machine has.
#'
#' @param rng a generator.
#' @param n a whole number from 0 to 1024: the number of threads (1: R's
#'   thread only; 0: as many as the machine reports). Missing: the count is
#'   only returned.
#' @return the generator's count before the call (an integer), invisibly
#'   when `n` is given.
#' @seealso [tess_stream()] for independent streams on workers.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_threads(rng)
#' tess_threads(rng, 2)
#' x <- tess_norm(rng, 3e5)
#' tess_threads(rng, 1)
#' identical(x, tess_norm(tess_rng(seed = 1), 3e5))
#' @export
tess_threads <- function(rng, n) {
  .check_rng(rng)
  if (missing(n)) return(.Call(tess_threads_R, rng, NULL))
  if (!.thread_count_ok(n)) .fail("invalid 'n' argument: a whole number from 0 to 1024", sys.call())
  invisible(.Call(tess_threads_R, rng, as.integer(n)))
}

.thread_count_ok <- function(n)
  (is.numeric(n) || is.logical(n)) && length(n) == 1L && !is.na(n) && n >= 0 && n <= 1024 && n == trunc(n)

# The count for a new generator: option tessary.threads, 1 when unset.
.threads_option <- function(call) {
  n <- getOption("tessary.threads", 1L)
  if (!.thread_count_ok(n))
    .fail("option 'tessary.threads' must be a whole number from 0 to 1024", call)
  as.integer(n)
}
