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
})
