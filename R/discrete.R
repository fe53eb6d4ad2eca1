#' Discrete distributions
#'
#' Samplers of the Poisson, binomial, geometric, negative binomial and
#' hypergeometric distributions, with the arguments of R's [rpois()],
#' [rbinom()], [rgeom()], [rnbinom()] and [rhyper()]. Each takes the
#' generator first and returns `n` counts (`nn` for `tess_hyper`).
#'
#' @section Values and types:
#' Counts are an integer vector, as in R; when a value does not fit R's
#' integers (above 2147483647) the whole result is a double vector, as
#' `rpois(1, 1e10)` is (values above 2^53 are rounded to the nearest
#' double).
#'
#' @section Parameters and recycling:
#' Parameters recycle over the values as in [rpois()] (see
#' [tess_continuous] for the rule); a parameter that is not numeric is an
#' error naming the argument ("invalid 'lambda' argument"). A value whose
#' parameters are `NA`, `NaN` or outside the law's range is `NA` with R's
#' warning "NAs produced", as in R, and takes no random words (the other
#' values are those of the request without it): a negative `lambda`, a
#' binomial or hypergeometric count that is negative or not a whole number,
#' a probability outside \[0, 1\] (outside (0, 1\] for the geometric and
#' negative binomial laws), a negative binomial `size` that is not positive
#' and finite, a negative or infinite `mu`, `k > m + n`, and the library's
#' limits: `lambda` above 2^60, binomial sizes and urns (`m + n`) above
#' 2^53, a geometric `prob` below 2^-57 (whose values could pass 2^63), a
#' negative binomial mean above 2^60. A parameter of length 0 makes every
#' value `NA` with the warning, as in [rpois()]; with `n = 0` the result is
#' empty.
#'
#' Reproducibility: the values are those of the library's samplers with
#' parameters per value (`tessary_poisson_v`, `tessary_binomial_v`,
#' `tessary_geometric_v`, `tessary_nbinom_v` or `tessary_nbinom_mu_v`,
#' `tessary_hyper_v`), which choose their method from the request alone, so
#' the same request gives the same values from R, from C and from the
#' command-line tool. A single parameter, or a vector whose elements are
#' all equal, is exactly one single-parameter call (`tessary_poisson`, ...)
#' for all values. The rule that decides the numbers of other vectors
#' (short periods, few distinct sets, cells, pieces and their thresholds)
#' is stated in the package's docs/reproducibility.md, section "Parameters
#' per value". The library chooses its method per call from the number of
#' values asked for (a table for long calls), so the values of a call
#' depend on `n`: `tess_pois(rng, 2000, 4)` is not two calls of 1000.
#'
#' @section Degenerate parameters:
#' As in R: `lambda = 0` gives 0; binomial `size = 0` or `prob = 0` gives 0
#' and `prob = 1` gives `size`; geometric `prob = 1` gives 0; negative
#' binomial `prob = 1` or `mu = 0` gives 0; a hypergeometric draw of
#' `k = 0` balls, or from an urn without white balls, gives 0, one of all
#' the balls gives `m`. These take no random words.
#'
#' @section Interrupts:
#' A request is one library call, which an interrupt cannot stop (one call
#' with parameters per value is not interruptible either; splitting it
#' would change its values). An interrupted call leaves the generator as it
#' was.
#'
#' @param rng a generator from [tess_rng()].
#' @param n number of values (a vector of length above 1: its length); for
#'   `tess_hyper` the number of black balls, as in [rhyper()].
#' @param nn number of values of `tess_hyper` (a vector: its length).
#' @param lambda mean of the Poisson distribution, in \[0, 2^60\].
#' @param size number of trials (binomial, a whole number up to 2^53), or
#'   target number of successes (negative binomial, real and above 0).
#' @param prob success probability.
#' @param mu mean of the negative binomial distribution (give `prob` or
#'   `mu`).
#' @param m,k numbers of white balls and of balls drawn.
#' @return an integer vector, or a double vector when a value does not fit.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_pois(rng, 5, 4)
#' tess_pois(rng, 3, lambda = c(0.5, 50, 5000))
#' tess_binom(rng, 5, size = 20, prob = 0.3)
#' tess_geom(rng, 5, 0.1)
#' tess_nbinom(rng, 5, size = 2, mu = 5)
#' tess_hyper(rng, 5, m = 50, n = 50, k = 30)
#' @name tess_discrete
NULL

#' @rdname tess_discrete
#' @export
tess_pois <- function(rng, n, lambda)
  .Call(tess_pois_R, rng, n, lambda)

#' @rdname tess_discrete
#' @export
tess_binom <- function(rng, n, size, prob)
  .Call(tess_binom_R, rng, n, size, prob)

#' @rdname tess_discrete
#' @export
tess_geom <- function(rng, n, prob)
  .Call(tess_geom_R, rng, n, prob)

