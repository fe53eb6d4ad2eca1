# A number or a vector of 32-bit words, lowest first, as 32-bit words.
.as_words <- function(x, name) {
  if (is.numeric(x) && length(x) == 1 && !is.na(x) && x >= 2^32 && x <= 2^53 && x == floor(x))
    return(c(x %% 2^32, x %/% 2^32))
  x
}

#' Jump, advance and set the state of a generator
#'
#' `tess_jump()` moves a generator 2^p steps ahead (`pcg64`: any p in
#' 0..127; xor-family engines and `ranlux++`: 32, 64, 96, and for the
#' 256-bit engines also 128 and 192). `tess_advance()` moves a `pcg64`
#' generator any number of steps ahead. `tess_set_state()` loads an explicit
#' engine state given as 32-bit words, lowest first; it refuses a state the
#' engine cannot run from (all zeros, an even increment, a `ranlux++` state
#' equal to its modulus, a `squares` key that is a multiple of 2^57).
#'
#' @param rng a generator.
#' @param p jump exponent: one whole number.
#' @param steps number of steps: a whole number up to 2^53, or up to four
#'   32-bit words, lowest first, for a 128-bit count.
#' @param state the engine's state words as 32-bit words, lowest first (two
#'   per 64-bit state word).
#' @return `rng`, invisibly.
#' @examples
#' a <- tess_rng("pcg64", seed = 3)
#' b <- tess_copy(a)
#' tess_advance(a, 5)
#' skipped <- tess_raw(b, 40)  # five 64-bit words
#' identical(tess_raw(a, 8), tess_raw(b, 8))
#' tess_jump(tess_rng("x256++", seed = 1), 128)
#' tess_set_state(tess_rng("x128+"), c(1, 0, 2, 0))
#' @export
tess_jump <- function(rng, p) {
  .check_rng(rng)
  # One whole number: R's integer coercion would take 64.9 as 64, "64" as 64
  # and c(32, 64) as 32, and jump a distance that was not asked for.
  if (!(is.integer(p) || is.double(p)) || length(p) != 1L || is.na(p) || p != trunc(p) ||
      abs(p) > 2147483647)
    .fail("p must be a single integer", sys.call())
  .Call(tessary_jump_R, rng, as.integer(p))
  invisible(rng)
}

#' @rdname tess_jump
#' @export
tess_advance <- function(rng, steps) {
  call <- sys.call()
  .check_rng(rng, call)
  if (!is.numeric(steps) || !length(steps) || length(steps) > 4 || anyNA(steps) || any(steps < 0) ||
      any(steps != floor(steps)) || any(steps > if (length(steps) == 1) 2^53 else 4294967295))
    .fail("invalid 'steps' argument: a whole number from 0 to 2^53, or up to four 32-bit words", call)
  .Call(tessary_advance_R, rng, .as_words(steps))
  invisible(rng)
}

#' @rdname tess_jump
#' @export
tess_set_state <- function(rng, state) {
  .Call(tessary_set_state_R, .check_rng(rng), state)
  invisible(rng)
}

#' Engine parameters and mode switches
#'
#' Set an engine's free parameter: the `pcg64` increment (odd), the `cwg128`
#' Weyl increment (odd), the `sfc64` words a, b, c, the `chacha20` nonce, or
#' the `philox` or `squares` key (not 0, nor a multiple of 2^57). Values are
#' 32-bit words, lowest first.
#' `tess_full_mantissa()` switches uniform doubles between 52 and 53 random
#' bits.
#'
#' @param rng a generator.
#' @param inc,weyl,abc,nonce,key the parameter as 32-bit words, lowest first.
#' @param enable `TRUE` or `FALSE`.
#' @return `rng`, invisibly.
#' @examples
#' rng <- tess_rng("pcg64", seed = 1)
#' tess_set_inc(rng, c(7, 0, 0, 0))
#' tess_set_key(tess_rng("philox", seed = 1), c(1, 2, 3, 4))
#' tess_full_mantissa(rng, TRUE)
#' @export
tess_set_inc <- function(rng, inc) {
  .Call(tessary_pcg64_set_inc_R, .check_rng(rng), inc)
  invisible(rng)
}

