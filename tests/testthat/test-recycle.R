# Vector parameters recycle over the values as in R's r* functions, by a
# contract that keeps them reproducible: transformed families draw the
# standard variates of the whole request in one block and transform value i
# with parameter i; the gamma family draws one request with a law per value
# between degenerate values; the Poisson, binomial, geometric and negative
# binomial laws draw long vectors by cells of nearby parameters; the
# integers and the other per-run samplers give the values of one library
# call per run of equal parameters.

# Each sampler with two sets of parameters (the second covers special cases
# of the library's expressions: Weibull shape 2, skew alpha 0, gamma shape
# below 1) and how it draws vectors.
samplers <- list(
  unif = list(f = tess_unif, kind = "transform", p = list(min = c(2, -10), max = c(3, 20))),
  unit = list(f = tess_unif, kind = "transform", p = list(min = c(0, 0), max = c(1, 1e300))),
  norm = list(f = tess_norm, kind = "transform", p = list(mean = c(0, 100), sd = c(1, 3))),
  exp = list(f = tess_exp, kind = "transform", p = list(rate = c(1, 4))),
  exp_scale = list(f = tess_exp, kind = "transform", p = list(scale = c(0.5, 1))),
  lnorm = list(f = tess_lnorm, kind = "transform", p = list(meanlog = c(0, 2), sdlog = c(1, 0.5))),
  gumbel = list(f = tess_gumbel, kind = "transform", p = list(location = c(0, 5), scale = c(1, 2))),
  pareto = list(f = tess_pareto, kind = "transform", p = list(scale = c(1, 3), shape = c(2, 0.7))),
  weibull = list(f = tess_weibull, kind = "transform", p = list(shape = c(1.5, 2), scale = c(1, 3))),
  weibull1 = list(f = tess_weibull, kind = "transform", p = list(shape = c(1, 0.3), scale = c(2, 1))),
  skewnorm = list(f = tess_skewnorm, kind = "transform", p = list(xi = c(0, 5), omega = c(1, 2), alpha = c(-3, 0))),
  gamma = list(f = tess_gamma, kind = "law", p = list(shape = c(2.5, 0.5), rate = c(1, 3)),
               cdf = function(x, p) pgamma(x, p$shape, p$rate)),
  gamma_scale = list(f = tess_gamma, kind = "law", p = list(shape = c(1, 7), scale = c(2, 0.1)),
                     cdf = function(x, p) pgamma(x, p$shape, scale = p$scale)),
  chisq = list(f = tess_chisq, kind = "law", p = list(df = c(3, 0.7)), cdf = function(x, p) pchisq(x, p$df)),
  beta = list(f = tess_beta, kind = "law", p = list(shape1 = c(2, 0.5), shape2 = c(3, 0.5)),
              cdf = function(x, p) pbeta(x, p$shape1, p$shape2)),
  t = list(f = tess_t, kind = "law", p = list(df = c(5, 1.5)), cdf = function(x, p) pt(x, p$df)),
  f = list(f = tess_f, kind = "law", p = list(df1 = c(5, 2), df2 = c(7, 3)), cdf = function(x, p) pf(x, p$df1, p$df2)),
  int = list(f = tess_int, kind = "runs", p = list(min = c(1, -50), max = c(6, 1e6))),
  cauchy = list(f = tess_cauchy, kind = "transform", p = list(location = c(1, -3), scale = c(2, 0.5))),
  logis = list(f = tess_logis, kind = "transform", p = list(location = c(0.5, 0), scale = c(3, 1))),
  laplace = list(f = tess_laplace, kind = "transform", p = list(location = c(-1, 2), scale = c(0.5, 4))),
  geom = list(f = tess_geom, kind = "cells", p = list(prob = c(0.1, 0.7))),
  nbinom = list(f = tess_nbinom, kind = "runs", p = list(size = c(3, 0.5), prob = c(0.4, 0.2))),
  nbinom_mu = list(f = tess_nbinom, kind = "runs", p = list(size = c(2, 10), mu = c(5, 0.3))),
  hyper = list(f = tess_hyper, kind = "runs", p = list(m = c(50, 1000), n = c(50, 9000), k = c(30, 99))),
  # too few values per cell for a table: value i as a call for one value
  pois = list(f = tess_pois, kind = "cells", p = list(lambda = c(4, 250))),
  # sizes of their own: value i as a call for one value
  binom = list(f = tess_binom, kind = "each", p = list(size = c(20, 1000), prob = c(0.3, 0.9)))
)

