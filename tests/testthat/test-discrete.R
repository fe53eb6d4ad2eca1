# The discrete samplers, the Cauchy, logistic and Laplace laws, the
# multinomial and Dirichlet matrices and tess_sample. Their values equal the
# library's (test-golden.R replays the known answers); how vectors recycle
# is in test-recycle.R. Here: types, R's degenerate values and messages,
# the laws themselves, and sample()'s semantics.

# Chi-square goodness of fit of counts x to probabilities p over 0..length(p)-1,
# the last cell taking the tail; cells with expected counts below 5 merged up.
gof <- function(x, p) {
  k <- length(p)
  obs <- tabulate(pmin(x, k - 1) + 1, k)
  p[k] <- 1 - sum(p[-k])
  exp <- p * length(x)
  while (length(exp) > 1 && exp[1] < 5) {
    exp[2] <- exp[2] + exp[1]; obs[2] <- obs[2] + obs[1]; exp <- exp[-1]; obs <- obs[-1]
  }
  while (length(exp) > 1 && exp[length(exp)] < 5) {
    m <- length(exp)
    exp[m - 1] <- exp[m - 1] + exp[m]; obs[m - 1] <- obs[m - 1] + obs[m]
    exp <- exp[-m]; obs <- obs[-m]
  }
  stats::pchisq(sum((obs - exp)^2 / exp), length(exp) - 1, lower.tail = FALSE)
}

test_that("counts follow their laws", {
  rng <- tess_rng("pcg64", seed = 77)
  n <- 50000
  cases <- list(
    list(tess_pois(rng, n, 4), dpois(0:19, 4)),
    list(tess_pois(rng, n, 250), dpois(0:399, 250)),
    list(tess_pois(rng, n, rep(c(3, 30), n / 2))[c(TRUE, FALSE)], dpois(0:19, 3)),
    list(tess_binom(rng, n, 20, 0.3), dbinom(0:20, 20, 0.3)),
    list(tess_binom(rng, n, 1000, 0.9), dbinom(0:1000, 1000, 0.9)),
    list(tess_geom(rng, n, 0.1), dgeom(0:99, 0.1)),
    list(tess_nbinom(rng, n, 0.5, 0.2), dnbinom(0:99, 0.5, 0.2)),
    list(tess_nbinom(rng, n, 3, mu = 7), dnbinom(0:99, 3, mu = 7)),
    list(tess_hyper(rng, n, 70, 30, 80), dhyper(0:80, 70, 30, 80))
  )
  for (i in seq_along(cases)) expect_gt(gof(cases[[i]][[1]], cases[[i]][[2]]), 1e-4, label = paste("case", i))
  m <- tess_multinom(rng, n, 3, c(1, 2, 7))
  expect_gt(gof(m[1, ], dbinom(0:3, 3, 0.1)), 1e-4)
  expect_true(all(colSums(m) == 3L))
  d <- tess_dirichlet(rng, n, c(2, 3))
  expect_gt(stats::ks.test(d[, 1], "pbeta", 2, 3)$p.value, 1e-4)
  for (f in list(list(tess_cauchy, pcauchy), list(tess_logis, plogis)))
    expect_gt(stats::ks.test(f[[1]](rng, n, 1, 2), f[[2]], 1, 2)$p.value, 1e-4)
  l <- tess_laplace(rng, n, 1, 2)
  expect_gt(stats::ks.test(abs(l - 1), "pexp", 1 / 2)$p.value, 1e-4)
  expect_equal(mean(l > 1), 0.5, tolerance = 0.02)
})

test_that("counts are R integers, doubles when one does not fit, NA from NA parameters", {
  rng <- tess_rng(seed = 1)
  expect_type(tess_pois(rng, 5, 4), "integer")
  expect_type(tess_binom(rng, 3, 2^31 - 1, 1), "integer")
  x <- tess_binom(rng, 3, 2^31, c(1, 0, 1))
  expect_identical(x, c(2^31, 0, 2^31))
  big <- tess_pois(rng, 3, c(1, 1e10, 2))
  expect_type(big, "double")
  expect_true(abs(big[2] - 1e10) < 1e6)
  expect_warning(x <- tess_pois(rng, 4, c(1, NA)), "NAs produced", fixed = TRUE)
  expect_identical(is.na(x), c(FALSE, TRUE, FALSE, TRUE))
  expect_type(x, "integer")
  expect_warning(x <- tess_pois(rng, 2, c(NA, 1e10)), "NAs produced", fixed = TRUE)
  expect_true(is.na(x[1]) && is.double(x))
  for (call in list(quote(tess_binom(rng, 2, NA, 0.5)), quote(tess_geom(rng, 2, NaN)),
                    quote(tess_nbinom(rng, 2, 1, mu = NA)), quote(tess_hyper(rng, 2, 5, NA, 2)),
                    quote(tess_cauchy(rng, 2, NA)), quote(tess_laplace(rng, 2, 0, Inf)))) {
    expect_warning(x <- eval(call), "NAs produced", fixed = TRUE)
    expect_true(all(is.na(x)), info = deparse(call))
  }
  expect_silent(tess_geom(rng, 1, c(0.5, NA)))  # the NA is never used
  # An NA among different means is a mean of 0 for the per-value call.
  a <- tess_rng(seed = 9)
  b <- tess_copy(a)
  x <- suppressWarnings(tess_pois(a, 5, c(3, NA, 40, 2, NA)))
  y <- tess_pois(b, 5, c(3, 0, 40, 2, 0))
  expect_identical(x, replace(y, c(2, 5), NA))
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))
})

