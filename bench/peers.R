# The R side of bench/compare: a loop that reads one request per line on
# standard input, "<system> <case> <n> <seconds>", times the call and answers
# with the median seconds per call (NA when the system has no such call).
# Systems: rbase (R's own generators) and rtess (tessary's R front end, when
# a library path to the installed package is given as the first argument).
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args) >= 1) args[[1]] else ""
have_tess <- nzchar(lib)
if (have_tess) {
  suppressPackageStartupMessages(library(tessary, lib.loc = lib))
  g <- tess_rng(seed = 12345)
}
set.seed(12345)
now <- if (requireNamespace("bench", quietly = TRUE)) function() as.numeric(bench::hires_time()) else
  function() proc.time()[["elapsed"]]
have_mass <- requireNamespace("MASS", quietly = TRUE)
d <- 10L
Sigma <- matrix(0.3, d, d)
diag(Sigma) <- 1
mu <- rep(0, d)

# The memory-write floor: a vector of n doubles overwritten in place.
floor_fn <- local({
  x <- numeric(0)
  function(n) {
    if (length(x) != n) x <<- numeric(n)
    x[] <<- 1
    invisible(NULL)
  }
})

# The per-value Poisson means and the weights of bench/cases.h.
pois_means <- function(n) 0.5 + (((seq_len(n) - 1) * 7919) %% 1000) / 10
# parameters all different (period 1000003), as bench/cases.h's own_params
own_params <- function(n, lo, hi) lo + (hi - lo) * ((((seq_len(n) - 1) * 7919) %% 1000003) / 1000003)
own <- list()
own_of <- function(kind, n) {
  key <- paste(kind, n)
  if (is.null(own[[key]])) own[[key]] <<- if (kind %in% c("pois", "wide")) own_params(n, 0.5, 100.4) else own_params(n, 0.05, 0.95)
  own[[key]]
}
# integer bounds 1..k per value, k all different (1..1000), as bench/cases.h's own_bounds
own_bounds <- function(n) {
  key <- paste("int", n)
  if (is.null(own[[key]])) own[[key]] <<- as.integer(1 + floor(1000 * ((((seq_len(n) - 1) * 7919) %% 1000003) / 1000003)))
  own[[key]]
}
# few distinct means in no period, as bench/cases.h's distinct_means
distinct_means <- function(n) {
  key <- paste("distinct", n)
  if (is.null(own[[key]])) own[[key]] <<- c(2, 5, 9, 14, 20, 33, 50, 80)[((((seq_len(n) - 1) * 7919) %% 1000003) %% 8) + 1]
  own[[key]]
}
choice_weights <- function(k) 1 + (((seq_len(k) - 1) * 7919) %% 97)
w1000 <- choice_weights(1000)
w100000 <- choice_weights(100000)
means <- list()

