# An element of a parameter vector outside its law's domain spoils its own
# value only, as in R's r* functions: that value is NA (NaN for the
# continuous laws, as R gives), R's warning "NAs produced" says so, and it
# takes no words, so the other values are exactly those of the request
# made without it. Only what is wrong as a whole (a bad count, a parameter
# that is not numbers) is an error.

# Each law with five values' parameters and a bad element at value 3.
bad_at_3 <- list(
  unif = list(f = tess_unif, p = list(min = c(0, 0, 5, 0, 0), max = c(1, 2, 3, 4, 5))),
  norm = list(f = tess_norm, p = list(mean = c(0, 1, 2, 3, 4), sd = c(1, 2, -1, 1, 2))),
  norm_nan = list(f = tess_norm, p = list(mean = c(0, 1, NaN, 3, 4), sd = 2)),
  exp = list(f = tess_exp, p = list(rate = c(1, 2, -1, 3, 4))),
  exp_scale = list(f = tess_exp, p = list(scale = c(1, 2, -1, 3, 4))),
  lnorm = list(f = tess_lnorm, p = list(meanlog = 0, sdlog = c(1, 2, -1, 1, 2))),
  gumbel = list(f = tess_gumbel, p = list(location = 1, scale = c(1, 2, -1, 1, 2))),
  pareto = list(f = tess_pareto, p = list(scale = 1, shape = c(1, 2, 0, 1, 2))),
  weibull = list(f = tess_weibull, p = list(shape = c(1, 2, 0, 1.5, 2), scale = 2)),
  skewnorm = list(f = tess_skewnorm, p = list(xi = 0, omega = c(1, 2, -1, 1, 2), alpha = c(3, -1, 0, 2, 5))),
  gamma = list(f = tess_gamma, p = list(shape = c(2.5, 0.5, -1, 3, 1))),
  gamma_rate = list(f = tess_gamma, p = list(shape = 2, rate = c(1, 2, -2, 3, 4))),
  chisq = list(f = tess_chisq, p = list(df = c(3, 0.7, -1, 5, 2))),
  beta = list(f = tess_beta, p = list(shape1 = c(2, 0.5, -1, 3, 1), shape2 = 2)),
  t = list(f = tess_t, p = list(df = c(5, 1.5, 0, 3, 8))),
  f = list(f = tess_f, p = list(df1 = c(5, 2, 3, 4, 6), df2 = c(7, 3, 0, 5, 9))),
  cauchy = list(f = tess_cauchy, p = list(location = 1, scale = c(1, 2, -1, 1, 2))),
  logis = list(f = tess_logis, p = list(location = 1, scale = c(1, 2, -1, 1, 2))),
  laplace = list(f = tess_laplace, p = list(location = 1, scale = c(1, 2, -1, 1, 2))),
  int = list(f = tess_int, p = list(min = c(1, -5, 9, 0, 2), max = c(6, 5, 3, 1e6, 2))),
  int_na = list(f = tess_int, p = list(min = c(1L, -5L, NA, 0L, 2L), max = 100L)),
  int_fraction = list(f = tess_int, p = list(min = c(1, -5, 1.5, 0, 2), max = 100)),
  int_range = list(f = tess_int, p = list(min = c(1, -5, -2^31, 0, 2), max = 100)),
  pois = list(f = tess_pois, p = list(lambda = c(1, 4, -1, 250, 0.5))),
  pois_large = list(f = tess_pois, p = list(lambda = c(1, 4, 2^61, 250, 0.5))),
  binom = list(f = tess_binom, p = list(size = c(10, 20, 2.5, 40, 5), prob = 0.3)),
  binom_prob = list(f = tess_binom, p = list(size = 20, prob = c(0.1, 0.5, 1.5, 0.9, 0.3))),
  geom = list(f = tess_geom, p = list(prob = c(0.1, 0.5, 0, 0.9, 0.3))),
  nbinom = list(f = tess_nbinom, p = list(size = 3, prob = c(0.1, 0.5, 1.5, 0.9, 0.3))),
  nbinom_mu = list(f = tess_nbinom, p = list(size = c(2, 3, 4, 5, 6), mu = c(1, 5, -1, 2, 9))),
  hyper = list(f = tess_hyper, p = list(m = 5, n = 7, k = c(1, 4, 20, 12, 0)))
)