# The parameters of set j (1 or 2) for every value: pick[i] is value i's set.
params_of <- function(s, pick) lapply(s$p, function(v) v[pick])
call_with <- function(s, rng, n, params) do.call(s$f, c(list(rng, n), params))

test_that("a vector of equal parameters gives exactly the single parameter's values", {
  n <- 300  # past the skew-normal's block of 128 and the Weibull gather of 256
  for (name in names(samplers)) {
    s <- samplers[[name]]
    for (j in 1:2) {
      a <- tess_rng("pcg64", seed = 11)
      b <- tess_copy(a)
      single <- call_with(s, a, n, params_of(s, j))
      vector <- call_with(s, b, n, params_of(s, rep(j, n)))
      expect_identical(vector, single, info = paste(name, j))
      expect_identical(tess_raw(b, 8), tess_raw(a, 8), info = paste(name, j, "stream position"))
    }
  }
})

test_that("value i takes parameter i: one block transformed, or one call per run", {
  for (name in names(samplers)) {
    s <- samplers[[name]]
    if (s$kind == "law") next  # the next two tests
    # (fewer than a table's count per cell for the laws drawn by cells)
    pick <- c(1, 1, 2, 1, 2, 2, 2, rep(1, if (s$kind == "cells") 40 else 150), rep(2, if (s$kind == "cells") 40 else 150), 1)
    n <- length(pick)
    runs <- rle(pick)
    a <- tess_rng("x256++simd", seed = 5)
    ref <- tess_copy(a)
    got <- call_with(s, a, n, params_of(s, pick))
    if (s$kind == "transform") {
      # Value i is value i of the single-parameter call of its set, from the same state.
      want <- numeric(n)
      for (j in 1:2) {
        all_j <- call_with(s, tess_copy(ref), n, params_of(s, j))
        want[pick == j] <- all_j[pick == j]
      }
      invisible(call_with(s, ref, n, params_of(s, 1)))  # the words one block takes
    } else if (s$kind == "runs") {
      want <- unlist(Map(function(len, j) call_with(s, ref, len, params_of(s, j)), runs$lengths, runs$values))
    } else {
      want <- vapply(pick, function(j) call_with(s, ref, 1, params_of(s, j)), 0L)
    }
    expect_identical(got, want, info = name)
    expect_identical(tess_raw(a, 8), tess_raw(ref, 8), info = paste(name, "stream position"))
  }
})

test_that("the gamma family draws each value from its own parameters' law", {
  pick <- rep_len(c(1, 2, 2, 1, 2, 1, 1), 4000)
  for (name in names(samplers)) {
    s <- samplers[[name]]
    if (s$kind != "law") next
    got <- call_with(s, tess_rng(seed = 9), length(pick), params_of(s, pick))
    for (j in 1:2) {
      p <- lapply(s$p, `[`, j)
      expect_gt(suppressWarnings(ks.test(got[pick == j], function(q) s$cdf(q, p))$p.value), 1e-4,
                label = paste(name, "set", j))
    }
  }
})

