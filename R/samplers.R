#' Continuous distributions
#'
#' Samplers of the continuous distributions, with R's usual parameter names.
#' Each takes the generator first and returns a double vector of length `n`.
#'
#' @section Parameters and recycling:
#' As in [rnorm()] and [rgamma()], every parameter may be a vector,
#' recycled over the `n` values (value i takes element i of each parameter,
#' from the start again when a parameter is shorter); `n` of length above 1
#' stands for `length(n)`. A parameter that is not numeric is an error. A
#' value whose parameters are `NA`, `NaN` or outside the law's range (a
#' negative scale, standard deviation, rate, shape or number of degrees of
#' freedom, `min > max` or an infinite bound, a Pareto or Weibull shape or
#' t or F degrees of freedom of 0, an infinite scale) is `NaN` with R's
#' warning "NAs produced", as in R's own samplers, and takes no random
#' words: the other values are those of the same request without it. A
#' parameter of length 0 makes every value `NA` with the warning, as
#' `rnorm(2, numeric(0))` does; with `n = 0` the result is empty.
#'
#' Range: beta values lie in \eqn{[2^{-1022}, 1 - 2^{-52}]}, the library's
#' bounds: a value that would fall below the smallest normal double or
#' round up to 1 is that bound (where [rbeta()] gives a subnormal number, 0
#' or 1), as often as the law puts mass beyond it. Gamma and chi-square
#' values below the smallest double are 0.
#'
#' Reproducibility: the values are those of the library's samplers with
#' parameters per value (`tessary_unif_v`, `tessary_normal_v`, ...,
#' `tessary_f_v`; rates are passed as the scales `1 / rate`), which choose
#' their method from the request alone, so the same request gives the same
#' values from R, from C and from the command-line tool. A single
#' parameter, or a vector whose elements are all equal, gives exactly the
#' values of the library's single-parameter call. The rule that decides the
#' numbers of other vectors (pieces, paths and their thresholds) is stated
#' in the package's docs/reproducibility.md, section "Parameters per
#' value".
#'
#' @section Degenerate parameters:
#' Where R's own samplers give a value, these give the same one: `sd = 0`
#' gives `mean` (likewise `sdlog = 0` gives `exp(meanlog)`, a Gumbel or
#' skew-normal scale of 0 the location); `min == max` gives `min`; an
#' exponential `rate = Inf` (scale 0), a Weibull or Pareto scale of 0, a
#' gamma shape or scale of 0, and chi-square `df = 0` give 0; beta shapes
#' give what [rbeta()] gives (`shape1 = 0` gives 0, `shape2 = 0` gives 1,
#' both infinite 0.5, both 0 a fair choice between 0 and 1); t with `df =
#' Inf` is standard normal; F with an infinite `df1` or `df2` is taken as R
#' takes it (both infinite: 1); an infinite gamma shape, or a gamma `rate =
#' 0`, gives `Inf`, and an exponential `rate = 0` `NaN` with the warning,
#' as in R. A single degenerate parameter (or equal ones) takes no random
#' words; among parameters per value such a value takes the words of its
#' law's method (docs/reproducibility.md). A skew-normal `alpha = Inf` (or
#' `-Inf`) gives the half-normal (times -1): the limit, drawn with the
#' words of a finite `alpha`.
#'
#' @section Interrupts:
#' A request with parameters is one call of the library, which an interrupt
#' cannot stop (one call with parameters per value is not interruptible
#' either). An interrupted call leaves the generator as it was before the
#' call.
#'
#' @param rng a generator from [tess_rng()].
#' @param n number of values (a vector of length above 1: its length).
#' @param min,max interval of the uniform distribution, `min <= max`; the
#'   values lie in `[min, max)` (`min` when the two are equal).
#' @param mean,sd mean and standard deviation of the normal distribution.
#' @param rate,scale rate or scale (`scale = 1 / rate`); give one of them.
#' @param meanlog,sdlog mean and standard deviation on the log scale.
#' @param location location of the Gumbel distribution.
#' @param shape shape parameter.
#' @param xi,omega,alpha location, scale and shape of the skew-normal.
#' @param df,df1,df2 degrees of freedom.
#' @param shape1,shape2 the two shapes of the beta distribution.
#' @return a double vector.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_unif(rng, 3, min = 2, max = 5)
#' tess_norm(rng, 3, mean = c(0, 10, 100), sd = 2)
#' tess_exp(rng, 3, rate = 4)
#' tess_gamma(rng, 3, shape = 2.5, rate = 2)
#' tess_beta(rng, 3, 2, 3)
#' rng |> tess_t(3, df = 5)
#' @name tess_continuous
NULL

