client_draws <- function(seed, n) .Call(client_draws_c, as.integer(seed), as.integer(n))
client_u01_from <- function(rng, n) .Call(client_u01_from_c, rng, as.integer(n))
client_samplers_from <- function(rng, n, mu, sigma, scale, m, k, bound, lambda, size, p)
  .Call(client_samplers_from_c, rng, as.integer(n), as.double(c(mu, sigma, scale, m, k, bound, lambda, size, p)))