test_that("long vectors of the laws drawn by cells give each value its own law", {
  # Two parameter sets picked in no short period, each value nudged so that
  # the values are all distinct (past by_groups and by_distinct); each set's
  # values against its law.
  n <- 40000
  pick <- 1 + (floor((1:n) * 0.6180339887) %% 2)
  nudge <- 1 + 1e-12 * (1:n)
  cases <- list(
    pois = list(f = function(r, p) tess_pois(r, n, p), p = c(4, 250), d = function(k, p) dpois(k, p)),
    geom = list(f = function(r, p) tess_geom(r, n, p), p = c(0.1, 0.7), d = function(k, p) dgeom(k, p)),
    binom = list(f = function(r, p) tess_binom(r, n, 40, p), p = c(0.3, 0.85), d = function(k, p) dbinom(k, 40, p)),
    nbinom_mu = list(f = function(r, p) tess_nbinom(r, n, 2.5, mu = p), p = c(3, 40),
                     d = function(k, p) dnbinom(k, 2.5, mu = p)),
    nbinom = list(f = function(r, p) tess_nbinom(r, n, 0.7, prob = p), p = c(0.6, 0.15),
                  d = function(k, p) dnbinom(k, 0.7, p))
  )
  for (name in names(cases)) {
    case <- cases[[name]]
    x <- case$f(tess_rng(seed = 12), case$p[pick] * nudge)
    for (j in 1:2) {
      v <- x[pick == j]
      top <- max(v) + 1
      probs <- case$d(0:top, case$p[j])
      probs[top + 1] <- 1 - sum(probs[1:top])
      e <- probs * length(v)
      keep <- e >= 10  # the rest pooled, into the last kept cell when small
      counts <- tabulate(pmin(v, top) + 1, top + 1)
      obs <- c(counts[keep], sum(counts[!keep]))
      expd <- c(e[keep], sum(e[!keep]))
      k <- length(expd)
      if (expd[k] < 5) {
        obs <- c(obs[seq_len(k - 2)], obs[k - 1] + obs[k])
        expd <- c(expd[seq_len(k - 2)], expd[k - 1] + expd[k])
      }
      expect_gt(suppressWarnings(chisq.test(obs, p = expd / sum(expd))$p.value), 1e-4,
                label = paste(name, "set", j))
    }
  }
})

test_that("a per-value request stops at degenerate values and every 2^20 values", {
  a <- tess_rng(seed = 4)
  b <- tess_copy(a)
  got <- tess_gamma(a, 5, shape = c(2, 3, 0, 2, 3))
  expect_identical(got, c(tess_gamma(b, 2, c(2, 3)), 0, tess_gamma(b, 2, c(2, 3))))
  got <- tess_beta(a, 4, shape1 = c(2, Inf, 0.5, 2), shape2 = c(3, 1, 0.5, 3))
  expect_identical(got, c(tess_beta(b, 1, 2, 3), 1, tess_beta(b, 2, c(0.5, 2), c(0.5, 3))))
  n <- 2^20 + 3
  expect_identical(tess_t(a, n, df = c(3, 8)), c(tess_t(b, 2^20, c(3, 8)), tess_t(b, 3, c(3, 8))))
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))
})

test_that("parameters with a short period draw one request per position of the period", {
  # value j, j + p, j + 2p, ... are one request with position j's parameters,
  # positions in turn (the period p of at most 64, at least 16 values each)
  spread <- function(parts, n) {
    p <- length(parts)
    out <- vector(typeof(parts[[1]]), n)
    for (j in seq_len(p)) out[seq(j, n, by = p)] <- parts[[j]]
    out
  }
  cases <- list(
    list(f = function(r, n, j) tess_pois(r, n, c(4, 100)[j]), g = function(r, n) tess_pois(r, n, c(4, 100)), p = 2),
    # counts beyond R's integers: the whole vector as doubles
    list(f = function(r, n, j) tess_pois(r, n, c(4, 3e9, 7)[j]), g = function(r, n) tess_pois(r, n, c(4, 3e9, 7)), p = 3),
    list(f = function(r, n, j) tess_binom(r, n, 20, c(0.3, 0.6, 0.9)[j]),
         g = function(r, n) tess_binom(r, n, 20, c(0.3, 0.6, 0.9)), p = 3),
    list(f = function(r, n, j) tess_geom(r, n, c(0.1, 0.5)[j]), g = function(r, n) tess_geom(r, n, c(0.1, 0.5)), p = 2),
    list(f = function(r, n, j) tess_hyper(r, n, c(50, 60)[(j - 1) %% 2 + 1], 50, c(30, 20, 10)[(j - 1) %% 3 + 1]),
         g = function(r, n) tess_hyper(r, n, c(50, 60), 50, c(30, 20, 10)), p = 6),
    list(f = function(r, n, j) tess_int(r, n, c(1, -5)[j], 1e6), g = function(r, n) tess_int(r, n, c(1, -5), 1e6), p = 2)
  )
  n <- 200
  for (case in cases) {
    a <- tess_rng(seed = 21)
    b <- tess_copy(a)
    got <- case$g(a, n)
    want <- spread(lapply(seq_len(case$p), function(j) case$f(b, length(seq(j, n, by = case$p)), j)), n)
    expect_identical(got, want)
    expect_identical(tess_raw(a, 8), tess_raw(b, 8))
  }
  # fewer than 16 values per position: one request per run, as for long vectors
  a <- tess_rng(seed = 22)
  b <- tess_copy(a)
  expect_identical(tess_geom(a, 20, c(0.1, 0.5)),
                   as.integer(sapply(rep(c(0.1, 0.5), 10), function(p) tess_geom(b, 1, p))))
})

