test_that("integer results are 1-based R integers", {
  rng <- tess_rng(seed = 1)
  expect_identical(tess_unif(rng, 0), numeric(0))
  p <- tess_perm(rng, 3)
  expect_type(p, "integer")
  expect_setequal(p, 1:3)
  s <- tess_sample(rng, 10, 10)
  expect_setequal(s, 1:10)
  expect_true(all(tess_sample(rng, 1e6, 100) %in% 1:1e6))
  i <- tess_int(rng, 100, -2L, 2L)
  expect_type(i, "integer")
  expect_true(all(i %in% -2:2))
  wide <- tess_int(rng, 1e4, -2147483647, 2147483647)  # the whole range of R integers
  expect_true(min(wide) < -1e9 && max(wide) > 1e9 && !anyNA(wide))
  expect_type(tess_raw(rng, 5), "raw")
})

test_that("samplers pass parameters in R's usual names to the library", {
  rng <- tess_rng(seed = 1)
  for (f in list(function(r) tess_unif(r, 1e4, 2, 3), function(r) tess_norm(r, 1e4, 5, 2),
                 function(r) tess_exp(r, 1e4, rate = 4), function(r) tess_gamma(r, 1e4, 2, rate = 2),
                 function(r) tess_beta(r, 1e4, 2, 6), function(r) tess_chisq(r, 1e4, 3))) {
    expect_length(f(rng), 1e4)
  }
  expect_equal(mean(tess_norm(rng, 1e5, 5, 2)), 5, tolerance = 0.01)
  expect_equal(mean(tess_exp(rng, 1e5, rate = 4)), 0.25, tolerance = 0.02)
  expect_equal(mean(tess_exp(rng, 1e5, scale = 4)), 4, tolerance = 0.02)
  expect_equal(mean(tess_gamma(rng, 1e5, 2, rate = 4)), 0.5, tolerance = 0.02)
  expect_equal(mean(tess_gamma(rng, 1e5, 2, scale = 4)), 8, tolerance = 0.02)
  expect_equal(mean(tess_unif(rng, 1e5, 2, 3)), 2.5, tolerance = 0.01)
  # Both rate and scale: allowed only when they agree, as in rgamma.
  expect_warning(tess_gamma(rng, 1, 2, rate = 4, scale = 0.25), "specify 'rate' or 'scale' but not both")
  # The unit interval takes the plain uniform path: same numbers as u01.
  a <- tess_rng("pcg64", seed = 9); b <- tess_copy(a)
  expect_identical(tess_unif(a, 10), tess_unif(b, 10, 0, 1))
})

test_that("multivariate normal: shapes, and Sigma refused as MASS::mvrnorm refuses it", {
  rng <- tess_rng(seed = 1)
  S <- matrix(c(2, 1, 1, 2), 2)
  x <- tess_mvnorm(rng, 5, S, mean = c(1, 2))
  expect_equal(dim(x), c(5L, 2L))
  expect_equal(dim(tess_mvnorm(rng, 0, S)), c(0L, 2L))
  expect_equal(dim(tess_mvnorm(rng, 3, matrix(1L))), c(3L, 1L))
  expect_equal(dim(tess_mvnorm(rng, 1:4, S)), c(4L, 2L))  # n of length 4
  # columns named as MASS::mvrnorm names them: by the mean, else by sigma
  Sn <- matrix(c(2, 1, 1, 2), 2, dimnames = list(c("u", "v"), c("u", "v")))
  expect_identical(colnames(tess_mvnorm(rng, 2, Sn)), c("u", "v"))
  expect_identical(colnames(tess_mvnorm(rng, 2, Sn, mean = c(a = 1, b = 2))), c("a", "b"))
  expect_null(colnames(tess_mvnorm(rng, 2, S)))
  big <- tess_mvnorm(rng, 2e4, S)
  expect_equal(cov(big), S, tolerance = 0.05)
  # Once accepted with another covariance, or zeros: not symmetric, indefinite.
  ref <- tess_copy(rng)
  expect_error(tess_mvnorm(rng, 10, matrix(c(1, 2, 2, 1), 2)), "'sigma' is not positive semidefinite", fixed = TRUE)
  expect_error(tess_mvnorm(rng, 10, diag(c(1, -1))), "'sigma' is not positive semidefinite", fixed = TRUE)
  expect_error(tess_mvnorm(rng, 10, matrix(c(1, 0, 0.5, 1), 2)), "'sigma' is not symmetric", fixed = TRUE)
  expect_error(tess_mvnorm(rng, 10, matrix(c(1, NA, NA, 1), 2)), "'sigma' must contain finite values", fixed = TRUE)
  expect_identical(tess_unif(rng, 2), tess_unif(ref, 2))  # refusals draw nothing
  # Symmetric as isSymmetric() judges: the relative difference of the elements
  # that differ from their transposes, however large the rest of the matrix.
  tilt <- function(s, e) { s[1, 2] <- s[1, 2] * (1 + e); s }
  for (m in list(tilt(matrix(c(1e6, 1, 1, 1e6), 2), 1e-6), tilt(matrix(c(1e6, 1, 1, 1e6), 2), 1e-10),
                 tilt(diag(3) + 0.5, 1e-7), tilt(diag(3) + 0.5, 1e-9), tilt(matrix(c(2, 1e-12, 1e-12, 2), 2), 1))) {
    sym <- isSymmetric(m, tol = sqrt(.Machine$double.eps))
    got <- tryCatch({ tess_mvnorm(rng, 1, m); TRUE }, error = function(e) conditionMessage(e))
    expect_identical(got, if (sym) TRUE else "'sigma' is not symmetric", info = deparse(m))
  }
  # Semidefinite within tolerance: singular and rounding-negative eigenvalues pass.
  expect_silent(tess_mvnorm(rng, 2, matrix(1, 2, 2)))
  expect_silent(tess_mvnorm(rng, 2, matrix(c(1, 1 + 1e-9, 1 + 1e-9, 1), 2)))
  expect_silent(tess_mvnorm(rng, 2, matrix(0, 3, 3)))
  A <- matrix(tess_norm(rng, 12), 4)
  expect_silent(tess_mvnorm(rng, 2, A %*% t(A)))  # rank 3, symmetric up to rounding
})

