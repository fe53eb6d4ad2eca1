# One seed, one stream per worker: the same draws whatever runs them.

serial <- lapply(1:4, function(i) tess_norm(tess_stream(42, i), 5))

test_that("streams are reproducible and distinct", {
  expect_identical(tess_norm(tess_stream(42, 3), 5), serial[[3]])
  expect_false(any(duplicated(lapply(serial, `[`, 1))))
  expect_false(identical(tess_norm(tess_stream(43, 3), 5), serial[[3]]))
  expect_identical(tess_unif(tess_stream(1, 2^32 - 1), 2), tess_unif(tess_rng(seed = 1, spawn_key = -1L), 2))
  expect_error(tess_stream(1, -1), "invalid 'stream' argument", fixed = TRUE)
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
  # A generator sent to a worker arrives not usable, and says how to move one.
  sent <- parallel::clusterCall(cl, function(g) {
    list(printed = utils::capture.output(print(g)), error = tryCatch(tess_unif(g, 1), error = conditionMessage))
  }, tess_rng("pcg64", seed = 1))[[1]]
  expect_match(sent$printed[1], "<tessary_rng> pcg64", fixed = TRUE)
  expect_match(paste(sent$printed, collapse = " "), "not usable")
  expect_match(sent$error, "carry the state with tess_save() and tess_load()", fixed = TRUE)
  # What does move: the image, modes included.
  rng <- tess_rng("pcg64", seed = 1, bitexact = TRUE)
  there <- parallel::clusterCall(cl, function(image) tess_gamma(tess_load(image), 3, 0.5), tess_save(rng))[[1]]
  expect_identical(there, tess_gamma(rng, 3, 0.5))
})