test_that("parameters with few distinct values draw one request per distinct value", {
  # (at most one per 256 values, at most 1024 of them) in the order in which
  # they first appear, each request's values spread in order over the
  # values that take its parameters, as rates[g] for a group index g
  spread <- function(rng, key, draw) {
    out <- integer(length(key))
    for (k in unique(key)) out[key == k] <- draw(rng, sum(key == k), k)
    out
  }
  g <- c(3, 1, 1, 2, 3, rep(c(2, 3, 1, 1), 500), 2)  # no short period
  n <- length(g)
  rates <- c(4, 0.5, 250)
  probs <- c(0.3, 0.05, 0.9)
  cases <- list(
    list(g = function(r) tess_pois(r, n, rates[g]), f = function(r, len, k) tess_pois(r, len, rates[k])),
    list(g = function(r) tess_binom(r, n, 40, probs[g]), f = function(r, len, k) tess_binom(r, len, 40, probs[k])),
    list(g = function(r) tess_binom(r, n, c(10, 40, 70)[g], probs[g]),
         f = function(r, len, k) tess_binom(r, len, c(10, 40, 70)[k], probs[k])),
    list(g = function(r) tess_geom(r, n, probs[g]), f = function(r, len, k) tess_geom(r, len, probs[k])),
    list(g = function(r) tess_nbinom(r, n, 3, mu = rates[g]), f = function(r, len, k) tess_nbinom(r, len, 3, mu = rates[k])),
    list(g = function(r) tess_hyper(r, n, 50, 60, c(5, 20, 30)[g]), f = function(r, len, k) tess_hyper(r, len, 50, 60, c(5, 20, 30)[k]))
  )
  for (case in cases) {
    a <- tess_rng(seed = 31)
    b <- tess_copy(a)
    expect_identical(case$g(a), spread(b, g, case$f))
    expect_identical(tess_raw(a, 8), tess_raw(b, 8))
  }
  # A NaN mean is a group of its own: NA values, drawing nothing.
  a <- tess_rng(seed = 32)
  b <- tess_copy(a)
  expect_warning(got <- tess_pois(a, n, c(4, NaN, 9)[g]), "NAs produced")
  expect_identical(got, spread(b, g, function(r, len, k) if (k == 2) rep(NA_integer_, len) else tess_pois(r, len, c(4, NaN, 9)[k])))
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))
  # Counts beyond R's integers: the whole vector as doubles, spread the
  # same way.
  big <- c(4, 3e9, 250)
  a <- tess_rng(seed = 34)
  b <- tess_copy(a)
  got <- tess_pois(a, n, big[g])
  want <- numeric(n)
  for (k in unique(g)) want[g == k] <- tess_pois(b, sum(g == k), big[k])
  expect_type(got, "double")
  expect_identical(got, want)
  # More distinct values than one per 256, too few per cell for a table:
  # value i as a one-value call.
  a <- tess_rng(seed = 33)
  b <- tess_copy(a)
  m <- c(rep(c(4, 5), 30), 6)
  expect_identical(tess_pois(a, length(m), m), vapply(m, function(l) tess_pois(b, 1, l), 0L))
})

