# Seeds from R's own generator, OS entropy on request, and the sfc64simd
# caution.

test_that("tess_rng() without a seed follows set.seed()", {
  set.seed(1)
  a <- tess_rng("pcg64")
  x <- runif(1)
  set.seed(1)
  b <- tess_rng("pcg64")
  expect_identical(tess_raw(a, 32), tess_raw(b, 32))
  expect_identical(runif(1), x)  # R's generator moved on the same way
  # The seed is two 16-bit draws of sample.int, high half first.
  set.seed(1)
  h <- sample.int(65536L, 2L, replace = TRUE) - 1L
  set.seed(1)
  expect_identical(tess_raw(tess_rng("pcg64"), 32), tess_raw(tess_rng("pcg64", seed = h[1] * 65536 + h[2]), 32))
  # Two generators in a row differ.
  expect_false(identical(tess_raw(tess_rng(), 16), tess_raw(tess_rng(), 16)))
})

test_that("entropy only when asked for", {
  set.seed(2)
  a <- tess_rng(seed = "entropy")
  set.seed(2)
  b <- tess_rng(seed = "entropy")
  expect_false(identical(tess_raw(a, 32), tess_raw(b, 32)))
  set.seed(3)
  seed_state <- .Random.seed
  tess_rng(seed = "entropy")
  expect_identical(.Random.seed, seed_state)  # R's generator untouched
})

test_that("sfc64simd warns whenever R seeds it, and nothing else does", {
  msg <- "sfc64simd: its eight lanes start with the same a, b and c"
  expect_warning(rng <- tess_rng("sfc64simd", seed = 1), msg, fixed = TRUE)
  expect_warning(tess_rng("SFC64SIMD"), msg, fixed = TRUE)
  expect_warning(tess_seed(rng, 2), msg, fixed = TRUE)
  expect_warning(tess_randomize(rng), msg, fixed = TRUE)
  w <- tryCatch(tess_stream(1, 2, engine = "sfc64simd"), warning = identity)
  expect_match(conditionMessage(w), "tess_raw(rng, 8192)", fixed = TRUE)
  expect_identical(conditionCall(w)[[1]], quote(tess_stream))
  for (eng in setdiff(tess_engines()$engine, "sfc64simd")) expect_silent(tess_rng(eng, seed = 1))
  # Restoring an image is no seeding.
  image <- suppressWarnings(tess_save(tess_rng("sfc64simd", seed = 1)))
  expect_silent(tess_load(image))
  # The default engine comes first in the listing.
  expect_identical(tess_engines()$engine[1], "x256++simd")
  expect_identical(attr(tess_rng(seed = 1), "engine"), "x256++simd")
})