test_that("degenerate parameters give R's values and draw nothing", {
  cases <- list(
    list(quote(tess_pois(rng, 3, 0)), rep(0L, 3)),
    list(quote(tess_binom(rng, 3, 0, 0.4)), rep(0L, 3)),
    list(quote(tess_binom(rng, 3, 17, 0)), rep(0L, 3)),
    list(quote(tess_binom(rng, 3, 17, 1)), rep(17L, 3)),
    list(quote(tess_geom(rng, 3, 1)), rep(0L, 3)),
    list(quote(tess_nbinom(rng, 3, 2.5, 1)), rep(0L, 3)),
    list(quote(tess_nbinom(rng, 3, 2.5, mu = 0)), rep(0L, 3)),
    list(quote(tess_hyper(rng, 3, 5, 7, 0)), rep(0L, 3)),
    list(quote(tess_hyper(rng, 3, 0, 7, 4)), rep(0L, 3)),
    list(quote(tess_hyper(rng, 3, 5, 7, 12)), rep(5L, 3)),
    list(quote(tess_hyper(rng, 3, 5, 0, 4)), rep(4L, 3)),
    list(quote(tess_multinom(rng, 2, 0, c(a = 1, b = 1))), matrix(0L, 2, 2, dimnames = list(c("a", "b"), NULL))),
    list(quote(tess_cauchy(rng, 2, 3, 0)), c(3, 3)),
    list(quote(tess_logis(rng, 2, -Inf, 2)), c(-Inf, -Inf)),
    list(quote(tess_laplace(rng, 2, 1.5, 0)), c(1.5, 1.5))
  )
  for (case in cases) {
    rng <- tess_rng(seed = 3)
    fresh <- tess_rng(seed = 3)
    expect_identical(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
    expect_identical(tess_raw(rng, 16), tess_raw(fresh, 16), info = deparse(case[[1]]))
  }
})

test_that("what is wrong as a whole is refused in R's words, the generator unchanged", {
  # (a bad element is NA with a warning: test-invalid-elements.R)
  rng <- tess_rng("pcg64", seed = 1)
  cases <- list(
    list(quote(tess_pois(rng, 2, "a")), "invalid 'lambda' argument"),
    list(quote(tess_nbinom(rng, 2, 1, 0.5, mu = 1)), "'prob' and 'mu' both specified"),
    list(quote(tess_nbinom(rng, 2, 1)), "specify 'prob' or 'mu'"),
    list(quote(tess_hyper(rng, -1, 3, 4, 2)), "invalid 'nn' argument"),
    list(quote(tess_hyper(rng, 2, 3, list(4), 2)), "invalid 'n' argument"),
    list(quote(tess_multinom(rng, 2, 10, c(1, NA))), "NA in probability vector"),
    list(quote(tess_multinom(rng, 2, 10, c(1, -1))), "negative probability"),
    list(quote(tess_multinom(rng, 2, 10, c(0, 0))), "no positive probabilities"),
    list(quote(tess_multinom(rng, 2, 10, numeric())), "invalid 'prob' argument"),
    list(quote(tess_multinom(rng, 2, 1.5, 1)), "invalid 'size' argument"),
    list(quote(tess_multinom(rng, 2, sum, 1)), "invalid 'size' argument"),  # once "LENGTH or similar applied to closure"
    list(quote(tess_multinom(rng, 2^31, 1, 1)), "'n' is too large: at most 2^31 - 1 draws"),
    list(quote(tess_dirichlet(rng, 2, c(1, 0))), "invalid 'alpha' argument"),
    list(quote(tess_dirichlet(rng, 2, c(1, Inf))), "invalid 'alpha' argument"),
    list(quote(tess_logis(rng, 2, character())), "invalid 'location' argument")
  )
  before <- tess_save(rng)
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
    expect_identical(tess_save(rng), before, info = deparse(case[[1]]))
  }
})

