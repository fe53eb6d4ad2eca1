# Results are R's own memory, and nothing the package leaves in R points
# into its shared library once that is unloaded.

test_that("results are counted by R's collector", {
  rng <- tess_rng(seed = 1)
  vcells <- function() gc()[2L, 1L]
  before <- vcells()
  keep <- list(tess_unif(rng, 1e6), tess_norm(rng, 1e6), tess_exp(rng, 1e6), tess_gamma(rng, 1e6, 2),
               as.double(tess_int(rng, 2e6, 1, 6)), as.double(tess_pois(rng, 2e6, 3)))
  # six vectors of 8 MB: 6e6 cells of doubles (the integer ones copied to doubles)
  expect_gt(vcells() - before, 5.5e6)
  rm(keep)
  expect_lt(vcells() - before, 0.5e6)
})

test_that("unloading the shared library leaves nothing in R that points into it", {
  skip_on_cran()
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(tessary)",
    "gens <- lapply(1:300, function(i) tess_rng(seed = i))",
    "keep <- gens[1:40]; rm(gens); invisible(gc())",  # most collected, some alive
    "freed <- tess_rng(seed = 1); tess_free(freed)",
    "x <- tess_norm(keep[[1]], 1e6); y <- tess_unif(tess_rng(seed = 2), 10)",
    "z <- tess_pois(keep[[2]], 1e6, c(3, 10, 40))",
    "unloadNamespace('tessary')",
    "library.dynam.unload('tessary', system.file(package = 'tessary'))",
    "stopifnot(length(x) == 1e6, sum(z) > 0)",
    "rm(keep, freed, x, y, z); invisible(gc()); invisible(gc())",
    "cat('survived\\n')"), script)
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
                                  env = paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep)),
                                  stdout = TRUE, stderr = TRUE))
  expect_null(attr(out, "status"), info = paste(out, collapse = "\n"))
  expect_true("survived" %in% out, info = paste(out, collapse = "\n"))
})
