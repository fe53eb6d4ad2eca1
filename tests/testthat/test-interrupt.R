# Long draws stop at a user interrupt between chunks or runs. Chunks are only
# taken where they give the values of one call: a draw split anywhere gives
# the same values as the whole.

test_that("split draws of the chunked samplers equal one draw", {
  n <- 2^20 + 1001  # more than one chunk
  draws <- list(
    unif = function(g, k) tess_unif(g, k),
    unif_ab = function(g, k) tess_unif(g, k, -3, 5),
    unif_vec = function(g, k) tess_unif(g, k, 0, c(1, 2, 3)),
    gumbel = function(g, k) tess_gumbel(g, k, 1, 2),
    gumbel_vec = function(g, k) tess_gumbel(g, k, c(0, 1, 2), 2),
    int16 = function(g, k) tess_int(g, k, 1, 6),
    int32 = function(g, k) tess_int(g, k, 0, 1e6),
    raw = function(g, k) tess_raw(g, k)
  )
  for (name in names(draws)) {
    f <- draws[[name]]
    a <- tess_rng("pcg64", seed = 12)
    b <- tess_copy(a)
    whole <- f(a, n)
    k <- 1001  # an odd split leaves the integer cursor inside a word
    if (grepl("_vec", name)) k <- 999  # a multiple of the parameters' length keeps them in step
    expect_identical(c(f(b, k), f(b, n - k)), whole, info = name)
    expect_identical(tess_raw(a, 16), tess_raw(b, 16), info = name)
  }
})

test_that("a long draw stops at an interrupt and leaves the generator as it was", {
  skip_on_cran()
  skip_on_os("windows")
  started <- tempfile()
  rng <- tess_rng(seed = 1)
  before <- tess_save(rng)
  job <- parallel::mcparallel({
    writeLines("", started)
    res <- tryCatch({
      # One library call per value: about a second, after an allocation short
      # enough that the interrupt arrives while values are drawn.
      tess_gamma(rng, 2e7, shape = c(0.5, 0.6))
      "finished"
    }, interrupt = function(e) "interrupted")
    list(res, identical(tess_save(rng), before))
  })
  for (i in 1:200) if (file.exists(started)) break else Sys.sleep(0.05)
  Sys.sleep(0.3)
  tools::pskill(job$pid, tools::SIGINT)
  got <- parallel::mccollect(job)[[1]]
  expect_identical(got, list("interrupted", TRUE))
})
