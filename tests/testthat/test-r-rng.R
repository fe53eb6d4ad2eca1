# tessary as R's own generator (RNGkind("user-supplied")).

draws <- function() list(u = runif(3), z = rnorm(3), s = sample(100, 3), e = rexp(2), p = sample(5))

test_that("set.seed reproduces R's draws, and restoring gives R's generator back where it stood", {
  set.seed(11)
  sample.int(65536, 2, replace = TRUE)  # what tess_use_as_r_rng draws for its seed
  expected <- runif(4)
  set.seed(11)
  old <- tess_use_as_r_rng("pcg64")
  on.exit(tess_restore_r_rng())
  expect_identical(old, c("Mersenne-Twister", "Inversion", "Rejection"))
  expect_identical(RNGkind()[1:2], c("user-supplied", "user-supplied"))
  set.seed(5)
  a <- draws()
  set.seed(5)
  expect_identical(draws(), a)
  set.seed(6)
  expect_false(identical(draws()$u, a$u))
  # Switching engines keeps the first remembered kind; set.seed() keeps the engine.
  tess_use_as_r_rng("sfc64")
  set.seed(5)
  expect_false(identical(draws()$u, a$u))
  expect_identical(tess_r_rng() |> attr("engine"), "sfc64")
  expect_identical(tess_restore_r_rng()[1], "user-supplied")
  expect_identical(RNGkind(), c("Mersenne-Twister", "Inversion", "Rejection"))
  expect_identical(runif(4), expected)
  expect_identical(tess_restore_r_rng(), RNGkind())  # nothing left to restore
})

test_that("without a seed the engine's seed comes from R's generator", {
  on.exit(tess_restore_r_rng())
  set.seed(3)
  tess_use_as_r_rng()
  a <- runif(3)
  tess_restore_r_rng()
  set.seed(3)
  tess_use_as_r_rng()
  expect_identical(runif(3), a)
})

# R draws its normals one at a time, each a call of the library's sampler
# (the library's vector path resolves its rare slow cases after the block,
# so one call for n values gives another sequence).
test_that("R's uniforms and normals are the library's for the same seed and spawn key", {
  on.exit(tess_restore_r_rng())
  for (engine in c("x256++simd", "pcg64", "philox")) {
    tess_use_as_r_rng(engine, seed = 42, spawn_key = 3)
    u <- runif(1000)
    expect_identical(u, tess_unif(tess_rng(engine, seed = 42, spawn_key = 3), 1000), info = engine)
    expect_true(all(u > 0 & u < 1))
    tess_use_as_r_rng(engine, seed = 2^32 - 1)
    lib <- tess_rng(engine, seed = -1, bitexact = TRUE)
    expect_identical(rnorm(1000), vapply(1:1000, function(i) tess_norm(lib, 1), 0), info = engine)
  }
})

test_that("R never sees a uniform of 0: the library's 0 becomes 2^-54", {
  on.exit(tess_restore_r_rng())
  rng <- tess_rng("x256++", seed = 1)
  tess_set_state(rng, c(0, 0, 1, 0, 1, 0, 0, 0))  # first output word 0
  lib <- tess_unif(tess_copy(rng), 2)
  expect_identical(lib[1], 0)
  tess_use_as_r_rng(rng = rng)
  expect_identical(runif(2), c(2^-54, lib[2]))
})

test_that("tess_r_rng saves R's generator and rng = continues from a copy", {
  on.exit(tess_restore_r_rng())
  tess_use_as_r_rng("chacha20", seed = 9)
  runif(7)
  image <- tess_save(tess_r_rng())
  x <- draws()
  tess_use_as_r_rng(rng = tess_load(image))
  expect_identical(draws(), x)
  # The generator handed over is copied: drawing from it leaves R's alone.
  own <- tess_rng("pcg64", seed = 1)
  tess_use_as_r_rng(rng = own)
  tess_unif(own, 5)
  expect_identical(runif(2), tess_unif(tess_rng("pcg64", seed = 1), 2))
})

test_that("bad arguments leave R's generator as it was", {
  kinds <- RNGkind()
  expect_error(tess_use_as_r_rng("nope"), "unknown engine 'nope'", fixed = TRUE)
  expect_error(tess_use_as_r_rng(seed = 1.5), "invalid 'seed' argument")
  expect_error(tess_use_as_r_rng(rng = 1), "'rng' must be a usable tessary generator")
  freed <- tess_rng(seed = 1)
  tess_free(freed)
  expect_error(tess_use_as_r_rng(rng = freed), "'rng' must be a usable tessary generator")
  expect_error(tess_use_as_r_rng(rng = tess_rng(seed = 1), seed = 2), "not both")
  expect_identical(RNGkind(), kinds)
})

test_that("RNGkind('user-supplied') alone uses the default engine", {
  on.exit(RNGkind("default", "default"))
  RNGkind("user-supplied", "user-supplied")
  set.seed(1)
  a <- draws()
  set.seed(1)
  expect_identical(draws(), a)
})

# The task seeds R's generator with its own stream: same values serially,
# in forked workers and in a socket cluster.
task <- function(i) {
  tessary::tess_use_as_r_rng(seed = 2026, spawn_key = i)
  on.exit(tessary::tess_restore_r_rng())
  c(runif(2), rnorm(2), sample(1000, 2))
}

test_that("per-task streams are the same in mclapply workers as serially", {
  skip_on_os("windows")
  serial <- lapply(1:4, task)
  expect_false(any(duplicated(lapply(serial, `[`, 1))))
  expect_identical(parallel::mclapply(1:4, task, mc.cores = 2), serial)
  # set.seed inside forked workers reproduces too.
  on.exit(tess_restore_r_rng())
  tess_use_as_r_rng("pcg64")
  by_seed <- function(i) { set.seed(i); runif(3) }
  expect_identical(parallel::mclapply(1:4, by_seed, mc.cores = 2, mc.set.seed = FALSE), lapply(1:4, by_seed))
})

test_that("per-task streams are the same in PSOCK workers as serially", {
  skip_on_cran()
  cl <- parallel::makePSOCKcluster(2)
  on.exit(parallel::stopCluster(cl))
  parallel::clusterCall(cl, function(p) .libPaths(p), .libPaths())
  parallel::clusterEvalQ(cl, library(tessary))
  expect_identical(parallel::parLapply(cl, 1:4, task), lapply(1:4, task))
})

test_that("unloading the namespace gives R its generator back and keeps live generators safe", {
  skip_on_cran()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")),
    "library(tessary)",
    "r <- tess_rng(seed = 1)",
    "tess_use_as_r_rng()",
    "unloadNamespace('tessary')",
    "cat(RNGkind()[1], '\\n')",
    "rm(r); invisible(gc()); x <- runif(1)",
    "cat('done\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = TRUE, stderr = TRUE)
  expect_identical(trimws(out), c("Mersenne-Twister", "done"))
})