#' @rdname tess_discrete
#' @export
tess_nbinom <- function(rng, n, size, prob, mu) {
  if (missing(mu) != missing(prob))  # one of them: C checks the arguments in the name of this call
    return(if (missing(mu)) .Call(tess_nbinom_R, rng, n, size, prob, FALSE)
           else .Call(tess_nbinom_R, rng, n, size, mu, TRUE))
  call <- sys.call()
  .check_rng(rng)
  .count(n)
  .param(size, "size")
  .fail(if (missing(mu)) "specify 'prob' or 'mu'" else "'prob' and 'mu' both specified", call)
}

#' @rdname tess_discrete
#' @export
tess_hyper <- function(rng, nn, m, n, k)
  .Call(tess_hyper_R, rng, nn, m, n, k)

#' Multinomial and Dirichlet vectors
#'
#' `tess_multinom()` draws `n` vectors of counts as [rmultinom()]: a `K` by
#' `n` integer matrix, one draw per column (row names from `names(prob)`);
#' `tess_dirichlet()` draws `n` vectors from the Dirichlet distribution: an
#' `n` by `K` double matrix, one draw per row (as [tess_mvnorm()]), column
#' names from `names(alpha)`.
#'
#' Each is one library call (`tessary_multinomial`, `tessary_dirichlet`),
#' with the values of the library and the command-line tool, and cannot be
#' interrupted. `prob` is normalised by its sum; it must be finite, not
#' negative and not all 0 (R's messages "NA in probability vector",
#' "negative probability", "no positive probabilities"). `size` is a whole
#' number from 0 to 2^53 (`size = 0` gives zeros and draws nothing); counts
#' above R's integers make a double matrix. `alpha` must be finite and
#' above 0.
#'
#' Two differences from [rmultinom()], which keep the conventions of the
#' other `tess_*` functions: an `n` of length above 1 stands for its length
#' (`rmultinom(c(5, 6), 10, p)` takes the first element and draws 5 vectors,
#' `tess_multinom(rng, c(5, 6), 10, p)` draws 2), and a `size` that is not a
#' whole number is an error (`rmultinom` truncates 5.5 to 5).
#'
#' @param rng a generator.
#' @param n number of draws, at most 2^31 - 1 (a vector of length above 1:
#'   its length).
#' @param size number of objects put into the `K` boxes.
#' @param prob the boxes' weights.
#' @param alpha the Dirichlet concentration parameters.
#' @return `tess_multinom()`: a `K` by `n` matrix of counts;
#'   `tess_dirichlet()`: an `n` by `K` matrix whose rows sum to 1.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_multinom(rng, 3, size = 10, prob = c(a = 1, b = 2, c = 7))
#' tess_dirichlet(rng, 2, alpha = c(1, 2, 3))
#' @export
tess_multinom <- function(rng, n, size, prob) {
  x <- .Call(tess_multinom_R, rng, n, size, prob)  # checks in the name of this call
  if (!is.null(names(prob))) rownames(x) <- names(prob)
  x
}

#' @rdname tess_multinom
#' @export
tess_dirichlet <- function(rng, n, alpha) {
  x <- .Call(tess_dirichlet_R, rng, n, alpha)  # checks in the name of this call
  if (!is.null(names(alpha))) colnames(x) <- names(alpha)
  x
}

#' Cauchy, logistic and Laplace distributions
#'
#' Location-scale samplers with the arguments of [rcauchy()] and [rlogis()];
#' the Laplace (double exponential) distribution, which base R lacks, takes
#' the same ones (density `exp(-abs(x - location) / scale) / (2 * scale)`).
#'
#' Parameters recycle as in [tess_continuous], through the library's
#' `tessary_cauchy_v`, `tessary_logistic_v` and `tessary_laplace_v`; a
#' single parameter, or equal ones, is one call of `tessary_cauchy`,
#' `tessary_logistic` or `tessary_laplace` (the library's and the
#' command-line tool's values), and the rule for other vectors is in
#' docs/reproducibility.md ("Parameters per value"). As in R, `scale = 0`
#' or an infinite `location` gives `location`; a negative or infinite
#' `scale`, or an `NA` parameter, gives `NaN` for its value with the
#' warning "NAs produced", and that value takes no random words. A request
#' is one call, which an interrupt cannot stop.
#'
#' @param rng a generator.
#' @param n number of values (a vector of length above 1: its length).
#' @param location,scale location and scale (scale at least 0).
#' @return a double vector.
#' @examples
#' rng <- tess_rng(seed = 1)
#' tess_cauchy(rng, 3)
#' tess_logis(rng, 3, location = 2, scale = 0.5)
#' tess_laplace(rng, 3, scale = c(1, 10, 100))
#' @export
tess_cauchy <- function(rng, n, location = 0, scale = 1)
  .Call(tess_cauchy_R, rng, n, location, scale)

#' @rdname tess_cauchy
#' @export
tess_logis <- function(rng, n, location = 0, scale = 1)
  .Call(tess_logistic_R, rng, n, location, scale)

#' @rdname tess_cauchy
#' @export
tess_laplace <- function(rng, n, location = 0, scale = 1)
  .Call(tess_laplace_R, rng, n, location, scale)
