# Bad input from R never crashes or hangs: every refused call is an R error
# with a clear message, and parameters the library accepts (NaN, Inf) give
# values of the requested length.

bad_input_image <- function() tess_save(tess_rng("pcg64", seed = 5))

patch <- function(image, offset, bytes) {
  image[offset + seq_along(bytes)] <- as.raw(bytes)
  image
}

test_that("refused calls raise their error", {
  rng <- tess_rng("pcg64", seed = 1)
  freed <- tess_rng("sfc64", seed = 1)
  tess_free(freed)
  stale <- unserialize(serialize(tess_rng(seed = 1), NULL))  # a reloaded pointer is null
  img <- bad_input_image()
  cases <- list(
    # generators: not one, freed, reloaded
    list(quote(tess_unif(NULL, 1)), "RNG pointer is NULL"),
    list(quote(tess_unif(42, 1)), "RNG pointer is NULL"),
    list(quote(tess_norm(list(), 1)), "RNG pointer is NULL"),
    list(quote(tess_unif(freed, 1)), "RNG pointer is NULL"),
    list(quote(tess_seed(freed, 1)), "RNG pointer is NULL"),
    list(quote(tess_copy(freed)), "RNG pointer is NULL"),
    list(quote(tess_save(freed)), "RNG pointer is NULL"),
    list(quote(tess_jump(freed, 32)), "RNG pointer is NULL"),
    list(quote(tess_mvnorm(freed, 1, diag(2))), "RNG pointer is NULL"),
    list(quote(tess_int(stale, 1, 1, 2)), "RNG pointer is NULL"),
    list(quote(tess_restore(stale, img)), "RNG pointer is NULL"),
    # creation and seeding
    list(quote(tess_rng(1)), "engine must be a single character string"),
    list(quote(tess_rng(c("pcg64", "sfc64"))), "engine must be a single character string"),
    list(quote(tess_rng(NA_character_)), "unknown engine name (spelling error in requested engine)"),
    list(quote(tess_rng("pcg65")), "unknown engine name (spelling error in requested engine)"),
    list(quote(tess_rng("pcg64", bitexact = NA)), "bitexact must be TRUE or FALSE"),
    list(quote(tess_rng("pcg64", bitexact = NULL)), "bitexact must be TRUE or FALSE"),
    list(quote(tess_seed(rng, NA)), "seed must be a non-NA integer"),
    list(quote(tess_seed(rng, 2^40)), "seed must be a non-NA integer"),
    list(quote(tess_seed(rng, "x")), "seed must be a non-NA integer"),
    list(quote(tess_seed(rng, integer())), "seed must be a non-NA integer"),
    list(quote(tess_seed(rng, 1, 1.5)), "spawn_key must be an integer vector"),
    list(quote(tess_seed(rng, 1, "a")), "spawn_key must be an integer vector"),
    list(quote(tess_seed(rng, 1, c(1L, NA))), "spawn_key must not contain NA"),
    # counts: negative, NA, NaN, infinite, beyond 32 bits, not numbers
    list(quote(tess_unif(rng, -1)), "n must be non-negative"),
    list(quote(tess_norm(rng, NA)), "n must be non-negative"),
    list(quote(tess_exp(rng, NaN)), "n must be non-negative"),
    list(quote(tess_gamma(rng, Inf, 2)), "n must be non-negative"),
    list(quote(tess_beta(rng, 2^31, 1, 1)), "n must be non-negative"),
    list(quote(tess_raw(rng, -Inf)), "n must be non-negative"),
    list(quote(tess_int(rng, 1e10, 1, 2)), "n must be non-negative"),
    list(quote(tess_perm(rng, -3)), "n must be non-negative"),
    list(quote(tess_t(rng, "many", 3)), "n must be non-negative"),
    list(quote(tess_mvnorm(rng, -1, diag(2))), "n must be non-negative"),
    list(quote(tess_sample(rng, 10, -1)), "k must be non-negative"),
    list(quote(tess_sample(rng, 10, NA)), "k must be non-negative"),
    list(quote(tess_sample(rng, 10, 11)), "invalid arguments to tessary_sample"),
    # parameters the library refuses
    list(quote(tess_unif(rng, 2, 1, 1)), "invalid arguments to tessary_unif"),
    list(quote(tess_unif(rng, 2, Inf, Inf)), "invalid arguments to tessary_unif"),
    list(quote(tess_norm(rng, 2, 0, 0)), "invalid arguments to tessary_normal"),
    list(quote(tess_norm(rng, 2, 0, -Inf)), "invalid arguments to tessary_normal"),
    list(quote(tess_exp(rng, 2, rate = -1)), "invalid arguments to tessary_exp"),
    list(quote(tess_gamma(rng, 2, shape = 0)), "invalid arguments to tessary_gamma"),
    list(quote(tess_gamma(rng, 2, shape = 1, rate = Inf)), "invalid arguments to tessary_gamma"),
    list(quote(tess_chisq(rng, 2, -1)), "invalid arguments to tessary_chi2"),
    list(quote(tess_beta(rng, 2, 1, -Inf)), "invalid arguments to tessary_beta"),
    list(quote(tess_t(rng, 2, 0)), "invalid arguments to tessary_t"),
    list(quote(tess_f(rng, 2, 1, 0)), "invalid arguments to tessary_f"),
    list(quote(tess_weibull(rng, 2, -2)), "invalid arguments to tessary_weibull"),
    list(quote(tess_pareto(rng, 2, 1, 0)), "invalid arguments to tessary_pareto"),
    list(quote(tess_int(rng, 2, 5, 1)), "tessary int: m must be <= n"),
    list(quote(tess_int(rng, 2, 1, NA)), "tessary int: m must be <= n"),
    list(quote(tess_mvnorm(rng, 2, 1:4)), "Sigma must be a matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(1:6, 2))), "Sigma must be a non-empty square matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(numeric(), 0, 0))), "Sigma must be a non-empty square matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(letters[1:4], 2))), "Sigma must be numeric"),
    list(quote(tess_mvnorm(rng, 2, diag(2), mean = "a")), "mu must be numeric"),
    list(quote(tess_mvnorm(rng, 2, diag(2), mean = 1:3)), "mu length must match Sigma"),
    list(quote(tess_mvnorm(rng, 2, matrix(c(NaN, 0, 0, 1), 2))), "tessary mvn: invalid arguments"),
    list(quote(tess_mvnorm(rng, 2, matrix(Inf, 2, 2))), "tessary mvn: invalid arguments"),
    # state operations
    list(quote(tess_jump(rng, NA)), "p must be a single integer"),
    list(quote(tess_jump(rng, 1e10)), "p must be a single integer"),
    list(quote(tess_jump(rng, -1)), "unsupported jump exponent (must be in [0,127])"),
    list(quote(tess_jump(tess_rng("sfc64"), 32)), "tessary_jump: only supported for pcg64, xor-family engines and ranlux++"),
    list(quote(tess_advance(rng, NA_real_)), "delta must contain finite values"),
    list(quote(tess_advance(rng, NA)), "delta must be a numeric vector"),
    list(quote(tess_advance(rng, -1)), "delta entries must be in [0, 2^32-1]"),
    list(quote(tess_advance(rng, 1:5)), "delta must have length between 1 and 4"),
    list(quote(tess_advance(tess_rng("x256++"), 1)), "tessary advance: only supported for pcg64"),
    list(quote(tess_set_state(rng, "a")), "state must be a numeric vector"),
    list(quote(tess_set_state(rng, c(1, 2, 3))), "state must have even length (32-bit words)"),
    list(quote(tess_set_state(rng, numeric())), "state must have even length (32-bit words)"),
    list(quote(tess_set_state(rng, c(NaN, 0))), "state must contain finite values"),
    list(quote(tess_set_state(rng, c(1.5, 0))), "state entries must be whole numbers"),
    list(quote(tess_set_state(rng, c(2^32, 0))), "state entries must be in [0, 2^32-1]"),
    list(quote(tess_set_state(rng, c(1, 0))), "tessary set_state: wrong nstate for this engine"),
    list(quote(tess_set_state(tess_rng("x128+"), c(0, 0, 0, 0))), "tessary set_state: all-zero state is invalid"),
    list(quote(tess_set_state(tess_rng("squares"), c(1, 0, 0, 0))), "tessary set_state: squares key must be non-zero"),
    list(quote(tess_set_key(tess_rng("squares"), 0)), "tessary squares_set_key: key must be non-zero"),
    list(quote(tess_set_inc(rng, Inf)), "inc must contain finite values"),
    list(quote(tess_set_inc(rng, 2)), "tessary pcg64_set_inc: increment must be odd"),
    list(quote(tess_set_weyl(rng, 1)), "tessary cwg128_set_weyl: engine is not cwg128"),
    list(quote(tess_set_nonce(tess_rng("chacha20"), list(1))), "nonce must be a numeric vector"),
    list(quote(tess_full_mantissa(rng, NA)), "enable must be TRUE or FALSE"),
    list(quote(tess_full_mantissa(rng, "maybe")), "enable must be TRUE or FALSE"),
    # corrupt images
    list(quote(tess_restore(rng, "abc")), "raw_state must be a raw vector"),
    list(quote(tess_restore(rng, raw())), "tessary deserialize: invalid arguments"),
    list(quote(tess_restore(rng, img[1:1431])), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 0, 2))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 4, 15))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 264, c(145, 0, 0, 0)))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 268, c(255, 255, 255, 255)))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 24, 0))), "tessary deserialize: corrupt state buffer"),  # even increment
    list(quote(tess_restore(tess_rng("sfc64"), img)), "tessary deserialize: engine mismatch"),
    list(quote(tess_load(raw(3))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_load(1:1432)), "image must be a raw vector from tess_save()"),
    list(quote(tess_load(patch(img, 4, 99))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_load(patch(img, 0, 0))), "tessary deserialize: corrupt state buffer")
  )
  for (case in cases) {
    expect_error(suppressWarnings(eval(case[[1]])), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
  }
  # Nothing above changed the generator that refused the calls.
  expect_identical(tess_unif(rng, 3), tess_unif(tess_rng("pcg64", seed = 1), 3))
})