#' @rdname tess_set_inc
#' @export
tess_set_weyl <- function(rng, weyl) {
  .Call(tessary_cwg128_set_weyl_R, .check_rng(rng), weyl)
  invisible(rng)
}

#' @rdname tess_set_inc
#' @export
tess_set_abc <- function(rng, abc) {
  .Call(tessary_sfc64_set_abc_R, .check_rng(rng), abc)
  invisible(rng)
}

#' @rdname tess_set_inc
#' @export
tess_set_nonce <- function(rng, nonce) {
  .Call(tessary_chacha_set_nonce_R, .check_rng(rng), nonce)
  invisible(rng)
}

#' @rdname tess_set_inc
#' @export
tess_set_key <- function(rng, key) {
  .check_rng(rng)
  if (identical(.engine_of(rng), "squares")) .Call(tessary_squares_set_key_R, rng, key)
  else .Call(tessary_philox_set_key_R, rng, key)
  invisible(rng)
}

#' @rdname tess_set_inc
#' @export
tess_full_mantissa <- function(rng, enable = TRUE) {
  .Call(tessary_full_mantissa_R, .check_rng(rng), .flag(enable, "enable"))
  invisible(rng)
}

#' Save and restore a generator
#'
#' `tess_save()` returns the generator's complete state (engine, state,
#' buffered output and position) as a 1432-byte raw vector, the library's
#' image. The two modes that change what samplers compute from the same
#' words, 53-bit uniforms ([tess_full_mantissa()]) and `bitexact`
#' ([tess_rng()]), travel beside the bytes as the attributes
#' `full_mantissa` and `bitexact` of the vector, present only when the
#' mode is on. `tess_restore()` loads such a vector into a generator of the
#' same engine, `tess_load()` builds a new generator from it; both set the
#' two modes from the attributes (an absent attribute means off, so an
#' image read back with `readBin()`, which keeps only the bytes, restores
#' with both modes off). The restored generator continues the stream
#' exactly where the saved one stood. The thread count ([tess_threads()])
#' is not part of the image: `tess_restore()` keeps the generator's own,
#' `tess_load()` takes `getOption("tessary.threads")`.
#'
#' This is the way to carry a generator across sessions and processes:
#' generators themselves do not survive `saveRDS()`, `save()` or being sent
#' to a worker; save the raw vector (with `saveRDS()`, attributes included)
#' instead. For parallel work, [tess_stream()] gives every task its own
#' generator without moving any.
#'
#' @param rng a generator.
#' @param image a raw vector from `tess_save()`.
#' @return `tess_save()` a raw vector; `tess_restore()` `rng` invisibly;
#'   `tess_load()` a new generator.
#' @examples
#' rng <- tess_rng("sfc64", seed = 9, bitexact = TRUE)
#' image <- tess_save(rng)
#' attributes(image)
#' a <- tess_gamma(rng, 3, 0.5)
#' identical(a, tess_gamma(tess_load(image), 3, 0.5))
#' @export
tess_save <- function(rng) {
  image <- .Call(tessary_serialize_R, .check_rng(rng))
  info <- .Call(tess_info_R, rng)
  if (info[2L] == 1L) attr(image, "full_mantissa") <- TRUE
  if (info[3L] == 1L) attr(image, "bitexact") <- TRUE
  image
}

#' @rdname tess_save
#' @export
tess_restore <- function(rng, image) {
  .Call(tessary_deserialize_R, .check_rng(rng), .image(image))
  .set_modes(rng, image)
  invisible(rng)
}

#' @rdname tess_save
#' @export
tess_load <- function(image) {
  threads <- .threads_option(sys.call())
  ptr <- .Call(tess_load_R, .image(image))  # errors name tess_load()
  rng <- .set_modes(.new_rng(ptr), image)
  if (threads != 1L) .Call(tess_threads_R, rng, threads)
  rng
}

.image <- function(image, call = sys.call(-1)) {
  if (!is.raw(image)) .fail("'image' must be a raw vector from tess_save()", call)
  image
}

.set_modes <- function(rng, image) {
  .Call(tessary_full_mantissa_R, rng, isTRUE(attr(image, "full_mantissa", exact = TRUE)))
  .Call(tess_bitexact_R, rng, isTRUE(attr(image, "bitexact", exact = TRUE)))
  rng
}
