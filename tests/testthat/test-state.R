test_that("multi-word arguments: type and length checks name the argument", {
  # (tess_advance checks its steps in R: the bad-input table)
  pcg <- tess_rng("pcg64", seed = 1)
  cases <- list(
    list(function(v) tess_set_inc(pcg, v), "inc", 4),
    list(function(v) tess_set_weyl(tess_rng("cwg128"), v), "weyl", 4),
    list(function(v) tess_set_abc(tess_rng("sfc64"), v), "abc", 6),
    list(function(v) tess_set_nonce(tess_rng("chacha20"), v), "nonce", 3),
    list(function(v) tess_set_key(tess_rng("philox"), v), "key", 4),
    list(function(v) tess_set_key(tess_rng("squares"), v), "key", 2))
  for (c in cases) {
    f <- c[[1]]; name <- c[[2]]; max <- c[[3]]
    expect_error(f("a"), paste(name, "must be a numeric vector"), fixed = TRUE)
    expect_error(f(numeric()), sprintf("%s must have length between 1 and %d", name, max), fixed = TRUE)
    expect_error(f(rep(1, max + 1)), sprintf("%s must have length between 1 and %d", name, max), fixed = TRUE)
    expect_error(f(-1), sprintf("%s entries must be in [0, 2^32-1]", name), fixed = TRUE)
  }
})

test_that("library refusals reach R unchanged", {
  pcg <- tess_rng("pcg64", seed = 1)
  expect_error(tess_set_inc(pcg, 2), "tessary pcg64_set_inc: increment must be odd", fixed = TRUE)
  expect_error(tess_set_inc(tess_rng("sfc64"), 1), "tessary pcg64_set_inc: engine is not pcg64", fixed = TRUE)
  expect_error(tess_advance(tess_rng("x128+"), 1), "tessary advance: only supported for pcg64", fixed = TRUE)
  expect_error(tess_jump(tess_rng("x128+"), 128), "unsupported jump exponent (must be 32/64/96)", fixed = TRUE)
  expect_error(tess_jump(pcg, NA), "p must be a single integer", fixed = TRUE)
  expect_error(tess_full_mantissa(pcg, NA), "'enable' must be TRUE or FALSE", fixed = TRUE)
  expect_error(tess_set_state(tess_rng("x256++"), rep(0, 8)), "tessary set_state: all-zero state is invalid",
               fixed = TRUE)
})

test_that("advance by steps equals drawing and discarding", {
  a <- tess_rng("pcg64", seed = 3)
  b <- tess_copy(a)
  tess_advance(a, 5)
  invisible(tess_raw(b, 40))
  expect_identical(tess_raw(a, 64), tess_raw(b, 64))
  # c(1, 0, 0, 1) is 2^96 + 1 steps: 2^96 by a jump, then one step.
  a <- tess_rng("pcg64", seed = 3); b <- tess_copy(a)
  tess_advance(a, c(1, 0, 0, 1))
  tess_jump(b, 96); tess_advance(b, 1)
  expect_identical(tess_raw(a, 16), tess_raw(b, 16))
})

test_that("state words: pcg64 takes 8 32-bit words as 4 state words", {
  rng <- tess_rng("pcg64")
  tess_set_state(rng, c(1, 0, 2, 0, 3, 0, 4, 0))
  # Known answer for state 1, 2, 3, 4: first word 0xb5284085c9ba0442.
  expect_identical(tess_raw(rng, 8), hex_to_raw("0xb5284085c9ba0442"))
  expect_error(tess_set_state(rng, c(1, 0, 2, 0)), "tessary set_state: wrong nstate for this engine", fixed = TRUE)
})

test_that("nonce with one element sets (w, 0, 0)", {
  a <- tess_rng("chacha20", seed = 1); b <- tess_copy(a)
  tess_set_nonce(a, 7)
  tess_set_nonce(b, c(7, 0, 0))
  expect_identical(tess_raw(a, 32), tess_raw(b, 32))
})

