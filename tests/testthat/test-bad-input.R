# Bad input from R never crashes or hangs: every refused call is an R error
# with a clear message in the name of the user's call, and NaN and infinite
# parameters give values of the requested length.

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
  advance_msg <- "invalid 'steps' argument: a whole number from 0 to 2^53, or up to four 32-bit words"
  stale_msg <- paste("'rng' is not usable: generators do not survive saveRDS(), save() or being sent to",
                     "another process; carry the state with tess_save() and tess_load(), or make one per",
                     "task with tess_stream()")
  cases <- list(
    # generators: not one, freed, reloaded
    list(quote(tess_unif(NULL, 1)), "'rng' must be a tessary generator, see tess_rng()"),
    list(quote(tess_unif(42, 1)), "'rng' must be a tessary generator, see tess_rng()"),
    list(quote(tess_norm(list(), 1)), "'rng' must be a tessary generator, see tess_rng()"),
    list(quote(tess_free(1)), "'rng' must be a tessary generator, see tess_rng()"),
    list(quote(tess_unif(freed, 1)), "'rng' was released by tess_free()"),
    list(quote(tess_seed(freed, 1)), "'rng' was released by tess_free()"),
    list(quote(tess_copy(freed)), "'rng' was released by tess_free()"),
    list(quote(tess_save(freed)), "'rng' was released by tess_free()"),
    list(quote(tess_jump(freed, 32)), "'rng' was released by tess_free()"),
    list(quote(tess_mvnorm(freed, 1, diag(2))), "'rng' was released by tess_free()"),
    list(quote(tess_int(stale, 1, 1, 2)), stale_msg),
    list(quote(tess_restore(stale, img)), stale_msg),
    # creation and seeding
    list(quote(tess_rng(1)), "'engine' must be a single character string"),
    list(quote(tess_rng(c("pcg64", "sfc64"))), "'engine' must be a single character string"),
    list(quote(tess_rng(NA_character_)), "'engine' must be a single character string"),
    list(quote(tess_rng("pcg65")), "unknown engine 'pcg65', see tess_engines()"),
    list(quote(tess_rng("pcg64", bitexact = NA)), "'bitexact' must be TRUE or FALSE"),
    list(quote(tess_rng("pcg64", bitexact = NULL)), "'bitexact' must be TRUE or FALSE"),
    list(quote(tess_rng(spawn_key = 1)), "'spawn_key' needs a 'seed'"),
    list(quote(tess_rng(seed = "entropy", spawn_key = 1)), "'spawn_key' needs a 'seed'"),
    list(quote(tess_rng(seed = "1")), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, NA)), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 2^32)), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, -2^31 - 1)), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 1.5)), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, c(1, 2))), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, "x")), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, integer())), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 1, 1.5)), "invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 1, "a")), "invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 1, c(1L, NA))), "invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1"),
    list(quote(tess_seed(rng, 1, 2^32)), "invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1"),
    list(quote(tess_stream(1, -1)), "invalid 'stream' argument: whole numbers from 0 to 2^32 - 1"),
    list(quote(tess_stream(1, 0.5)), "invalid 'stream' argument: whole numbers from 0 to 2^32 - 1"),
    list(quote(tess_stream(1.5, 1)), "invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1"),
    # counts: negative, NA, NaN, infinite, beyond R's vectors or a sampler's limit, not numbers
    list(quote(tess_unif(rng, -1)), "invalid 'n' argument"),
    list(quote(tess_norm(rng, NA)), "invalid 'n' argument"),
    list(quote(tess_exp(rng, NaN)), "invalid 'n' argument"),
    list(quote(tess_raw(rng, -Inf)), "invalid 'n' argument"),
    list(quote(tess_t(rng, "many", 3)), "invalid 'n' argument"),
    list(quote(tess_t(rng, numeric(), 3)), "invalid 'n' argument"),
    list(quote(tess_gamma(rng, Inf, 2)), "'n' is too large: R vectors hold at most 2^52 values"),
    list(quote(tess_raw(rng, 2^53)), "'n' is too large: R vectors hold at most 2^52 values"),
    list(quote(tess_mvnorm(rng, -1, diag(2))), "invalid 'n' argument"),
    list(quote(tess_mvnorm(rng, 2^31, diag(2))), "'n' is too large: at most 2^31 - 1 draws"),
    list(quote(tess_perm(rng, -3)), "invalid 'n' argument"),
    list(quote(tess_perm(rng, 1:3)), "invalid 'n' argument"),
    list(quote(tess_perm(rng, 2^31 - 1)), "'n' is too large: a permutation has at most 2^31 - 2 values"),
    list(quote(tess_sample_int(rng, c(5, 7, 9), 2)), "invalid 'n' argument"),
    list(quote(tess_sample(rng, 2^52 + 2, 2)), "'x' is too large: the population has at most 2^52 values"),
    list(quote(tess_sample_int(rng, 2^52 + 2, 2)), "'n' is too large: the population has at most 2^52 values"),
    list(quote(tess_sample_int(rng, 2^31, 2^31 + 1)), "cannot take a sample larger than the population when 'replace = FALSE'"),
    list(quote(tess_sample(rng, 10, -1)), "invalid 'size' argument"),
    list(quote(tess_sample(rng, 10, NA)), "invalid 'size' argument"),
    list(quote(tess_sample(rng, 10, 1:2)), "invalid 'size' argument"),
    list(quote(tess_sample(rng, 10, 11)),
         "cannot take a sample larger than the population when 'replace = FALSE'"),
    # parameters that are not numbers
    list(quote(tess_norm(rng, 2, 0, "1")), "invalid 'sd' argument"),
    # classed vectors that is.numeric() refuses: factors, dates, times
    list(quote(tess_unif(rng, factor(3))), "invalid 'n' argument"),
    list(quote(tess_norm(rng, 2, factor(1))), "invalid 'mean' argument"),
    list(quote(tess_pois(rng, 2, as.Date("2020-01-01"))), "invalid 'lambda' argument"),
    list(quote(tess_exp(rng, 2, rate = as.difftime(1, units = "secs"))), "invalid 'rate' argument"),
    list(quote(tess_gamma(rng, 2, factor(2))), "invalid 'shape' argument"),
    list(quote(tess_nbinom(rng, 2, 3, mu = factor(1))), "invalid 'mu' argument"),
    list(quote(tess_int(rng, 2, 1, Sys.time())), "invalid 'max' argument"),
    list(quote(tess_multinom(rng, 2, factor(1), 1)), "invalid 'size' argument"),
    list(quote(tess_multinom(rng, 2, 1, factor(1:2))), "invalid 'prob' argument"),
    list(quote(tess_dirichlet(rng, 2, factor(1:2))), "invalid 'alpha' argument"),
    list(quote(tess_unif(rng, sum)), "invalid 'n' argument"),
    list(quote(tess_norm(rng, 2, sum)), "invalid 'mean' argument"),
    list(quote(tess_exp(rng, 2, rate = 2, scale = 3)), "specify 'rate' or 'scale' but not both"),
    list(quote(tess_mvnorm(rng, 2, 1:4)), "'sigma' must be a numeric matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(1:6, 2))), "'sigma' must be a non-empty square matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(numeric(), 0, 0))), "'sigma' must be a non-empty square matrix"),
    list(quote(tess_mvnorm(rng, 2, matrix(letters[1:4], 2))), "'sigma' must be a numeric matrix"),
    list(quote(tess_mvnorm(rng, 2, diag(2), mean = "a")), "'mean' must be a numeric vector of length ncol(sigma)"),
    list(quote(tess_mvnorm(rng, 2, diag(2), mean = 1:3)), "'mean' must be a numeric vector of length ncol(sigma)"),
    list(quote(tess_mvnorm(rng, 2, matrix(c(NaN, 0, 0, 1), 2))), "'sigma' must contain finite values"),
    list(quote(tess_mvnorm(rng, 2, matrix(Inf, 2, 2))), "'sigma' must contain finite values"),
    # state operations
    list(quote(tess_jump(rng, NA)), "p must be a single integer"),
    list(quote(tess_jump(rng, 1e10)), "p must be a single integer"),
    list(quote(tess_jump(rng, -1)), "unsupported jump exponent (must be in [0,127])"),
    list(quote(tess_jump(tess_rng("sfc64"), 32)), "tessary_jump: only supported for pcg64, xor-family engines and ranlux++"),
    list(quote(tess_jump(rng, c(32, 64))), "p must be a single integer"),  # once jumped 2^32
    list(quote(tess_jump(rng, 64.9)), "p must be a single integer"),  # once jumped 2^64
    list(quote(tess_jump(rng, "64")), "p must be a single integer"),
    list(quote(tess_advance(rng, NA_real_)), advance_msg),
    list(quote(tess_advance(rng, NA)), advance_msg),
    list(quote(tess_advance(rng, -1)), advance_msg),
    list(quote(tess_advance(rng, 1:5)), advance_msg),
    list(quote(tess_advance(rng, 2^60)), advance_msg),
    list(quote(tess_advance(rng, c(1, 2^32))), advance_msg),
    list(quote(tess_advance(rng, 1.5)), advance_msg),
    list(quote(tess_advance(rng, numeric())), advance_msg),
    list(quote(tess_seed(rng)), "argument \"seed\" is missing, with no default"),
    list(quote(tess_stream(1)), "argument \"stream\" is missing, with no default"),
    list(quote(tess_sample(freed, 5)), "'rng' was released by tess_free()"),
    list(quote(tess_sample(freed, 5, 2, prob = 1:5)), "'rng' was released by tess_free()"),
    list(quote(tess_sample_int(stale, 5, 2, replace = NA)), stale_msg),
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
    list(quote(tess_full_mantissa(rng, NA)), "'enable' must be TRUE or FALSE"),
    list(quote(tess_full_mantissa(rng, "maybe")), "'enable' must be TRUE or FALSE"),
    # corrupt images
    list(quote(tess_restore(rng, "abc")), "'image' must be a raw vector from tess_save()"),
    list(quote(tess_restore(rng, raw())), "tessary deserialize: invalid arguments"),
    list(quote(tess_restore(rng, img[1:1431])), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 0, 2))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 4, 15))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 264, c(145, 0, 0, 0)))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 268, c(255, 255, 255, 255)))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_restore(rng, patch(img, 24, 0))), "tessary deserialize: corrupt state buffer"),  # even increment
    list(quote(tess_restore(tess_rng("sfc64"), img)), "tessary deserialize: engine mismatch"),
    list(quote(tess_load(raw(3))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_load(1:1432)), "'image' must be a raw vector from tess_save()"),
    list(quote(tess_load(patch(img, 4, 99))), "tessary deserialize: corrupt state buffer"),
    list(quote(tess_load(patch(img, 0, 0))), "tessary deserialize: corrupt state buffer")
  )
  for (case in cases) {
    err <- tryCatch(suppressWarnings(eval(case[[1]])), error = identity)
    expect_s3_class(err, "error")
    expect_identical(conditionMessage(err), case[[2]], info = deparse(case[[1]]))
    # The error names the user's call, never an internal helper.
    expect_identical(conditionCall(err)[[1]], case[[1]][[1]], info = deparse(case[[1]]))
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
    quote(tess_mvnorm(rng, 5, matrix(1, 2, 2), mean = c(NaN, Inf))))
  for (case in cases) {
    x <- suppressWarnings(eval(case))
    expect_equal(NROW(x), 5, info = deparse(case))
  }
  # Zero counts: empty results of the right type.
  expect_identical(tess_unif(rng, 0), numeric())
  expect_identical(tess_int(rng, 0, 1, 3), integer())
  expect_identical(tess_raw(rng, 0), raw())
  expect_identical(tess_perm(rng, 0), integer())
  expect_identical(dim(tess_mvnorm(rng, 0, diag(3))), c(0L, 3L))
  # Zero values with parameters of length 0 are empty, as in R (the
  # rpois(length(x), x) idiom), and draw nothing; a wrong type stays wrong.
  twin <- tess_copy(rng)
  empty <- list(
    list(quote(tess_pois(rng, 0, numeric(0))), integer()),
    list(quote(tess_binom(rng, 0, numeric(0), numeric(0))), integer()),
    list(quote(tess_geom(rng, 0, numeric(0))), integer()),
    list(quote(tess_nbinom(rng, 0, numeric(0), mu = numeric(0))), integer()),
    list(quote(tess_hyper(rng, 0, numeric(0), 1, integer(0))), integer()),
    list(quote(tess_int(rng, 0, integer(0), 1)), integer()),
    list(quote(tess_norm(rng, 0, numeric(0))), numeric()),
    list(quote(tess_unif(rng, 0, numeric(0), numeric(0))), numeric()),
    list(quote(tess_gamma(rng, 0, numeric(0))), numeric()),
    list(quote(tess_exp(rng, 0, rate = numeric(0))), numeric()),
    list(quote(tess_cauchy(rng, 0, numeric(0))), numeric()),
    list(quote(tess_beta(rng, 0, numeric(0), numeric(0))), numeric()))
  for (case in empty) expect_identical(eval(case[[1]]), case[[2]], info = deparse(case[[1]]))
  expect_identical(tess_unif(rng, 3), tess_unif(twin, 3))
  expect_error(tess_pois(rng, 0, "a"), "invalid 'lambda' argument", fixed = TRUE)
})