test_that("NaN and infinite parameters give values, never a hang", {
  rng <- tess_rng(seed = 2)
  cases <- list(
    quote(tess_norm(rng, 5, NaN, 1)), quote(tess_norm(rng, 5, 0, NaN)), quote(tess_norm(rng, 5, 0, Inf)),
    quote(tess_unif(rng, 5, NaN, 1)), quote(tess_unif(rng, 5, -Inf, 0)),
    quote(tess_exp(rng, 5, rate = 0)), quote(tess_exp(rng, 5, scale = NaN)),
    quote(tess_gamma(rng, 5, shape = NaN)), quote(tess_gamma(rng, 5, shape = Inf)),
    quote(tess_gamma(rng, 5, shape = 1e-300)), quote(tess_chisq(rng, 5, NaN)),
    quote(tess_beta(rng, 5, NaN, 1)), quote(tess_beta(rng, 5, Inf, 1)), quote(tess_beta(rng, 5, 1e-300, 1e-300)),
    quote(tess_t(rng, 5, NaN)), quote(tess_t(rng, 5, Inf)), quote(tess_f(rng, 5, Inf, NaN)),
    quote(tess_lnorm(rng, 5, Inf, 1)), quote(tess_gumbel(rng, 5, NaN, 1)),
    quote(tess_pareto(rng, 5, Inf, NaN)), quote(tess_weibull(rng, 5, NaN)), quote(tess_weibull(rng, 5, 1e-300)),
    quote(tess_skewnorm(rng, 5, 0, 1, NaN)), quote(tess_skewnorm(rng, 5, 0, 1, Inf)),
    quote(tess_mvnorm(rng, 5, matrix(-1, 2, 2), mean = c(NaN, Inf))),
    quote(tess_norm(rng, 5, numeric(), 1)))
  for (case in cases) {
    x <- eval(case)
    expect_equal(NROW(x), 5, info = deparse(case))
  }
  # Zero counts: empty results of the right type.
  expect_identical(tess_unif(rng, 0), numeric())
  expect_identical(tess_int(rng, 0, 1, 3), integer())
  expect_identical(tess_raw(rng, 0), raw())
  expect_identical(tess_perm(rng, 0), integer())
  expect_identical(dim(tess_mvnorm(rng, 0, diag(3))), c(0L, 3L))
})