test_that("parameters of different lengths recycle to n; n of length > 1 is its length", {
  a <- tess_rng(seed = 3)
  b <- tess_copy(a)
  expect_identical(tess_norm(a, 7, mean = c(0, 100), sd = c(1, 2, 3)),
                   tess_norm(b, 7, mean = rep_len(c(0, 100), 7), sd = rep_len(c(1, 2, 3), 7)))
  expect_identical(tess_gamma(a, 5, shape = c(1, 2), rate = c(1, 1, 3, 3, 3)),
                   tess_gamma(b, 5, shape = c(1, 2, 1, 2, 1), rate = c(1, 1, 3, 3, 3)))
  # Parameters longer than n: only the first n are used, and checked.
  expect_identical(tess_norm(a, 2, sd = c(1, 2, -1)), tess_norm(b, 2, sd = c(1, 2)))
  expect_identical(tess_unif(a, letters), tess_unif(b, 26))
  expect_identical(tess_unif(a, TRUE), tess_unif(b, 1))  # a logical count, as rnorm(TRUE)
  expect_identical(tess_pois(a, 2.9, 4), tess_pois(b, 2, 4))  # truncated
  expect_identical(tess_norm(a, 3, structure(c(1, 2), class = "kept")), tess_norm(b, 3, c(1, 2)))  # numeric class
  expect_identical(tess_int(a, c(7, 8, 9), 1, 3), tess_int(b, 3, 1, 3))
  expect_length(tess_mvnorm(a, 1:3, diag(2)), 6)
  # Once cut to their first element: every value took mean 0.
  x <- tess_norm(a, 3, mean = c(0, 10, 100))
  expect_true(all(abs(x - c(0, 10, 100)) < 6))
  expect_true(all(tess_unif(a, 1000, min = c(0, 10), max = c(1, 11))[c(FALSE, TRUE)] >= 10))
  expect_true(all(tess_int(a, 1000, min = c(1, 101), max = c(6, 106))[c(FALSE, TRUE)] > 100))
  expect_true(all(tess_exp(a, 1000, rate = c(1, 1e9))[c(FALSE, TRUE)] < 1e-6))
})

test_that("degenerate parameters give R's values", {
  rng <- tess_rng(seed = 8)
  cases <- list(
    list(quote(tess_norm(rng, 3, 5, 0)), rep(5, 3)),
    list(quote(tess_norm(rng, 4, c(1, 2), c(0, 0))), c(1, 2, 1, 2)),
    list(quote(tess_lnorm(rng, 2, 1, 0)), rep(exp(1), 2)),
    list(quote(tess_unif(rng, 3, 2, 2)), rep(2, 3)),
    list(quote(tess_unif(rng, 2, c(-1, 4), c(-1, 4))), c(-1, 4)),
    list(quote(tess_int(rng, 3, 7, 7)), rep(7L, 3)),
    list(quote(tess_exp(rng, 2, rate = Inf)), c(0, 0)),
    list(quote(tess_exp(rng, 2, scale = 0)), c(0, 0)),
    list(quote(tess_gumbel(rng, 2, 3, 0)), c(3, 3)),
    list(quote(tess_skewnorm(rng, 2, 3, 0, 5)), c(3, 3)),
    list(quote(tess_pareto(rng, 2, 0, 2)), c(0, 0)),
    list(quote(tess_weibull(rng, 2, 2, 0)), c(0, 0)),
    list(quote(tess_gamma(rng, 3, shape = 0)), rep(0, 3)),
    list(quote(tess_gamma(rng, 2, shape = 2, scale = 0)), c(0, 0)),
    list(quote(tess_chisq(rng, 2, 0)), c(0, 0)),
    list(quote(tess_beta(rng, 2, 0, 3)), c(0, 0)),
    list(quote(tess_beta(rng, 2, 3, 0)), c(1, 1)),
    list(quote(tess_beta(rng, 2, Inf, 3)), c(1, 1)),
    list(quote(tess_beta(rng, 2, 3, Inf)), c(0, 0)),
    list(quote(tess_beta(rng, 2, Inf, Inf)), c(0.5, 0.5)),
    list(quote(tess_f(rng, 2, Inf, Inf)), c(1, 1))
  )
  for (case in cases) expect_identical(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
  # R's laws at the other edges: beta(0, 0) a fair 0 or 1, t(Inf) normal,
  # F with one infinite df the chi-square ratio.
  coin <- tess_beta(rng, 4000, 0, 0)
  expect_true(all(coin %in% c(0, 1)))
  expect_equal(mean(coin), 0.5, tolerance = 0.05)
  a <- tess_rng(seed = 2); b <- tess_copy(a)
  expect_identical(tess_t(a, 5, Inf), tess_norm(b, 5))
  expect_identical(tess_f(a, 5, Inf, 4), 1 / (tess_chisq(b, 5, 4) / 4))
  expect_identical(tess_f(a, 5, 3, Inf), tess_chisq(b, 5, 3) / 3)
  # A degenerate single parameter draws nothing; a degenerate value among
  # parameters per value takes the word its method takes.
  expect_identical(tess_norm(a, 7, 0, 0), rep(0, 7))
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))
  expect_identical(tess_norm(a, 3, 0, c(1, 0, 2)), tess_norm(b, 3) * c(1, 0, 2))
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))
})

