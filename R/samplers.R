#' Continuous distributions
#'
#' Samplers of the continuous distributions, with R's usual parameter names.
#' Each takes the generator first and returns a double vector of length `n`.
#' Parameters are checked by the library: a non-positive scale, standard
#' deviation, shape or degrees of freedom is an error.
#'
#' @param rng a generator from [tess_rng()].
#' @param n number of values.
#' @param min,max interval of the uniform distribution, `min < max`; the
#'   values lie in `[min, max)`.
#' @param mean,sd mean and standard deviation of the normal distribution.
#' @param rate,scale rate or scale (`scale = 1 / rate`).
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
#' tess_norm(rng, 3, mean = 10, sd = 2)
#' tess_exp(rng, 3, rate = 4)
#' tess_gamma(rng, 3, shape = 2.5, rate = 2)
#' tess_beta(rng, 3, 2, 3)
#' rng |> tess_t(3, df = 5)
#' @name tess_continuous
NULL

#' @rdname tess_continuous
#' @export
tess_unif <- function(rng, n, min = 0, max = 1) .Call(tessary_unif_R, rng, n, min, max)

#' @rdname tess_continuous
#' @export
tess_norm <- function(rng, n, mean = 0, sd = 1) .Call(tessary_normal_R, rng, n, mean, sd)

#' @rdname tess_continuous
#' @export
tess_exp <- function(rng, n, rate = 1, scale = 1 / rate) .Call(tessary_exp_R, rng, n, scale)

#' @rdname tess_continuous
#' @export
tess_lnorm <- function(rng, n, meanlog = 0, sdlog = 1) .Call(tessary_lognormal_R, rng, n, meanlog, sdlog)

#' @rdname tess_continuous
#' @export
tess_gumbel <- function(rng, n, location = 0, scale = 1) .Call(tessary_gumbel_R, rng, n, location, scale)

#' @rdname tess_continuous
#' @export
tess_pareto <- function(rng, n, scale = 1, shape) .Call(tessary_pareto_R, rng, n, scale, shape)

#' @rdname tess_continuous
#' @export
tess_weibull <- function(rng, n, shape, scale = 1) .Call(tessary_weibull_R, rng, n, shape, scale)

#' @rdname tess_continuous
#' @export
tess_skewnorm <- function(rng, n, xi = 0, omega = 1, alpha = 0) .Call(tessary_skew_normal_R, rng, n, xi, omega, alpha)

#' @rdname tess_continuous
#' @export
tess_gamma <- function(rng, n, shape, rate = 1, scale = 1 / rate) .Call(tessary_gamma_R, rng, n, shape, scale)

#' @rdname tess_continuous
#' @export
tess_chisq <- function(rng, n, df) .Call(tessary_chi2_R, rng, n, df)

#' @rdname tess_continuous
#' @export
tess_beta <- function(rng, n, shape1, shape2) .Call(tessary_beta_R, rng, n, shape1, shape2)

#' @rdname tess_continuous
#' @export
tess_t <- function(rng, n, df) .Call(tessary_t_R, rng, n, df)

#' @rdname tess_continuous
#' @export
tess_f <- function(rng, n, df1, df2) .Call(tessary_f_R, rng, n, df1, df2)

#' Multivariate normal vectors
#'
#' Draws `n` vectors from the multivariate normal distribution with mean
#' `mean` and covariance `sigma`. Positive semidefinite (singular)
#' covariances are accepted.
#'
#' @param rng a generator.
#' @param n number of draws.
#' @param sigma a square covariance matrix.
#' @param mean mean vector of length `ncol(sigma)`, or `NULL` for zero.
#' @return an `n` by `ncol(sigma)` matrix, one draw per row.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_mvnorm(rng, 4, matrix(c(2, 1, 1, 2), 2), mean = c(0, 10))
#' @export
tess_mvnorm <- function(rng, n, sigma, mean = NULL) .Call(tessary_mvn_R, rng, n, sigma, mean)

#' Integers, permutations, samples and raw bytes
#'
#' `tess_int()` draws integers uniformly from `min:max`; `tess_perm()` is a
#' random permutation of `1:n`; `tess_sample()` draws `size` distinct values
#' of `1:n` (like `sample.int(n, size)`); `tess_raw()` returns random bytes.
#'
#' @param rng a generator.
#' @param n number of values (for `tess_perm()` and `tess_sample()`: the
#'   population size).
#' @param min,max the closed range of `tess_int()`.
#' @param size number of values to sample without replacement.
#' @return an integer vector (`tess_raw()`: a raw vector).
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_int(rng, 10, 1, 6)
#' tess_perm(rng, 5)
#' tess_sample(rng, 100, 3)
#' tess_raw(rng, 4)
#' @export
tess_int <- function(rng, n, min, max) .Call(tessary_int_R, rng, n, min, max)

#' @rdname tess_int
#' @export
tess_perm <- function(rng, n) .Call(tessary_perm_R, rng, n)

#' @rdname tess_int
#' @export
tess_sample <- function(rng, n, size) .Call(tessary_sample_R, rng, n, size)

#' @rdname tess_int
#' @export
tess_raw <- function(rng, n) .Call(tessary_raw_R, rng, n)
