# tessary as R's own generator (RNGkind("user-supplied")).

draws <- function() list(u = runif(3), z = rnorm(3), s = sample(100, 3), e = rexp(2), p = sample(5))

test_that("set.seed reproduces R's draws, and restoring gives R's generator back where it stood", {
  set.seed(11)
  expected <- runif(4)  # the draws taken for the engine's seed are given back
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

# R's requests are served from a block of 144 uniforms (one buffer of words)
# and a block of 128 normals (tess_norm(rng, 128) from a fresh buffer, the
# rest of that buffer dropped), each refilled when it runs dry.
test_that("R's uniforms and normals are the library's blocks, refilled in the order asked", {
  on.exit(tess_restore_r_rng())
  for (engine in c("x256++simd", "pcg64", "philox")) {
    tess_use_as_r_rng(engine, seed = 42, spawn_key = 3)
    u <- runif(1000)
    expect_identical(u, tess_unif(tess_rng(engine, seed = 42, spawn_key = 3), 1000), info = engine)
    expect_true(all(u > 0 & u < 1))
    tess_use_as_r_rng(engine, seed = 2^32 - 1)
    lib <- tess_rng(engine, seed = -1, bitexact = TRUE)
    expect_identical(rnorm(128), tess_norm(lib, 128), info = engine)
    # A uniform first: its block takes the first 144 words, the normals the next buffer.
    tess_use_as_r_rng(engine, seed = 7)
    lib <- tess_rng(engine, seed = 7, bitexact = TRUE)
    u1 <- runif(1)
    z <- rnorm(3)
    u2 <- runif(2)
    expect_identical(c(u1, u2), tess_unif(lib, 144)[1:3], info = engine)
    expect_identical(z, tess_norm(lib, 128)[1:3], info = engine)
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
  # The same 0 served from a block that .Random.seed brought back.
  tess_use_as_r_rng(rng = rng)
  invisible(runif(1))
  saved <- .Random.seed
  saved[3L] <- 0L  # back to the block's first value
  assign(".Random.seed", saved, envir = globalenv())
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

test_that(".Random.seed saved and assigned back restores R's stream exactly", {
  on.exit(tess_restore_r_rng())
  for (engine in c("x256++simd", "chacha20")) {
    tess_use_as_r_rng(engine, seed = 3)
    runif(100); rnorm(50)  # mid-block
    saved <- .Random.seed
    x <- c(draws(), runif(300), rnorm(300), draws())
    assign(".Random.seed", saved, envir = globalenv())
    expect_identical(c(draws(), runif(300), rnorm(300), draws()), x, info = engine)
    # What withr::with_preserve_seed() and parallel::clusterSetRNGStream() do:
    # another kind in between, then the saved seed back.
    assign(".Random.seed", saved, envir = globalenv())
    local({
      RNGkind("L'Ecuyer-CMRG")
      set.seed(1)
      runif(2)
    })
    assign(".Random.seed", saved, envir = globalenv())
    expect_identical(c(draws(), runif(300), rnorm(300), draws()), x, info = engine)
  }
  # A seed of another engine brings its engine back.
  tess_use_as_r_rng("pcg64", seed = 1)
  saved <- .Random.seed
  x <- runif(5)
  tess_use_as_r_rng("sfc64", seed = 1)
  assign(".Random.seed", saved, envir = globalenv())
  expect_identical(runif(5), x)
  expect_identical(attr(tess_r_rng(), "engine"), "pcg64")
})

test_that("a .Random.seed that holds no usable state starts afresh and never gives values outside (0, 1)", {
  on.exit(tess_restore_r_rng())
  tess_use_as_r_rng(seed = 1)
  runif(1)
  good <- .Random.seed
  n <- length(good)
  bad <- list(header = replace(good, 2, 0L), position = replace(good, 3:4, c(-5L, 1e6L)),
              values = replace(good, 70:n, -1L), state = replace(good, 5:68, 0L))
  for (case in names(bad)) {
    assign(".Random.seed", bad[[case]], envir = globalenv())
    u <- c(runif(500), rnorm(300), sample(10))
    z <- rnorm(500)
    expect_true(all(u[1:500] > 0 & u[1:500] < 1), info = case)
    expect_true(all(is.finite(z)), info = case)
  }
})

test_that("with R's uniform kind changed away, the user-supplied normals are R's inversion, seeded by set.seed", {
  on.exit({ tess_restore_r_rng(); RNGkind("default", "default") })
  RNGkind("default", "default")
  set.seed(1)
  inversion <- rnorm(5)
  for (away in list(function() RNGkind("default"), function() set.seed(9, kind = "Mersenne-Twister"))) {
    tess_use_as_r_rng(seed = 2)
    rnorm(3)
    away()
    expect_identical(RNGkind()[1:2], c("Mersenne-Twister", "user-supplied"))
    set.seed(1)
    a <- rnorm(5)
    set.seed(1)
    expect_identical(rnorm(5), a)
    expect_identical(a, inversion)
    tess_restore_r_rng()
  }
})

test_that("sfc64simd as R's generator drops its first 1024 words when seeded, without a warning", {
  on.exit(tess_restore_r_rng())
  expect_silent(tess_use_as_r_rng("sfc64simd", seed = 5))
  lib <- suppressWarnings(tess_rng("sfc64simd", seed = 5))
  tess_raw(lib, 8192)
  expect_identical(runif(300), tess_unif(lib, 300))
  for (s in 1:20) {
    expect_silent(set.seed(s))
    steps <- diff(runif(8)) %% 1
    expect_false(all(abs(steps - 0.125) < 1e-9), info = s)
  }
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

# A script run by another R process on the library the tests run from;
# gives its output lines, with the exit status as attribute "status".
run_script <- function(lines) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(sprintf(".libPaths(%s)", paste(deparse(.libPaths()), collapse = "")), lines), script)
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), shQuote(script),
                                  stdout = TRUE, stderr = TRUE))
  if (is.null(attr(out, "status"))) attr(out, "status") <- 0L
  out
}

test_that("unloading the namespace gives R its generator back and keeps live generators safe", {
  skip_on_cran()
  out <- run_script(c(
    "library(tessary)",
    "r <- tess_rng(seed = 1)",
    "tess_use_as_r_rng()",
    "unloadNamespace('tessary')",
    "cat(RNGkind()[1], '\\n')",
    "rm(r); invisible(gc()); x <- runif(1)",
    "cat('done\\n')"))
  expect_identical(as.vector(trimws(out)), c("Mersenne-Twister", "done"))
})

test_that("unloading the library resets both of R's kinds whenever either is tessary", {
  skip_on_cran()
  unload <- c(ns = "unloadNamespace('tessary'); library.dynam.unload('tessary', lib)",
              dll = "library.dynam.unload('tessary', lib)")
  away <- c("", "RNGkind('default')", "set.seed(1, kind = 'Mersenne-Twister')", "RNGkind(normal.kind = 'default')")
  for (u in names(unload)) for (a in away) {
    out <- run_script(c(
      "library(tessary)",
      "lib <- system.file(package = 'tessary')",
      "tess_use_as_r_rng()",
      a,
      "invisible(gc())  # the generator tess_use_as_r_rng() made is gone with its finalizer",
      unload[[u]],
      "x <- c(rnorm(3), runif(3), rexp(3), sample(10))",
      "cat(RNGkind()[1:2], '\\n')"))
    expect_identical(attr(out, "status"), 0L, info = paste(u, a))
    expect_false(any(grepl("user-supplied", out)), info = paste(u, a))
  }
})

# The header word of .Random.seed (after R's kind) is 0x5465 in the high
# half, the modes in bits 8 and 9 and the engine's code in the low byte:
# the code images store, fixed for ever since saved sessions hold it.
test_that("the header of R's seed words holds the engine's image code and the modes", {
  on.exit(tess_restore_r_rng())
  codes <- c("x128+" = 1, "xoro++" = 2, "x256**" = 3, "x256++" = 4, "x256**simd" = 5, "ranlux++" = 6,
             "squares" = 7, "sfc64" = 8, "pcg64" = 9, "philox" = 10, "chacha20" = 11, "cwg128" = 12,
             "sfc64simd" = 13, "x256++simd" = 14)
  expect_setequal(names(codes), tess_engines()$engine)
  for (engine in names(codes)) {
    rng <- suppressWarnings(tess_rng(engine, seed = 1, bitexact = engine != "sfc64"))  # sfc64simd warns
    tess_full_mantissa(rng, engine == "pcg64")
    image <- tess_save(rng)
    tess_use_as_r_rng(rng = rng)
    header <- .Random.seed[2]
    expect_identical(bitwShiftR(header, 16), 0x5465L, info = engine)
    expect_identical(bitwAnd(header, 0xff), as.integer(codes[[engine]]), info = engine)
    expect_identical(bitwAnd(header, 0xff), readBin(image[5:8], "integer", size = 4, endian = "little"), info = engine)
    expect_identical(bitwAnd(header, 0x300), (engine == "pcg64") * 0x100L + (engine != "sfc64") * 0x200L, info = engine)
    # A seed word vector of the engine brings the engine back.
    tess_use_as_r_rng("philox", seed = 2)
    assign(".Random.seed", replace(.Random.seed, 2, header), envir = globalenv())
    runif(1)
    expect_identical(attr(tess_r_rng(), "engine"), engine)
  }
})