test_that("save, restore and load continue the stream; engines must match", {
  rng <- tess_rng("xoro++", seed = 11)
  invisible(tess_raw(rng, 3))  # stop in the middle of a word
  image <- tess_save(rng)
  expect_type(image, "raw")
  expect_length(image, 1432)
  a <- tess_raw(rng, 20)
  expect_identical(tess_raw(tess_restore(rng, image), 20), a)
  expect_identical(tess_raw(tess_load(image), 20), a)
  f <- tempfile(fileext = ".rds")
  saveRDS(image, f)
  expect_identical(tess_raw(tess_load(readRDS(f)), 20), a)
  expect_error(tess_restore(tess_rng("pcg64"), image), "tessary deserialize: engine mismatch", fixed = TRUE)
  expect_error(tess_restore(rng, 1:10), "'image' must be a raw vector from tess_save()", fixed = TRUE)
  expect_error(tess_restore(rng, image[1:100]), "tessary deserialize: corrupt state buffer", fixed = TRUE)
})

test_that("an image carries full_mantissa and bitexact beside its bytes", {
  # Each mode changes what samplers make of the same words: a restored
  # generator without them continued differently.
  modes <- expand.grid(full_mantissa = c(FALSE, TRUE), bitexact = c(FALSE, TRUE))
  for (i in seq_len(nrow(modes))) {
    fm <- modes$full_mantissa[i]; bx <- modes$bitexact[i]
    rng <- tess_rng("x256++", seed = 3, bitexact = bx)
    tess_full_mantissa(rng, fm)
    image <- tess_save(rng)
    expect_length(image, 1432)
    expect_identical(isTRUE(attr(image, "full_mantissa")), fm)
    expect_identical(isTRUE(attr(image, "bitexact")), bx)
    draw <- function(g) c(tess_unif(g, 3), tess_gamma(g, 3, 0.3), tess_lnorm(g, 3))
    want <- draw(tess_copy(rng))
    expect_identical(draw(tess_load(image)), want, info = paste(fm, bx))
    # Restoring sets the modes either way, whatever the target had.
    target <- tess_rng("x256++", seed = 9, bitexact = !bx)
    tess_full_mantissa(target, !fm)
    expect_identical(draw(tess_restore(target, image)), want, info = paste(fm, bx))
    # The bytes are the library's image, whatever the modes.
    expect_identical(as.vector(image), as.vector(tess_save(tess_rng("x256++", seed = 3))))
  }
  # Bytes alone (readBin, the command-line tool) restore with both modes off.
  rng <- tess_rng("pcg64", seed = 5, bitexact = TRUE)
  tess_full_mantissa(rng)
  plain <- as.vector(tess_save(rng))
  expect_output(print(tess_load(plain)), "PCG64-DXSM[^[]*$")
})

test_that("full_mantissa switches uniforms between 52 and 53 bits", {
  a <- tess_rng("x256++", seed = 2); b <- tess_copy(a)
  tess_full_mantissa(b, TRUE)
  x <- tess_unif(a, 1000); y <- tess_unif(b, 1000)
  expect_true(all(abs(y - x) <= 2^-53))
  expect_false(identical(x, y))
})

test_that("a ranlux++ state equal to the modulus is refused and changes nothing", {
  # m = 2^576 - 2^240 + 1 in 32-bit words, lowest first: its stream is all
  # zeros, on which bounded draws never finish.
  m <- c(1, 0, 0, 0, 0, 0, 0, 0xffff0000, rep(0xffffffff, 10))
  rng <- tess_rng("ranlux++", seed = 4)
  ref <- tess_copy(rng)
  expect_error(tess_set_state(rng, m),
               "tessary set_state: ranlux++ state must not be a multiple of the modulus", fixed = TRUE)
  expect_identical(tess_raw(rng, 72), tess_raw(ref, 72))
  m[1] <- 2  # m + 1 is a working state
  tess_set_state(rng, m)
  expect_length(tess_int(rng, 5, 1, 3), 5)
})