# The scale of tess_exp and tess_gamma: R's rule when both are given, then
# the rate itself (C passes its reciprocal to the library as the scale) or
# the scale.
.rate_or_scale <- function(rate, scale, missing_rate, missing_scale, call) {
  if (!missing_rate && !missing_scale) {
    if (length(rate) == length(scale) && is.numeric(rate) && is.numeric(scale) &&
        isTRUE(all(abs(rate * scale - 1) < 1e-15)))
      .warn("specify 'rate' or 'scale' but not both", call)
    else
      .fail("specify 'rate' or 'scale' but not both", call)
  }
  if (missing_scale) list(.param(rate, "rate", call), TRUE) else list(.param(scale, "scale", call), FALSE)
}

#' @rdname tess_continuous
#' @export
tess_unif <- function(rng, n, min = 0, max = 1)
  .Call(tess_unif_R, rng, n, min, max)

#' @rdname tess_continuous
#' @export
tess_norm <- function(rng, n, mean = 0, sd = 1)
  .Call(tess_normal_R, rng, n, mean, sd)

#' @rdname tess_continuous
#' @export
tess_exp <- function(rng, n, rate = 1, scale = 1 / rate) {
  # One of the two or neither: C checks the arguments in the name of this call.
  if (missing(scale)) return(.Call(tess_exp_R, rng, n, rate, TRUE))
  if (missing(rate)) return(.Call(tess_exp_R, rng, n, scale, FALSE))
  .check_rng(rng)
  n <- .count(n)
  s <- .rate_or_scale(rate, scale, missing(rate), missing(scale), sys.call())
  .Call(tess_exp_R, rng, n, s[[1L]], s[[2L]])
}

#' @rdname tess_continuous
#' @export
tess_lnorm <- function(rng, n, meanlog = 0, sdlog = 1)
  .Call(tess_lognormal_R, rng, n, meanlog, sdlog)

#' @rdname tess_continuous
#' @export
tess_gumbel <- function(rng, n, location = 0, scale = 1)
  .Call(tess_gumbel_R, rng, n, location, scale)

#' @rdname tess_continuous
#' @export
tess_pareto <- function(rng, n, scale = 1, shape)
  .Call(tess_pareto_R, rng, n, scale, shape)

#' @rdname tess_continuous
#' @export
tess_weibull <- function(rng, n, shape, scale = 1)
  .Call(tess_weibull_R, rng, n, shape, scale)

#' @rdname tess_continuous
#' @export
tess_skewnorm <- function(rng, n, xi = 0, omega = 1, alpha = 0)
  .Call(tess_skew_normal_R, rng, n, xi, omega, alpha)

#' @rdname tess_continuous
#' @export
tess_gamma <- function(rng, n, shape, rate = 1, scale = 1 / rate) {
  if (missing(scale)) return(.Call(tess_gamma_R, rng, n, shape, rate, TRUE))
  if (missing(rate)) return(.Call(tess_gamma_R, rng, n, shape, scale, FALSE))
  .check_rng(rng)
  n <- .count(n)
  shape <- .param(shape, "shape")
  s <- .rate_or_scale(rate, scale, missing(rate), missing(scale), sys.call())
  .Call(tess_gamma_R, rng, n, shape, s[[1L]], s[[2L]])
}

#' @rdname tess_continuous
#' @export
tess_chisq <- function(rng, n, df)
  .Call(tess_chi2_R, rng, n, df)

#' @rdname tess_continuous
#' @export
tess_beta <- function(rng, n, shape1, shape2)
  .Call(tess_beta_R, rng, n, shape1, shape2)

#' @rdname tess_continuous
#' @export
tess_t <- function(rng, n, df)
  .Call(tess_t_R, rng, n, df)

#' @rdname tess_continuous
#' @export
tess_f <- function(rng, n, df1, df2)
  .Call(tess_f_R, rng, n, df1, df2)

