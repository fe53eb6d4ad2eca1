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
  expect_error(tess_rng("x256"), "unknown engine name (spelling error in requested engine)", fixed = TRUE)
  expect_error(tess_rng(c("pcg64", "sfc64")), "engine must be a single character string", fixed = TRUE)
  expect_error(tess_rng(1), "engine must be a single character string", fixed = TRUE)
  expect_error(tess_rng("pcg64", bitexact = NA), "bitexact must be TRUE or FALSE", fixed = TRUE)
  expect_error(tess_rng("nope", bitexact = NA), "bitexact must be TRUE or FALSE", fixed = TRUE)
  expect_s3_class(tess_rng("sfc64", bitexact = TRUE), "tessary_rng")
})

test_that("a released or restored-from-disk generator is refused, never used", {
  rng <- tess_rng("x128+", seed = 1)
  tess_free(rng)
  expect_error(tess_unif(rng, 1), "RNG pointer is NULL", fixed = TRUE)
  expect_error(tess_seed(rng, 1), "RNG pointer is NULL", fixed = TRUE)
  expect_silent(tess_free(rng))  # a second release does nothing
  f <- tempfile(fileext = ".rds")
  saveRDS(tess_rng(seed = 1), f)
  expect_error(tess_norm(readRDS(f), 1), "RNG pointer is NULL", fixed = TRUE)
  expect_error(.Call(tessary:::tessary_unif_R, 1, 1, 0, 1), "RNG pointer is NULL", fixed = TRUE)
  # The generator is looked up before any other argument.
  expect_error(.Call(tessary:::tessary_unif_R, NULL, NA, 0, 1), "RNG pointer is NULL", fixed = TRUE)
})

test_that("seeding: key NULL equals integer(0); bad seeds and keys are refused", {
  a <- tess_rng("x256++", seed = 5)
  b <- tess_rng("x256++", seed = 5, spawn_key = integer(0))
  expect_identical(tess_raw(a, 64), tess_raw(b, 64))
  expect_false(identical(tess_raw(tess_rng("x256++", seed = 5, spawn_key = 1L), 16),
                         tess_raw(tess_rng("x256++", seed = 5), 16)))
  expect_error(tess_seed(a, 1, c(1L, NA)), "spawn_key must not contain NA", fixed = TRUE)
  expect_error(tess_seed(a, 1, c(1, 2)), "spawn_key must be an integer vector", fixed = TRUE)
  expect_error(tess_seed(a, NA), "seed must be a non-NA integer", fixed = TRUE)
  expect_error(suppressWarnings(tess_seed(a, 2^31)), "seed must be a non-NA integer", fixed = TRUE)
  expect_silent(tess_seed(a, -1L, c(-1L, 5L)))  # negative words pass as 32-bit patterns
  expect_silent(tess_randomize(a))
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