calls <- list(
  rbase = list(
    u01 = function(n) runif(n),
    norm = function(n) rnorm(n),
    exp = function(n) rexp(n),
    gamma_2 = function(n) rgamma(n, 2),
    "gamma_0.5" = function(n) rgamma(n, 0.5),
    beta_2_3 = function(n) rbeta(n, 2, 3),
    "beta_0.5_0.5" = function(n) rbeta(n, 0.5, 0.5),
    t_5 = function(n) rt(n, 5),
    int_100 = function(n) sample.int(100L, n, replace = TRUE),
    int_1e9 = function(n) sample.int(1e9, n, replace = TRUE),
    int_own = function(n) { k <- own_bounds(n); 1L + as.integer(floor(runif(n) * k)) },
    perm_1e6 = function(n) sample.int(1e6),
    # R at its best setting: its hash method, which by default it takes only
    # above n = 10^7; and R's default method beside it.
    sample_1e3_of_1e7 = function(n) sample.int(1e7, 1000L, useHash = TRUE),
    sample_1e3_of_1e7_rdefault = function(n) sample.int(1e7, 1000L),
    mvn_d10 = if (have_mass) function(n) MASS::mvrnorm(1e5, mu, Sigma),
    pois_4 = function(n) rpois(n, 4),
    pois_100 = function(n) rpois(n, 100),
    pois_each = function(n) {
      key <- as.character(n)
      if (is.null(means[[key]])) means[[key]] <<- pois_means(n)
      rpois(n, means[[key]])
    },
    pois_period3 = function(n) rpois(n, c(3, 10, 40)),
    pois_own = function(n) rpois(n, own_of("pois", n)),
    binom_own = function(n) rbinom(n, 100, own_of("binom", n)),
    pois_distinct = function(n) rpois(n, distinct_means(n)),
    geom_own = function(n) rgeom(n, own_of("p", n)),
    nbinom_own = function(n) rnbinom(n, 10, own_of("p", n)),
    norm_own = function(n) rnorm(n, own_of("wide", n), own_of("p", n)),
    unif_own = function(n) runif(n, 0, own_of("wide", n)),
    exp_own = function(n) rexp(n, 1 / own_of("p", n)),
    gamma_own = function(n) rgamma(n, own_of("wide", n)),
    beta_own = function(n) rbeta(n, own_of("wide", n), 2),
    "binom_20_0.3" = function(n) rbinom(n, 20, 0.3),
    "binom_1000_0.5" = function(n) rbinom(n, 1000, 0.5),
    "geom_0.1" = function(n) rgeom(n, 0.1),
    choice_1e3 = function(n) sample.int(1000L, n, replace = TRUE, prob = w1000),
    choice_1e3_of_1e5 = function(n) sample.int(100000L, 1000L, prob = w100000),
    norm_one = function(n) for (i in 1:1000) rnorm(1),
    sample_3_of_10 = function(n) for (i in 1:1000) sample.int(10L, 3L),
    multinom_100_10 = function(n) rmultinom(100L, 100L, rep(0.1, 10)),
    multinom_1e6_1e3 = function(n) rmultinom(10000L, 1000000L, rep(0.001, 1000)),
    floor = floor_fn,
    alloc_write = function(n) rep.int(1, n),
    u01_fresh = function(n) runif(n),
    norm_fresh = function(n) rnorm(n)
  ),
  rtess = if (have_tess) list(
    u01 = function(n) tess_unif(g, n),
    norm = function(n) tess_norm(g, n),
    exp = function(n) tess_exp(g, n),
    gamma_2 = function(n) tess_gamma(g, n, 2),
    "gamma_0.5" = function(n) tess_gamma(g, n, 0.5),
    beta_2_3 = function(n) tess_beta(g, n, 2, 3),
    "beta_0.5_0.5" = function(n) tess_beta(g, n, 0.5, 0.5),
    t_5 = function(n) tess_t(g, n, 5),
    int_100 = function(n) tess_int(g, n, 1L, 100L),
    int_1e9 = function(n) tess_int(g, n, 1L, 1000000000L),
    int_own = function(n) tess_int(g, n, 1L, own_bounds(n)),
    perm_1e6 = function(n) tess_perm(g, 1000000L),
    sample_1e3_of_1e7 = function(n) tess_sample(g, 10000000L, 1000L),
    sample_1e3_of_1e7_rdefault = function(n) tess_sample(g, 10000000L, 1000L),
    mvn_d10 = function(n) tess_mvnorm(g, 100000L, Sigma, mu),
    norm_one = function(n) for (i in 1:1000) tess_norm(g, 1),
    sample_3_of_10 = function(n) for (i in 1:1000) tess_sample_int(g, 10L, 3L),
    multinom_100_10 = function(n) tess_multinom(g, 100L, 100L, rep(0.1, 10)),
    multinom_1e6_1e3 = function(n) tess_multinom(g, 10000L, 1000000L, rep(0.001, 1000)),
    pois_4 = function(n) tess_pois(g, n, 4),
    pois_100 = function(n) tess_pois(g, n, 100),
    pois_each = function(n) {
      key <- as.character(n)
      if (is.null(means[[key]])) means[[key]] <<- pois_means(n)
      tess_pois(g, n, means[[key]])
    },
    pois_period3 = function(n) tess_pois(g, n, c(3, 10, 40)),
    pois_own = function(n) tess_pois(g, n, own_of("pois", n)),
    binom_own = function(n) tess_binom(g, n, 100, own_of("binom", n)),
    pois_distinct = function(n) tess_pois(g, n, distinct_means(n)),
    geom_own = function(n) tess_geom(g, n, own_of("p", n)),
    nbinom_own = function(n) tess_nbinom(g, n, 10, own_of("p", n)),
    norm_own = function(n) tess_norm(g, n, own_of("wide", n), own_of("p", n)),
    unif_own = function(n) tess_unif(g, n, 0, own_of("wide", n)),
    exp_own = function(n) tess_exp(g, n, 1 / own_of("p", n)),
    gamma_own = function(n) tess_gamma(g, n, own_of("wide", n)),
    beta_own = function(n) tess_beta(g, n, own_of("wide", n), 2),
    "binom_20_0.3" = function(n) tess_binom(g, n, 20, 0.3),
    "binom_1000_0.5" = function(n) tess_binom(g, n, 1000, 0.5),
    "geom_0.1" = function(n) tess_geom(g, n, 0.1),
    choice_1e3 = function(n) tess_sample_int(g, 1000L, n, replace = TRUE, prob = w1000),
    choice_1e3_of_1e5 = function(n) tess_sample_int(g, 100000L, 1000L, prob = w100000),
    u01_fresh = function(n) tess_unif(g, n),
    norm_fresh = function(n) tess_norm(g, n)
  ) else list()
)

con <- file("stdin")
open(con)
cat("ready\n")
flush(stdout())
repeat {
  line <- readLines(con, n = 1)
  if (length(line) == 0 || line == "quit") break
  p <- strsplit(line, " ", fixed = TRUE)[[1]]
  f <- calls[[p[[1]]]][[p[[2]]]]
  if (is.null(f)) {
    cat("NA\n")
    flush(stdout())
    next
  }
  n <- as.integer(p[[3]])
  budget <- as.numeric(p[[4]])
  f(n)  # warm-up
  times <- numeric(0)
  total <- 0
  while (length(times) < 3 || (total < budget && length(times) < 10000)) {
    t0 <- now()
    f(n)
    t <- now() - t0
    times <- c(times, t)
    total <- total + t
  }
  cat(sprintf("%.9g\n", median(times)))
  flush(stdout())
}