test_that("NA and NaN parameters give NA or NaN values with R's warning", {
  rng <- tess_rng(seed = 4)
  expect_warning(x <- tess_norm(rng, 3, c(0, NA, 0)), "NAs produced", fixed = TRUE)
  expect_identical(is.na(x), c(FALSE, TRUE, FALSE))
  expect_warning(x <- tess_gamma(rng, 2, NaN), "NAs produced", fixed = TRUE)
  expect_true(all(is.na(x)))
  expect_warning(tess_unif(rng, 2, NA, 1), "NAs produced", fixed = TRUE)
  expect_silent(tess_norm(rng, 1, c(0, NA)))  # the NA is never used
  # Infinite parameters whose arithmetic gives NaN warn as R does (they were silent).
  # (Inf + Inf * z is NaN for z < 0: 64 values have one.)
  for (call in list(quote(tess_norm(rng, 64, Inf, Inf)), quote(tess_unif(rng, 3, -Inf, Inf)),
                    quote(tess_gumbel(rng, 64, Inf, Inf)), quote(tess_norm(rng, 128, c(0, Inf), c(1, Inf))))) {
    expect_warning(x <- eval(call), "NAs produced", fixed = TRUE)
    expect_true(anyNA(x), info = deparse(call))
  }
  expect_silent(tess_norm(rng, 3, Inf, 1))  # Inf values, no NaN
})

test_that("a skew-normal alpha of Inf gives the half-normal, with finite alpha's words", {
  # Once NaN values without a warning.
  a <- tess_rng(seed = 9)
  b <- tess_copy(a)
  for (n in c(5, 300)) {
    x <- tess_skewnorm(a, n, 1, 2, Inf)
    expect_equal(x, tess_skewnorm(b, n, 1, 2, 1e300))  # the limit, the same words
    expect_true(all(x >= 1))
  }
  expect_identical(tess_raw(a, 8), tess_raw(b, 8))  # both drew the same words
  expect_true(all(tess_skewnorm(a, 50, 0, 1, -Inf) <= 0))
  expect_identical(tess_skewnorm(a, 20, 0, 1, c(Inf, -Inf)) > 0, rep(c(TRUE, FALSE), 10))
})

test_that("integer and logical parameters give the values of their doubles", {
  # C reads them as doubles (NA as NA_real_); 1:n stays a compact sequence.
  n <- 3000
  g <- c(3L, 1L, rep(c(2L, 3L, 1L, 1L), 749), 2L, 3L)
  cases <- list(
    list(function(r, x) tess_norm(r, n, x, 2), 1:n),
    list(function(r, x) tess_gamma(r, n, 2, rate = x), 1:n),
    list(function(r, x) tess_int(r, n, 0L, x), g),
    list(function(r, x) tess_int(r, n, -x, x), 1:n),                  # a compact sequence and a plain vector
    list(function(r, x) tess_int(r, n, x, 2000L), c(g[1:999], 5L)),    # wrapping within a run
    list(function(r, x) tess_int(r, n, x, 2000L), g[1:2048]),          # and at the end of one
    list(function(r, x) tess_int(r, n, x, x + 3L), c(TRUE, FALSE, rep(TRUE, 98))),
    list(function(r, x) tess_pois(r, n, x), g),
    list(function(r, x) tess_binom(r, n, x * 10L, 0.5), g),
    list(function(r, x) tess_hyper(r, n, 10L, 10L, x), c(g[-1], NA)),
    list(function(r, x) tess_pois(r, n, x), c(TRUE, FALSE, NA))
  )
  for (case in cases) {
    a <- tess_rng(seed = 41)
    b <- tess_copy(a)
    x <- case[[2]]
    expect_identical(suppressWarnings(case[[1]](a, x)), suppressWarnings(case[[1]](b, as.double(x))))
    expect_identical(tess_raw(a, 8), tess_raw(b, 8))
  }
})