test_that("multinomial and Dirichlet matrices: shapes, names, one draw per column or row", {
  rng <- tess_rng(seed = 2)
  m <- tess_multinom(rng, 5, 10, c(a = 1, b = 0, c = 3))
  expect_identical(dim(m), c(3L, 5L))
  expect_identical(rownames(m), c("a", "b", "c"))
  expect_type(m, "integer")
  expect_true(all(colSums(m) == 10))
  expect_true(all(m["b", ] == 0L))
  expect_identical(dim(tess_multinom(rng, 0, 10, 1:3)), c(3L, 0L))
  expect_type(tess_multinom(rng, 1, 2^40, 1:2), "double")
  d <- tess_dirichlet(rng, 4, c(x = 1, y = 2, z = 3))
  expect_identical(dim(d), c(4L, 3L))
  expect_identical(colnames(d), c("x", "y", "z"))
  expect_equal(rowSums(d), rep(1, 4))
  expect_identical(dim(tess_dirichlet(rng, 0, 1:2)), c(0L, 2L))
})

test_that("tess_sample has sample()'s semantics", {
  rng <- tess_rng(seed = 4)
  # the population: a vector of any type, or one number meaning 1:x
  expect_setequal(tess_sample(rng, c("a", "b", "c")), c("a", "b", "c"))
  f <- factor(c("u", "v", "w"))
  s <- tess_sample(rng, f, 5, replace = TRUE)
  expect_s3_class(s, "factor")
  expect_identical(levels(s), levels(f))
  expect_identical(sort(tess_sample(rng, 5)), 1:5)
  expect_identical(sort(tess_sample(rng, c(9, 5, 7))), c(5, 7, 9))
  expect_identical(tess_sample(rng, 0.5), 0.5)  # one number below 1 is a vector
  expect_identical(tess_sample(rng, 10, 0), integer())
  expect_identical(tess_sample(rng, letters, 0), character())
  expect_identical(tess_sample(rng, character()), character())
  expect_identical(tess_sample(rng, 1, 3, replace = TRUE), rep(1L, 3))
  # an empty population with replacement: an empty sample (once the
  # library's "m must be <= n")
  expect_identical(tess_sample(rng, numeric(), replace = TRUE), numeric())
  expect_identical(tess_sample_int(rng, 0, 0, replace = TRUE), integer())
  expect_identical(tess_sample(rng, letters[0], 0, replace = TRUE), character())
  expect_length(tess_sample_int(rng, 1e6, 5), 5)
  # the library calls behind each form
  a <- tess_rng(seed = 6)
  b <- tess_copy(a)
  expect_identical(tess_sample(a, 6, 40, replace = TRUE), tess_int(b, 40, 1, 6))
  expect_identical(tess_sample(a, 1e5, 2^20 + 3, replace = TRUE), tess_int(b, 2^20 + 3, 1, 1e5))  # chunks
  expect_identical(tess_sample(a, letters, 4), letters[tess_sample_int(b, 26, 4)])
  # prob: zero weights never come up, the result is 1-based
  x <- tess_sample(rng, 5, 1000, replace = TRUE, prob = c(0, 1, 0, 3, 0))
  expect_setequal(unique(x), c(2L, 4L))
  expect_equal(mean(x == 4L), 0.75, tolerance = 0.05)
  expect_setequal(tess_sample(rng, 4, 2, prob = c(0, 5, 0, 1)), c(2L, 4L))
  # weights of other types are coerced as sample() coerces them
  a <- tess_rng(seed = 7)
  b <- tess_copy(a)
  expect_identical(tess_sample(a, 5, 3, TRUE, prob = c("1", "2", "3", "4", "5")), tess_sample(b, 5, 3, TRUE, prob = 1:5))
  expect_identical(tess_sample(a, 5, 2, prob = as.list(5:1)), tess_sample(b, 5, 2, prob = 5:1))
  expect_error(suppressWarnings(tess_sample(a, 3, 1, prob = c("1", "x", "2"))), "NA in probability vector", fixed = TRUE)
  expect_error(tess_sample(a, 2, 1, prob = list(1, 1:2)), "invalid 'prob' argument", fixed = TRUE)
})