#' Multivariate normal vectors
#'
#' Draws `n` vectors from the multivariate normal distribution with mean
#' `mean` and covariance `sigma`. Like `MASS::mvrnorm()`, it refuses a
#' `sigma` that is no covariance matrix: it must be finite, symmetric
#' (within a relative tolerance of `sqrt(.Machine$double.eps)`) and
#' positive semidefinite, up to eigenvalues of at least `-1e-6` times the
#' largest one in absolute value. Singular covariances are accepted.
#'
#' @param rng a generator.
#' @param n number of draws, at most 2^31 - 1 (a vector of length above 1:
#'   its length).
#' @param sigma a square covariance matrix.
#' @param mean mean vector of length `ncol(sigma)`, or `NULL` for zero.
#' @return an `n` by `ncol(sigma)` matrix, one draw per row; its columns are
#'   named by `names(mean)`, else by `rownames(sigma)`, as `MASS::mvrnorm()` names them.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_mvnorm(rng, 4, matrix(c(2, 1, 1, 2), 2), mean = c(0, 10))
#' @export
tess_mvnorm <- function(rng, n, sigma, mean = NULL) {
  call <- sys.call()
  .check_rng(rng)
  n <- .count(n, max = 2147483647, too_large = "at most 2^31 - 1 draws", call = call)
  if (!is.matrix(sigma) || !is.numeric(sigma)) .fail("'sigma' must be a numeric matrix", call)
  d <- nrow(sigma)
  if (d < 1L || ncol(sigma) != d) .fail("'sigma' must be a non-empty square matrix", call)
  if (!all(is.finite(sigma))) .fail("'sigma' must contain finite values", call)
  storage.mode(sigma) <- "double"
  # isSymmetric()'s test, all.equal()'s mean relative difference over the
  # elements that differ from their transposes, without its cost (most of a
  # small call's)
  ts <- t(sigma)
  off <- sigma != ts
  if (any(off)) {
    a <- sigma[off]
    r <- mean(abs(a - ts[off]))
    xn <- mean(abs(a))
    if (xn > sqrt(.Machine$double.eps)) r <- r / xn
    if (r > sqrt(.Machine$double.eps)) .fail("'sigma' is not symmetric", call)
  }
  ev <- eigen(sigma, symmetric = TRUE, only.values = TRUE)$values
  if (any(ev < -1e-6 * abs(ev[1L]))) .fail("'sigma' is not positive semidefinite", call)
  names <- if (!is.null(names(mean))) names(mean) else rownames(sigma)  # as MASS::mvrnorm names them
  if (!is.null(mean)) {
    if (!(is.numeric(mean) || is.logical(mean)) || length(mean) != d)
      .fail("'mean' must be a numeric vector of length ncol(sigma)", call)
    mean <- as.double(mean)
  }
  x <- .Call(tess_mvn_R, rng, n, sigma, mean)
  if (!is.null(names)) colnames(x) <- names
  x
}

#' Integers, permutations and raw bytes
#'
#' `tess_int()` draws integers uniformly from `min:max`; `tess_perm()` is a
#' random permutation of `1:n`; `tess_raw()` returns random bytes. Samples
#' are [tess_sample()].
#'
#' `min` and `max` are recycled over the values as in [rnorm()], through
#' the library's `tessary_int_v`: bounds are whole numbers within R's
#' integers (-2147483647 to 2147483647) with `min <= max` (`min == max`
#' gives `min`). A value whose bounds are not (`NA`, a fraction, a number
#' beyond R's integers, `min > max`) is `NA` with R's warning "NAs
#' produced" and takes no random words; bounds of length 0 make every value
#' `NA`. Each value is the draw of a one-value library call, so a run of
#' consecutive values with equal bounds gives the values of one library
#' call; the rule that decides the numbers (short periods of bounds as one
#' call per position, pieces) is in docs/reproducibility.md ("Parameters
#' per value"). Integer bounds are passed to the library as R holds them.
#'
#' Long `tess_raw()` requests are drawn in chunks, with a check for a user
#' interrupt between them; the chunks give exactly the values of one call,
#' and an interrupted call leaves the generator as it was. `tess_int()` is
#' one library call, which an interrupt cannot stop, and so are
#' permutations.
#'
#' @param rng a generator.
#' @param n number of values (a vector of length above 1: its length); for
#'   `tess_perm()` the permutation's length, a single number (at most
#'   2^31 - 2).
#' @param min,max the closed range of `tess_int()`.
#' @return an integer vector (`tess_raw()`: a raw vector).
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_int(rng, 10, 1, 6)
#' tess_int(rng, 4, min = 1, max = c(6, 100))
#' tess_perm(rng, 5)
#' tess_raw(rng, 4)
#' @export
tess_int <- function(rng, n, min, max)
  .Call(tess_int_R, rng, n, min, max)

.population <- function(n, max, too_large, call = sys.call(-1), name = "n") {
  if (length(n) != 1L) .fail(sprintf("invalid '%s' argument", name), call)
  .count(n, name = name, max = max, too_large = too_large, call = call)
}

#' @rdname tess_int
#' @export
tess_perm <- function(rng, n) .Call(tess_perm_R, rng, n)

