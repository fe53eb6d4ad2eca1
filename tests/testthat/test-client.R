# Another package reaches the registered functions through tessary_api.h.

test_that("a LinkingTo client creates, seeds, draws and frees generators", {
  skip_on_cran()
  src <- system.file("client", package = "tessary")
  skip_if(src == "", "client package sources not installed")
  lib <- tempfile("lib")
  dir.create(lib)
  pkg <- file.path(tempdir(), "tessaryclient")
  unlink(pkg, recursive = TRUE)
  file.copy(src, tempdir(), recursive = TRUE)
  file.rename(file.path(tempdir(), "client"), pkg)
  libs <- paste(c(lib, .libPaths()), collapse = .Platform$path.sep)
  out <- system2(file.path(R.home("bin"), "R"), c("CMD", "INSTALL", "--no-test-load", "-l", shQuote(lib), shQuote(pkg)),
                 env = paste0("R_LIBS=", libs), stdout = TRUE, stderr = TRUE)
  status <- attr(out, "status")
  expect_true(is.null(status) || status == 0, info = paste(out, collapse = "\n"))
  library(tessaryclient, lib.loc = lib)
  on.exit(detach("package:tessaryclient", unload = TRUE), add = TRUE)

  d <- tessaryclient::client_draws(42, 5)
  rng <- tess_rng("pcg64", seed = 42)
  expect_identical(d[[1]], tess_unif(rng, 5))
  expect_identical(d[[2]], tess_mvnorm(rng, 5, matrix(c(1, 0.5, 0.5, 2), 2)))

  shared <- tess_rng("sfc64", seed = 3)
  twin <- tess_copy(shared)
  expect_identical(tessaryclient::client_u01_from(shared, 4), tess_unif(twin, 4))

  # Normal, exponential, bounded integers, Poisson and binomial: the first
  # three as the R functions draw them, the counts within their laws.
  rng <- tess_rng("x256++simd", seed = 5)
  twin <- tess_copy(rng)
  n <- 20000
  d <- tessaryclient::client_samplers_from(rng, n, mu = 1, sigma = 2, scale = 0.5, m = -3, k = 3,
                                            bound = 10, lambda = 4.5, size = 10, p = 0.3)
  expect_identical(d[[1]], tess_norm(twin, n, 1, 2))
  expect_identical(d[[2]], tess_exp(twin, n, rate = 2))
  expect_identical(d[[3]], as.double(tess_int(twin, n, -3, 3)))
  expect_setequal(d[[4]], 0:9)
  expect_true(all(d[[5]] >= 0 & d[[5]] == trunc(d[[5]])))
  expect_equal(mean(d[[5]]), 4.5, tolerance = 0.05)
  expect_true(all(d[[6]] %in% 0:10))
  expect_equal(mean(d[[6]]), 3, tolerance = 0.05)
  # A refused parameter: the library's message, the generator unchanged.
  before <- tess_copy(shared)
  expect_error(tessaryclient::client_samplers_from(shared, 3, mu = 0, sigma = -1, scale = 1, m = 0, k = 1,
                                                   bound = 2, lambda = 1, size = 1, p = 0.5), "sigma|normal")
  expect_identical(tess_unif(shared, 3), tess_unif(before, 3))

  # Eight threads at once, each with its own generator (thread 1 with one
  # made by tess_rng() and looked up on R's main thread): the numbers of
  # the same generators drawn one after another.
  shared <- tess_rng("x256++simd", seed = 9)
  twin <- tess_copy(shared)
  x <- tessaryclient::client_threads(100, 5000, 8, shared)
  expect_identical(x[, 1], tess_unif(twin, 5000))
  for (t in 2:8) expect_identical(x[, t], tess_unif(tess_rng("pcg64", seed = 99 + t), 5000), info = t)
  expect_error(tessaryclient::client_samplers_from(tess_copy(shared), 3, mu = 0, sigma = 1, scale = 1, m = 0,
                                                   k = 1, bound = 2, lambda = -1, size = 1, p = 0.5),
               "lambda|poisson|Poisson")
})
