test_that("generators are tagged external pointers that print their engine", {
  rng <- tess_rng("x256++simd")
  expect_s3_class(rng, "tessary_rng")
  expect_equal(typeof(rng), "externalptr")
  expect_output(print(rng), "x256\\+\\+simd: xoshiro256\\+\\+, SIMD accelerated \\(8x4x64\\)")
  e <- tess_engines()
  expect_s3_class(e, "data.frame")
  expect_equal(names(e), c("engine", "description"))
  expect_equal(nrow(e), 14)
  expect_equal(e$engine[c(1, 8, 14)], c("x256++simd", "pcg64", "chacha20"))
  expect_equal(tess_rng("PCG64") |> attr("engine"), "pcg64")
})

test_that("creation checks its arguments in order", {
  expect_error(tess_rng("x256"), "unknown engine 'x256', see tess_engines()", fixed = TRUE)
  expect_error(tess_rng(c("pcg64", "sfc64")), "'engine' must be a single character string", fixed = TRUE)
  expect_error(tess_rng(1), "'engine' must be a single character string", fixed = TRUE)
  expect_error(tess_rng("pcg64", bitexact = NA), "'bitexact' must be TRUE or FALSE", fixed = TRUE)
  expect_error(tess_rng("nope", bitexact = NA), "unknown engine 'nope', see tess_engines()", fixed = TRUE)
  expect_s3_class(tess_rng("sfc64", bitexact = TRUE), "tessary_rng")
})

test_that("a released, saved-and-reloaded or sent generator says so, and how to move one", {
  rng <- tess_rng("x128+", seed = 1)
  tess_free(rng)
  expect_error(tess_unif(rng, 1), "'rng' was released by tess_free()", fixed = TRUE)
  expect_error(tess_seed(rng, 1), "'rng' was released by tess_free()", fixed = TRUE)
  expect_output(print(rng), "not usable: released by tess_free()", fixed = TRUE)
  expect_silent(tess_free(rng))  # a second release does nothing
  f <- tempfile(fileext = ".rds")
  saveRDS(tess_rng(seed = 1), f)
  stale <- readRDS(f)
  expect_output(print(stale), "x256\\+\\+simd.*\n  not usable: .*tess_save\\(\\) and tess_load\\(\\).*tess_stream\\(\\)")
  expect_error(tess_norm(stale, 1), "tess_save() and tess_load(), or make one per task with tess_stream()", fixed = TRUE)
  expect_error(.Call(tessary:::tess_unif_R, 1, 1, 0, 1), "'rng' must be a tessary generator, see tess_rng()",
               fixed = TRUE)
  # The generator is looked up before any other argument.
  expect_error(.Call(tessary:::tess_unif_R, NULL, NA, 0, 1), "'rng' must be a tessary generator", fixed = TRUE)
  # A usable generator prints its modes when they are on.
  expect_output(print(tess_rng("pcg64", seed = 1, bitexact = TRUE)), "PCG64.*\\[bitexact\\]$")
})

test_that("seeds and spawn keys: whole numbers from -2^31 to 2^32 - 1, as the CLI takes them", {
  draw <- function(seed, key = NULL) tess_raw(tess_rng("x256++", seed = seed, spawn_key = key), 16)
  expect_identical(draw(5), draw(5L))
  expect_identical(draw(5, NULL), draw(5, integer(0)))
  expect_false(identical(draw(5, 1), draw(5)))
  # Doubles and integers, and a negative number and its 32-bit pattern, are the same word.
  expect_identical(draw(5, 7), draw(5, 7L))
  expect_identical(draw(4294967295), draw(-1))
  expect_identical(draw(2147483648), draw(-2147483648))
  expect_identical(draw(1, c(3, 4294967295)), draw(1, c(3L, -1L)))
  expect_identical(tess_raw(tess_seed(tess_rng("x256++"), 4294967295, 2^31), 16), draw(-1, -2^31))
  expect_silent(tess_randomize(tess_rng("x256++", seed = 1)))
})

test_that("32-bit words from R: range, wholeness, NA and type", {
  rng <- tess_rng("x128+")
  expect_silent(tess_set_state(rng, c(4294967295, 0, 1L, 0)))
  expect_error(tess_set_state(rng, c(2^32, 0)), "state entries must be in [0, 2^32-1]", fixed = TRUE)
  expect_error(tess_set_state(rng, c(1.5, 0)), "state entries must be whole numbers", fixed = TRUE)
  expect_error(tess_set_state(rng, c(-1L, 0L)), "state entries must be in [0, 2^32-1]", fixed = TRUE)
  expect_error(tess_set_state(rng, c(NA, 0L)), "state must not contain NA", fixed = TRUE)
  expect_error(tess_set_state(rng, c(NaN, 0)), "state must contain finite values", fixed = TRUE)
  expect_error(tess_set_state(rng, c(TRUE, FALSE)), "state must be a numeric vector", fixed = TRUE)
  expect_error(tess_set_state(rng, "1"), "state must be a numeric vector", fixed = TRUE)
  expect_error(tess_set_state(rng, c(1, 2, 3)), "state must have even length (32-bit words)", fixed = TRUE)
  expect_error(tess_set_state(rng, numeric()), "state must have even length (32-bit words)", fixed = TRUE)
  expect_error(tess_set_state(rng, c(0, 0, 0, 0)), "tessary set_state: all-zero state is invalid", fixed = TRUE)
  expect_silent(tess_set_state(rng, c(-0, 0, 1, 0)))  # -0 is 0
})

test_that("large results are ordinary vectors that R collects as often as its own", {
  # Results of 2 MB or more live in mappings of their own, which R does not
  # count towards its next collection by itself: a loop of them must not
  # keep them all.
  skip_on_cran()
  skip_if_not(file.exists("/proc/self/status"))
  rss <- function() {
    line <- grep("^VmRSS:", readLines("/proc/self/status"), value = TRUE)
    as.numeric(gsub("[^0-9]", "", line)) * 1024
  }
  a <- tess_rng(seed = 5)
  b <- tess_rng(seed = 5)
  gc()
  before <- rss()
  for (i in 1:60) x <- tess_unif(a, 2^20)  # 8 MiB each, 480 MiB in all
  expect_lt(rss() - before, 256 * 2^20)
  for (i in 1:60) y <- c(tess_unif(b, 2^19), tess_unif(b, 2^19))
  expect_identical(x, y)
  z <- x
  z[1] <- 2  # a copy, from R's allocator
  expect_identical(x[-1], z[-1])
  expect_identical(tess_int(a, 2^21, 1, 6), tess_int(b, 2^21, 1, 6))
  expect_identical(readRDS({f <- tempfile(); saveRDS(x, f); f}), x)
})