test_that("one bad element gives NA at its place, the warning, and no words", {
  for (name in names(bad_at_3)) {
    case <- bad_at_3[[name]]
    a <- tess_rng("pcg64", seed = 8)
    b <- tess_copy(a)
    expect_warning(got <- do.call(case$f, c(list(a, 5), case$p)), "NAs produced", info = name)
    others <- lapply(case$p, function(v) if (length(v) == 5) v[-3] else v)
    want <- do.call(case$f, c(list(b, 4), others))
    expect_length(got, 5)
    if (is.double(got)) expect_true(is.nan(got[3]), info = name) else expect_identical(got[3], NA_integer_, info = name)
    expect_identical(got[-3], want, info = name)
    expect_identical(tess_raw(a, 8), tess_raw(b, 8), info = paste(name, "stream position"))
  }
})

test_that("a bad single parameter or an empty one makes every value NA and draws nothing", {
  cases <- list(
    list(quote(tess_norm(a, 3, 0, -1)), rep(NaN, 3)),
    list(quote(tess_unif(a, 2, 1, 0)), rep(NaN, 2)),
    list(quote(tess_exp(a, 2, rate = -1)), rep(NaN, 2)),
    list(quote(tess_int(a, 2, 5, 1)), rep(NA_integer_, 2)),
    list(quote(tess_int(a, 2, NA, 10)), rep(NA_integer_, 2)),
    list(quote(tess_pois(a, 2, -1)), rep(NA_integer_, 2)),
    list(quote(tess_hyper(a, 2, 3, 4, 8)), rep(NA_integer_, 2)),
    # parameters of length 0 with values to draw: NA, as rnorm(2, numeric(0))
    list(quote(tess_norm(a, 2, numeric(0))), rep(NA_real_, 2)),
    list(quote(tess_gamma(a, 2, numeric(0))), rep(NA_real_, 2)),
    list(quote(tess_int(a, 2, integer(0), 5)), rep(NA_integer_, 2)),
    list(quote(tess_pois(a, 2, numeric(0))), rep(NA_integer_, 2)),
    list(quote(tess_binom(a, 2, 3, numeric(0))), rep(NA_integer_, 2)))
  for (case in cases) {
    a <- tess_rng("pcg64", seed = 9)
    expect_warning(got <- eval(case[[1]]), "NAs produced", info = deparse(case[[1]]))
    expect_identical(got, case[[2]], info = deparse(case[[1]]))
    expect_identical(tess_raw(a, 8), tess_raw(tess_rng("pcg64", seed = 9), 8), info = deparse(case[[1]]))
  }
})

test_that("a long vector with bad elements far apart keeps its other values", {
  # past the library's piece of 2^20 values, bad elements in two pieces
  n <- 2^20 + 10
  lambda <- rep_len(c(3, 40, 0.5, 7), n)
  bad <- as.integer(c(5, 2^20 + 7))
  a <- tess_rng(seed = 10)
  b <- tess_copy(a)
  x <- lambda
  x[bad] <- -1
  expect_warning(got <- tess_pois(a, n, x), "NAs produced")
  expect_identical(which(is.na(got)), bad)
  expect_identical(got[-bad], tess_pois(b, n - 2, lambda[-bad]))
  sd <- rep_len(c(1, 2, 3), n)
  sd[bad] <- -1
  expect_warning(got <- tess_norm(a, n, 0, sd), "NAs produced")
  expect_identical(which(is.nan(got)), bad)
  expect_identical(got[-bad], tess_norm(b, n - 2, 0, sd[-bad]))
})