test_that("bad bounds per value are NA at their place, the other values as without them", {
  # Long bound vectors with no short period: a bad bound at an even or odd
  # place, past the first few thousand values, as doubles and as integers.
  n <- 5000
  lo <- rep(c(1, -3), n / 2)
  hi <- 6 + seq_len(n)
  bad <- function(i, what, v) {
    if (what == "min") lo[i] <- v else hi[i] <- v
    list(lo = lo, hi = hi, at = i)
  }
  cases <- list(bad(4001, "max", NA), bad(4002, "min", -2^31), bad(3, "max", 1.5), bad(4999, "min", 1e10),
                bad(5000, "max", 2^31), bad(2500, "max", -4), bad(2, "min", NaN))
  as_int <- function(case) list(lo = as.integer(case$lo), hi = as.integer(case$hi), at = case$at)
  cases <- c(cases, lapply(cases[c(1, 6, 7)], as_int),
             list(list(lo = as.integer(lo), hi = replace(hi, 4321, 1e10), at = 4321)))  # integer min, double max
  for (case in cases) {
    rng <- tess_rng(seed = 3)
    ref <- tess_copy(rng)
    expect_warning(x <- tess_int(rng, n, case$lo, case$hi), "NAs produced")
    expect_identical(which(is.na(x)), as.integer(case$at))
    expect_identical(x[-case$at], tess_int(ref, n - 1, lo[-case$at], hi[-case$at]))
    expect_identical(tess_raw(rng, 16), tess_raw(ref, 16))
  }
  # The same bounds, all good: value i within its own bounds.
  x <- tess_int(tess_rng(seed = 3), n, lo, hi)
  expect_true(all(x >= lo & x <= hi))
})