test_that("plain calls of tess_sample give the values of the fully checked path", {
  # A number with a class of its own is no plain count: it takes the path
  # that checks every argument in R.
  classed <- function(x) structure(x, class = "count")
  w <- c(1, 0, 3, 2, 5)
  cases <- list(
    list(quote(tess_sample(r, 10, 4)), quote(tess_sample(r, classed(10), 4))),
    list(quote(tess_sample(r, 10L, 4L)), quote(tess_sample(r, classed(10), 4))),
    list(quote(tess_sample(r, 7.9, 3)), quote(tess_sample(r, classed(7), 3))),
    list(quote(tess_sample(r, 6, 9, replace = TRUE)), quote(tess_sample(r, classed(6), 9, replace = TRUE))),
    list(quote(tess_sample(r, 5, 3, prob = w)), quote(tess_sample(r, 5, 3, prob = as.integer(w)))),
    list(quote(tess_sample(r, 5, 9, TRUE, w)), quote(tess_sample(r, classed(5), 9, TRUE, w))),
    list(quote(tess_sample(r, letters, 5)), quote(letters[tess_sample_int(r, classed(26), 5)])),
    list(quote(tess_sample(r, letters)), quote(letters[tess_sample_int(r, classed(26))])),
    list(quote(tess_sample(r, letters[1:5], 2, prob = w)), quote(letters[tess_sample_int(r, 5, 2, prob = as.integer(w))])),
    list(quote(tess_sample_int(r, 10, 4)), quote(tess_sample_int(r, classed(10), 4))),
    list(quote(tess_sample_int(r, 0, 0)), quote(tess_sample_int(r, classed(0), 0))),
    list(quote(tess_sample_int(r, 10)), quote(tess_sample_int(r, classed(10))))
  )
  for (case in cases) {
    r <- tess_rng(seed = 12)
    x <- eval(case[[1]])
    after <- tess_save(r)
    r <- tess_rng(seed = 12)
    expect_identical(x, eval(case[[2]]), info = deparse(case[[1]]))
    expect_identical(tess_save(r), after, info = deparse(case[[1]]))
  }
})

test_that("tess_sample with prob and without replacement draws the sequential law", {
  rng <- tess_rng("sfc64", seed = 10)
  p <- c(1, 2, 3, 4) / 10
  draws <- vapply(1:20000, function(i) paste(tess_sample(rng, 4, 2, prob = p), collapse = ""), "")
  pairs <- expand.grid(i = 1:4, j = 1:4)
  pairs <- pairs[pairs$i != pairs$j, ]
  law <- p[pairs$i] * p[pairs$j] / (1 - p[pairs$i])
  obs <- table(factor(draws, levels = paste0(pairs$i, pairs$j)))
  expect_gt(stats::chisq.test(as.vector(obs), p = law)$p.value, 1e-4)
})

test_that("tess_sample refuses as sample() does, the generator unchanged", {
  rng <- tess_rng(seed = 1)
  cases <- list(
    list(quote(tess_sample(rng, 3, 4)), "cannot take a sample larger than the population when 'replace = FALSE'"),
    list(quote(tess_sample(rng, letters[1:3], 4)), "cannot take a sample larger than the population"),
    list(quote(tess_sample(rng, 3, prob = c(1, 2))), "incorrect number of probabilities"),
    list(quote(tess_sample(rng, 3, prob = c(1, NA, 2))), "NA in probability vector"),
    list(quote(tess_sample(rng, 3, prob = c(1, Inf, 2))), "NA in probability vector"),
    list(quote(tess_sample(rng, 3, prob = c(1, -1, 2))), "negative probability"),
    list(quote(tess_sample(rng, 3, 3, prob = c(1, 0, 2))), "too few positive probabilities"),
    list(quote(tess_sample(rng, 3, 3, TRUE, prob = c(0, 0, 0))), "too few positive probabilities"),
    list(quote(tess_sample(rng, 3, replace = NA)), "'replace' must be TRUE or FALSE"),
    list(quote(tess_sample(rng, character(), 1, replace = TRUE)), "invalid first argument"),
    list(quote(tess_sample(rng, 2^53, 1, replace = TRUE)), "'x' is too large: the population has at most 2^52"),
    list(quote(tess_sample_int(rng, 1:2)), "invalid 'n' argument")
  )
  before <- tess_save(rng)
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
    expect_identical(tess_save(rng), before, info = deparse(case[[1]]))
  }
})

test_that("tess_multinom reads n and size as the other tess_* functions do, not as rmultinom", {
  rng <- tess_rng(seed = 1)
  expect_identical(dim(tess_multinom(rng, c(5, 6), 10, c(1, 2, 3))), c(3L, 2L))
  expect_error(tess_multinom(rng, 2, 5.5, c(1, 1)), "invalid 'size' argument", fixed = TRUE)
})
