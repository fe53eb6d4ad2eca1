# Threads for large draws: same values and same generator afterwards at
# every count. 2^23 + 7 values are two of the library's least parts (2^22
# words per thread), so two threads and more really split the draw.

test_that("values and the generator afterwards do not depend on the thread count", {
  counts <- if (identical(Sys.getenv("NOT_CRAN"), "true")) c(2, 4) else 2  # CRAN: at most two
  n <- 2^23 + 7
  samplers <- list(unif = function(g) tess_unif(g, n, -1, 2),
                   norm = function(g) tess_norm(g, n, 1, 3),
                   int = function(g) tess_int(g, n, 1, 1e9))
  for (s in names(samplers)) {
    run <- function(threads) {
      g <- tess_rng("x256++simd", seed = 11)
      tess_threads(g, threads)
      tess_raw(g, 5)  # start in the middle of the buffer
      list(x = samplers[[s]](g), image = tess_save(g), next_value = tess_unif(g, 1))
    }
    one <- run(1)
    for (k in counts) expect_identical(run(k), one, label = paste(s, k, "threads"))
  }
})

test_that("tess_threads() reports the count; copies keep it, images do not carry it", {
  g <- tess_rng(seed = 1)
  expect_identical(tess_threads(g), 1L)
  expect_invisible(old <- tess_threads(g, 2))
  expect_identical(old, 1L)
  expect_identical(tess_threads(g, 3), 2L)
  expect_identical(tess_threads(tess_copy(g)), 3L)
  h <- tess_rng(seed = 2)
  tess_restore(h, tess_save(g))
  expect_identical(tess_threads(h), 1L)
  expect_identical(tess_threads(tess_load(tess_save(g))), 1L)
  tess_threads(g, 0)  # as many as the machine reports
  expect_gte(tess_threads(g), 1L)
  expect_lte(tess_threads(g), 1024L)
})

test_that("option tessary.threads sets the count of new generators", {
  old <- options(tessary.threads = 2)
  on.exit(options(old))
  expect_identical(tess_threads(tess_rng(seed = 1)), 2L)
  expect_identical(tess_threads(tess_rng(seed = "entropy")), 2L)
  expect_identical(tess_threads(tess_stream(1, 2)), 2L)
  expect_identical(tess_threads(tess_load(tess_save(tess_rng(seed = 1)))), 2L)
  options(tessary.threads = NULL)
  expect_identical(tess_threads(tess_rng(seed = 1)), 1L)
})

test_that("bad counts are refused in the caller's name", {
  g <- tess_rng(seed = 1)
  for (n in list(-1, 1025, 1.5, NA, NA_integer_, "2", c(1, 2), integer(), NULL, Inf)) {
    err <- expect_error(tess_threads(g, n), "invalid 'n' argument: a whole number from 0 to 1024", fixed = TRUE)
    expect_identical(conditionCall(err)[[1]], quote(tess_threads))
  }
  expect_identical(tess_threads(g), 1L)  # unchanged by the refusals
  expect_error(tess_threads(42, 2), "'rng' must be a tessary generator", fixed = TRUE)
  tess_free(g)
  expect_error(tess_threads(g, 2), "released", fixed = TRUE)

  old <- options(tessary.threads = -1)
  on.exit(options(old))
  for (make in list(function() tess_rng(seed = 1), function() tess_stream(1, 1),
                    function() tess_load(tess_save(tess_rng(seed = 1, bitexact = FALSE)))))
    expect_error(make(), "option 'tessary.threads' must be a whole number from 0 to 1024", fixed = TRUE)
  options(tessary.threads = "4")
  expect_error(tess_rng(seed = 1), "option 'tessary.threads'", fixed = TRUE)
})