#' Random samples
#'
#' `tess_sample()` and `tess_sample_int()` are [sample()] and [sample.int()]
#' drawn with a tessary generator: the same arguments, defaults, results
#' and errors. `x` is a vector to sample from (any type; a factor stays a
#' factor), or one number of at least 1 that stands for `1:x`; `size`
#' defaults to the population's size.
#'
#' The library calls, so that C programs and the command-line tool can
#' give the same values from the same generator state:
#' \itemize{
#'   \item without replacement and without `prob`: `tessary_sample(n,
#'   size)` for the set, then `tessary_perm(size)` to put it in a uniformly
#'   random order (value i is set member `perm[i]`), as the command-line
#'   tool's `draw sample`; every ordered `size`-tuple of distinct values is
#'   equally likely;
#'   \item with replacement and without `prob`: `tessary_int(x, size, 1,
#'   n)`, uniform integers from 1 to `n` (drawn in chunks that give exactly
#'   the values of one call, with a check for a user interrupt between
#'   them);
#'   \item with `prob`: `tessary_choice(x, size, prob, n, replace)` plus 1:
#'   an alias table over the weights with replacement, the sequential law
#'   of [sample()] without (each value taken with probability proportional
#'   to its weight among those not yet taken), in one call.
#' }
#' `prob` need not sum to 1; it must have one weight per population value,
#' finite and not negative, and at least one positive weight (at least
#' `size` without replacement), else R's errors "incorrect number of
#' probabilities", "NA in probability vector", "negative probability" and
#' "too few positive probabilities".
#'
#' Populations above R's integers (up to 2^52 values, as R allows) give
#' doubles: without replacement `tessary_sample_long(n, size)`, whose values
#' come in a uniformly random order already (each a one-value draw of
#' `tessary_long_long`, a value already taken drawn again); with replacement
#' `tessary_long_long(x, size, 1, n)`. Weights then cannot be given (`prob`
#' would need a weight per value). Below 2^31, a sample without replacement
#' has at most 2^31 - 2 values.
#'
#' @param rng a generator.
#' @param x a vector, or one number of at least 1 (the population `1:x`).
#' @param n the population size (a single number).
#' @param size number of values.
#' @param replace sample with replacement?
#' @param prob weights of the population's values, or `NULL` for equal ones.
#' @return `tess_sample()`: `size` elements of `x`; `tess_sample_int()` (and
#'   `tess_sample()` of a number): an integer vector.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_sample(rng, 100, 3)
#' tess_sample(rng, c("a", "b", "c"))
#' tess_sample(rng, 6, 10, replace = TRUE)
#' tess_sample_int(rng, 4, 2, prob = c(0.1, 0.2, 0.3, 0.4))
#' @export
tess_sample <- function(rng, x, size, replace = FALSE, prob = NULL) {
  # The plain calls of a loop skip the checks below.
  if (length(x) != 1L) {
    i <- .Call(tess_sample_quick_R, rng, length(x), if (missing(size)) length(x) else size, replace, FALSE, prob)
    if (!is.null(i)) return(x[i])
  } else if (!missing(size)) {
    r <- .Call(tess_sample_quick_R, rng, x, size, replace, TRUE, prob)
    if (!is.null(r)) return(r)
  }
  call <- sys.call()
  .check_rng(rng)
  if (length(x) == 1L && is.numeric(x) && is.finite(x) && x >= 1) {
    if (missing(size)) size <- x
    .sample_int(rng, x, size, replace, prob, "x", call)
  } else {
    if (missing(size)) size <- length(x)
    x[.sample_int(rng, length(x), size, replace, prob, "x", call)]
  }
}

#' @rdname tess_sample
#' @export
tess_sample_int <- function(rng, n, size = n, replace = FALSE, prob = NULL) {
  r <- .Call(tess_sample_quick_R, rng, n, size, replace, FALSE, prob)  # the plain calls of a loop
  if (!is.null(r)) return(r)
  call <- sys.call()
  .check_rng(rng)
  .sample_int(rng, n, size, replace, prob, "n", call)
}

.sample_int <- function(rng, n, size, replace, prob, name, call) {
  n <- .population(n, .max_length, "the population has at most 2^52 values", call, name)
  if (length(size) != 1L) .fail("invalid 'size' argument", call)
  replace <- .flag(replace, "replace", call)
  if (!replace && n <= 2147483647)
    size <- .count(size, name = "size", max = 2147483646, too_large = "a sample has at most 2^31 - 2 values",
                   call = call)
  else
    size <- .count(size, name = "size", call = call)
  if (!replace && size > n) .fail("cannot take a sample larger than the population when 'replace = FALSE'", call)
  if (is.null(prob)) {
    if (!replace) return(.Call(tess_sample_R, rng, n, size))
    if (n == 0 && size > 0) .fail("invalid first argument", call)
    return(.Call(tess_sample_replace_R, rng, n, size))
  }
  if (length(prob) != n) .fail("incorrect number of probabilities", call)
  if (!is.double(prob)) {
    # coerced as sample() coerces them ("1" is 1, "a" NA)
    prob <- tryCatch(as.double(prob), error = function(e) .fail("invalid 'prob' argument", call))
  }
  # R's checks of the weights, in one pass in C (four passes in R took longer than the draw)
  msg <- .Call(tess_prob_check_R, prob, size, replace)
  if (!is.null(msg)) .fail(msg, call)
  .Call(tess_choice_R, rng, size, prob, replace)
}

#' @rdname tess_int
#' @export
tess_raw <- function(rng, n) .Call(tess_raw_R, rng, n)