test_that("tess_sample gives R's law: every ordered tuple equally likely", {
  # The library's own order never put 5 or 6 first in a sample of 2 from 6.
  rng <- tess_rng(seed = 6)
  first <- vapply(1:6000, function(i) tess_sample(rng, 6, 2)[1], 0L)
  expect_equal(as.vector(table(factor(first, levels = 1:6))) / 6000, rep(1 / 6, 6), tolerance = 0.15)
  pairs <- vapply(1:6000, function(i) paste(tess_sample(rng, 4, 2), collapse = ""), "")
  expect_length(unique(pairs), 12)
  expect_equal(max(table(pairs)) / min(table(pairs)), 1, tolerance = 0.3)
  # The command-line tool's values (0-based) for the same generator: the
  # set from tessary_sample, ordered by tessary_perm drawn right after.
  cli <- list(
    list(quote(tess_rng("pcg64", seed = 7)), 1000, 12,  # draw sample 1000 12 --seed 7 --engine pcg64
         c(577, 838, 505, 942, 425, 967, 198, 757, 868, 919, 897, 454)),
    list(quote(tess_rng(seed = 4294967295, spawn_key = c(3, 4294967295))), 10, 10,  # --spawn-key 3,4294967295
         c(3, 5, 8, 4, 1, 9, 2, 0, 7, 6)))
  for (case in cli)
    expect_identical(tess_sample(eval(case[[1]]), case[[2]], case[[3]]), as.integer(case[[4]] + 1))
})

test_that("populations above R's integers are sampled as doubles, up to 2^52", {
  rng <- tess_rng(seed = 3)
  twin <- tess_copy(rng)
  x <- tess_sample_int(rng, 2^31, 3)
  y <- tess_sample(rng, 1e10, 5, replace = TRUE)
  z <- tess_sample_int(rng, 2^52, 4)
  for (v in list(x, y, z)) {
    expect_type(v, "double")
    expect_true(all(v >= 1 & v == trunc(v)))
  }
  expect_true(all(x <= 2^31) && all(y <= 1e10) && all(z <= 2^52))
  expect_length(unique(z), 4)
  expect_identical(list(tess_sample_int(twin, 2^31, 3), tess_sample(twin, 1e10, 5, TRUE)), list(x, y))
  # All of a small part is still a sample: 2^31 + 5 values, 10 taken.
  expect_length(unique(tess_sample_int(rng, 2^31 + 5, 10)), 10)
  expect_error(tess_sample_int(rng, 2^52 + 2, 1), "the population has at most 2^52 values", fixed = TRUE)
  expect_error(tess_sample_int(rng, 2^31, 3, prob = c(1, 2)), "incorrect number of probabilities", fixed = TRUE)
})
