# One seed, one stream per worker: the same draws whatever runs them.

serial <- lapply(1:4, function(i) tess_norm(tess_stream(42, i), 5))

test_that("streams are reproducible and distinct", {
  expect_identical(tess_norm(tess_stream(42, 3), 5), serial[[3]])
  expect_false(any(duplicated(lapply(serial, `[`, 1))))
  expect_false(identical(tess_norm(tess_stream(43, 3), 5), serial[[3]]))
  expect_identical(tess_unif(tess_stream(1, 2^32 - 1), 2), tess_unif(tess_rng(seed = 1, spawn_key = -1L), 2))
  expect_error(tess_stream(1, -1), "stream must be whole numbers")
})

test_that("mclapply workers get the serial streams", {
  skip_on_os("windows")
  got <- parallel::mclapply(1:4, function(i) tess_norm(tess_stream(42, i), 5), mc.cores = 2)
  expect_identical(got, serial)
})

test_that("PSOCK cluster workers get the serial streams", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  parallel::clusterCall(cl, function(p) .libPaths(p), .libPaths())
  parallel::clusterEvalQ(cl, library(tessary))
  got <- parallel::parLapply(cl, 1:4, function(i) tess_norm(tess_stream(42, i), 5))
  expect_identical(got, serial)
})
