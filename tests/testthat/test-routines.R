# The package's base .Call routines, called as other packages and programs
# call them: through the registration table, by position, with R's own
# coercions. These tests stay apart from the tess_*() tests, which go through
# the R functions and their own routines.

routines <- getDLLRegisteredRoutines("tessary")$.Call
call_r <- function(name, ...) .Call(routines[[name]], ...)
msg_of <- function(expr) tryCatch({ force(expr); NA_character_ }, error = conditionMessage)

base_table <- c(
  tessary_create_R = 2, tessary_seed_R = 3, tessary_randomize_R = 1, tessary_duplicate_R = 1,
  tessary_full_mantissa_R = 2, tessary_jump_R = 2, tessary_advance_R = 2, tessary_set_state_R = 2,
  tessary_pcg64_set_inc_R = 2, tessary_cwg128_set_weyl_R = 2, tessary_sfc64_set_abc_R = 2,
  tessary_chacha_set_nonce_R = 2, tessary_philox_set_key_R = 2, tessary_squares_set_key_R = 2,
  tessary_unif_R = 4, tessary_normal_R = 4, tessary_skew_normal_R = 5, tessary_lognormal_R = 4,
  tessary_gumbel_R = 4, tessary_pareto_R = 4, tessary_exp_R = 3, tessary_gamma_R = 4, tessary_chi2_R = 3,
  tessary_beta_R = 4, tessary_t_R = 3, tessary_f_R = 4, tessary_weibull_R = 4, tessary_mvn_R = 4,
  tessary_int_R = 4, tessary_perm_R = 2, tessary_sample_R = 3, tessary_raw_R = 2, tessary_serialize_R = 1,
  tessary_deserialize_R = 2, tessary_engines_R = 0, tessary_free_R = 1)

new_gen <- function(engine = "pcg64", seed = 7L, key = NULL) {
  g <- call_r("tessary_create_R", engine, FALSE)
  call_r("tessary_seed_R", g, seed, key)
  g
}
image_of <- function(g) call_r("tessary_serialize_R", g)

test_that("the registration table starts with the base routines, in order, then the package's own", {
  expect_identical(names(routines)[seq_along(base_table)], names(base_table))
  expect_identical(vapply(routines[seq_along(base_table)], function(r) r$numParameters, 0L),
                   setNames(as.integer(base_table), names(base_table)))
  expect_true(all(startsWith(names(routines)[-seq_along(base_table)], "tess_")))
  # R's user-supplied generator finds its five entry points by name, and R
  # the unload routine.
  expect_setequal(names(getDLLRegisteredRoutines("tessary")$.C),
                  c("user_unif_rand", "user_unif_init", "user_unif_nseed", "user_unif_seedloc",
                    "user_norm_rand", "R_unload_tessary"))
  expect_length(getDLLRegisteredRoutines("tessary")$.External, 0)
  expect_length(getDLLRegisteredRoutines("tessary")$.Fortran, 0)
  # No lookup by name: an exported function is not a routine.
  expect_false(is.loaded("tessary_create", PACKAGE = "tessary"))
})

test_that("every routine that takes a generator refuses anything else first", {
  released <- new_gen()
  call_r("tessary_free_R", released)
  expect_null(call_r("tessary_free_R", released))  # a second release does nothing
  restored <- unserialize(serialize(new_gen(), NULL))
  other_tag <- getNativeSymbolInfo("tessary_unif_R", "tessary")$address
  bad <- list(NULL, 1, "rng", other_tag, released, restored)
  # Every other argument is wrong too: the generator is looked at first.
  rest <- list(tessary_seed_R = list(NA, "x"), tessary_randomize_R = list(), tessary_duplicate_R = list(),
               tessary_full_mantissa_R = list(NA), tessary_jump_R = list(NA), tessary_advance_R = list("x"),
               tessary_set_state_R = list("x"), tessary_pcg64_set_inc_R = list("x"),
               tessary_cwg128_set_weyl_R = list("x"), tessary_sfc64_set_abc_R = list("x"),
               tessary_chacha_set_nonce_R = list("x"), tessary_philox_set_key_R = list("x"),
               tessary_squares_set_key_R = list("x"), tessary_serialize_R = list(),
               tessary_deserialize_R = list(1))
  samplers <- names(base_table)[15:32]
  for (s in samplers) rest[[s]] <- c(list(-1), rep(list(raw(1)), base_table[[s]] - 2))
  expect_length(rest, 33)
  for (name in names(rest)) for (b in bad)
    expect_identical(msg_of(do.call(call_r, c(list(name, b), rest[[name]]))), "RNG pointer is NULL", info = name)
  # The generator at address 0 of a restored object is not freed either.
  expect_null(call_r("tessary_free_R", restored))
  expect_null(call_r("tessary_free_R", NULL))
})

test_that("the life-cycle routines check in order, with their texts", {
  cases <- list(
    list(quote(call_r("tessary_create_R", c("pcg64", "x"), FALSE)), "engine must be a single character string"),
    list(quote(call_r("tessary_create_R", 1, FALSE)), "engine must be a single character string"),
    list(quote(call_r("tessary_create_R", "pcg64", NA)), "bitexact must be TRUE or FALSE"),
    list(quote(call_r("tessary_create_R", "nope", NA)), "bitexact must be TRUE or FALSE"),
    list(quote(call_r("tessary_create_R", "nope", FALSE)), "unknown engine name (spelling error in requested engine)"),
    list(quote(call_r("tessary_seed_R", g, NA, NULL)), "seed must be a non-NA integer"),
    list(quote(call_r("tessary_seed_R", g, 3e9, NULL)), "seed must be a non-NA integer"),
    list(quote(call_r("tessary_seed_R", g, 4294967295, NULL)), "seed must be a non-NA integer"),
    list(quote(call_r("tessary_seed_R", g, "x", NULL)), "seed must be a non-NA integer"),
    list(quote(call_r("tessary_seed_R", g, 1L, c(1, 2))), "spawn_key must be an integer vector"),
    list(quote(call_r("tessary_seed_R", g, 1L, c(1L, NA))), "spawn_key must not contain NA"))
  g <- new_gen()
  before <- image_of(g)
  for (c in cases) expect_identical(suppressWarnings(msg_of(eval(c[[1]]))), c[[2]], info = deparse(c[[1]]))
  expect_identical(image_of(g), before)

  x <- call_r("tessary_create_R", "x256++simd", TRUE)
  expect_identical(typeof(x), "externalptr")
  tab <- call_r("tessary_engines_R")
  expect_s3_class(tab, "data.frame")
  expect_identical(names(tab), c("engine", "description"))
  expect_identical(nrow(tab), 14L)
  expect_identical(tab$engine[1], "x256++simd")
  expect_identical(attr(tab, "row.names"), 1:14)
})

test_that("seeds and keys take R's integer coercion", {
  seeded <- function(seed, key = NULL) image_of(new_gen(seed = seed, key = key))
  ref <- seeded(42L)
  for (s in list(42, 42.9, "42", c(42L, 7L))) expect_identical(seeded(s), ref, info = deparse(s))
  expect_identical(seeded(42L, integer(0)), ref)
  expect_false(identical(seeded(42L, 1L), ref))
  # Negative seeds and key elements are their 32-bit patterns.
  expect_identical(seeded(-1L, c(-1L, 3L)), c(tess_save(tess_rng("pcg64", seed = 4294967295, spawn_key = c(4294967295, 3)))))
  # A duplicate continues the same stream; randomize changes it.
  g <- new_gen()
  h <- call_r("tessary_duplicate_R", g)
  expect_identical(call_r("tessary_unif_R", g, 5, 0, 1), call_r("tessary_unif_R", h, 5, 0, 1))
  call_r("tessary_randomize_R", h)
  expect_false(identical(call_r("tessary_unif_R", g, 5, 0, 1), call_r("tessary_unif_R", h, 5, 0, 1)))
})

test_that("the samplers check n, then hand their parameters to the library", {
  g <- new_gen()
  before <- image_of(g)
  samplers <- names(base_table)[15:32]
  args_ok <- list(tessary_unif_R = list(0, 1), tessary_mvn_R = list(diag(2), NULL), tessary_int_R = list(1, 6), tessary_sample_R = list(0))
  for (s in samplers) {
    ok <- if (is.null(args_ok[[s]])) rep(list(1), base_table[[s]] - 2) else args_ok[[s]]
    bad_params <- rep(list(raw(1)), length(ok))  # R's coercion would raise: n comes first
    for (n in list(-1, NA, -1L, NA_integer_, 3e9, "x"))
      expect_identical(suppressWarnings(msg_of(do.call(call_r, c(list(s, g, n), bad_params)))),
                       "n must be non-negative", info = s)
    # n = 0 succeeds and -0.5 is 0 after coercion; a refused call leaves the generator as it was.
    empty <- do.call(call_r, c(list(s, g, -0.5), ok))
    expect_identical(NROW(empty), 0L, info = s)
  }
  expect_identical(image_of(g), before)  # every request above drew nothing

  cases <- list(
    list("tessary_unif_R", list(3, 1, 0), "invalid arguments to tessary_unif"),
    list("tessary_normal_R", list(3, 0, 0), "invalid arguments to tessary_normal"),
    list("tessary_normal_R", list(3, 0, -1), "invalid arguments to tessary_normal"),
    list("tessary_skew_normal_R", list(3, 0, 0, 1), "invalid arguments to tessary_skew_normal"),
    list("tessary_lognormal_R", list(3, 0, 0), "invalid arguments to tessary_lognormal"),
    list("tessary_gumbel_R", list(3, 0, 0), "invalid arguments to tessary_gumbel"),
    list("tessary_pareto_R", list(3, 0, 1), "invalid arguments to tessary_pareto"),
    list("tessary_exp_R", list(3, -1), "invalid arguments to tessary_exp"),
    list("tessary_gamma_R", list(3, 0, 1), "invalid arguments to tessary_gamma"),
    list("tessary_chi2_R", list(3, 0), "invalid arguments to tessary_chi2"),
    list("tessary_beta_R", list(3, 0, 1), "invalid arguments to tessary_beta"),
    list("tessary_t_R", list(3, -1), "invalid arguments to tessary_t"),
    list("tessary_f_R", list(3, 1, -1), "invalid arguments to tessary_f"),
    list("tessary_weibull_R", list(3, 0, 1), "invalid arguments to tessary_weibull"),
    list("tessary_int_R", list(3, 5, 1), "tessary int: m must be <= n"),
    list("tessary_int_R", list(3, NA, 1), "m must not be NA"),
    list("tessary_int_R", list(3, 1, NA), "upper must not be NA"),
    list("tessary_int_R", list(3, 1, 3e9), "upper must not be NA"),
    list("tessary_sample_R", list(3, -1), "k must be non-negative"),
    list("tessary_sample_R", list(-1, -1), "n must be non-negative"),
    list("tessary_sample_R", list(3, 5), "invalid arguments to tessary_sample"),
    list("tessary_mvn_R", list(3, 1:4, NULL), "Sigma must be a matrix"),
    list("tessary_mvn_R", list(3, matrix(1, 2, 3), NULL), "Sigma must be a non-empty square matrix"),
    list("tessary_mvn_R", list(3, matrix(1, 0, 0), NULL), "Sigma must be a non-empty square matrix"),
    list("tessary_mvn_R", list(3, matrix(TRUE, 1, 1), NULL), "Sigma must be numeric"),
    list("tessary_mvn_R", list(3, diag(2), "a"), "mu must be numeric"),
    list("tessary_mvn_R", list(3, diag(2), c(1, 2, 3)), "mu length must match Sigma"),
    list("tessary_mvn_R", list(3, matrix(c(1, NA, NA, 1), 2), NULL), "tessary mvn: invalid arguments"))
  for (c in cases)
    expect_identical(suppressWarnings(msg_of(do.call(call_r, c(list(c[[1]], g), c[[2]])))), c[[3]],
                     info = paste(c[[1]], deparse(c[[2]])))
  expect_identical(image_of(g), before)
})

test_that("the samplers coerce as R does and use the first element of a vector", {
  twin <- function() list(new_gen(), new_gen())
  same <- function(name, args, ref_args) {
    g <- twin()
    expect_identical(do.call(call_r, c(list(name, g[[1]]), args)), do.call(call_r, c(list(name, g[[2]]), ref_args)),
                     info = paste(name, deparse(args)))
  }
  same("tessary_unif_R", list(2.7, c(-1, 5), c(2, 9)), list(2L, -1, 2))
  same("tessary_normal_R", list(3, c(0, 10, 100), c(1, 5)), list(3, 0, 1))
  same("tessary_normal_R", list(3, 1L, TRUE), list(3, 1, 1))
  same("tessary_gamma_R", list(4, "2", 1L), list(4, 2, 1))
  same("tessary_int_R", list(5, 1.9, 100.7), list(5, 1L, 100L))
  same("tessary_int_R", list(5, c(1, 50), c(100, 7)), list(5, 1L, 100L))
  same("tessary_mvn_R", list(4, matrix(c(2L, 1L, 1L, 2L), 2), 1:2), list(4, matrix(c(2, 1, 1, 2), 2), c(1, 2)))
  same("tessary_sample_R", list(10.9, c(3, 1)), list(10L, 3L))
  same("tessary_full_mantissa_R", list(1), list(TRUE))
  same("tessary_jump_R", list(64.9), list(64L))
  same("tessary_jump_R", list("64"), list(64L))

  # unif's and normal's shortcut: (0, 1) is the standard call, anything else the general one.
  g <- twin()
  expect_identical(call_r("tessary_unif_R", g[[1]], 4, 0, 1), call_r("tessary_unif_R", g[[2]], 4, 0L, TRUE))
  u <- call_r("tessary_unif_R", g[[1]], 4, 0, 2)
  expect_identical(u, 2 * call_r("tessary_unif_R", g[[2]], 4, 0, 1))
  # perm and sample give 1-based indices in the library's order.
  p <- call_r("tessary_perm_R", new_gen(), 3)
  expect_setequal(p, 1:3)
  expect_identical(typeof(call_r("tessary_sample_R", new_gen(), 10, 4)), "integer")
  # mvn: zero mean without mu; n = 0 is an empty 0 x d matrix.
  m <- call_r("tessary_mvn_R", new_gen(), 0, diag(3), NULL)
  expect_identical(dim(m), c(0L, 3L))
  expect_identical(typeof(call_r("tessary_raw_R", new_gen(), 5)), "raw")
})

test_that("the state routines check their words and hand them on", {
  g <- new_gen()
  before <- image_of(g)
  cases <- list(
    list("tessary_full_mantissa_R", list(NA), "enable must be TRUE or FALSE"),
    list("tessary_jump_R", list(NA), "p must be a single integer"),
    list("tessary_jump_R", list(3e9), "p must be a single integer"),
    list("tessary_advance_R", list("1"), "delta must be a numeric vector"),
    list("tessary_advance_R", list(numeric(0)), "delta must have length between 1 and 4"),
    list("tessary_advance_R", list(c(1, 2, 3, 4, 5)), "delta must have length between 1 and 4"),
    list("tessary_advance_R", list(-1), "delta entries must be in [0, 2^32-1]"),
    list("tessary_advance_R", list(-1L), "delta entries must be in [0, 2^32-1]"),
    list("tessary_advance_R", list(2^32), "delta entries must be in [0, 2^32-1]"),
    list("tessary_advance_R", list(1.5), "delta entries must be whole numbers"),
    list("tessary_advance_R", list(NaN), "delta must contain finite values"),
    list("tessary_advance_R", list(NA_integer_), "delta must not contain NA"),
    list("tessary_advance_R", list(TRUE), "delta must be a numeric vector"),
    list("tessary_advance_R", list(factor("a")), "delta must be a numeric vector"),
    list("tessary_set_state_R", list("1"), "state must be a numeric vector"),
    list("tessary_set_state_R", list(numeric(0)), "state must have even length (32-bit words)"),
    list("tessary_set_state_R", list(as.numeric(1:7)), "state must have even length (32-bit words)"),
    list("tessary_set_state_R", list(c(1, -1)), "state entries must be in [0, 2^32-1]"),
    list("tessary_pcg64_set_inc_R", list("1"), "inc must be a numeric vector"),
    list("tessary_pcg64_set_inc_R", list(1:5), "inc must have length between 1 and 4"),
    list("tessary_pcg64_set_inc_R", list(c(2, 0)), "tessary pcg64_set_inc: increment must be odd"),
    list("tessary_cwg128_set_weyl_R", list(1:5), "weyl must have length between 1 and 4"),
    list("tessary_sfc64_set_abc_R", list(1:7), "abc must have length between 1 and 6"),
    list("tessary_chacha_set_nonce_R", list(1:4), "nonce must have length between 1 and 3"),
    list("tessary_philox_set_key_R", list(1:5), "key must have length between 1 and 4"),
    list("tessary_squares_set_key_R", list(1:3), "key must have length between 1 and 2"),
    list("tessary_squares_set_key_R", list("k"), "key must be a numeric vector"),
    list("tessary_deserialize_R", list(1:3), "raw_state must be a raw vector"),
    list("tessary_deserialize_R", list(image_of(new_gen("x256++simd"))), "tessary deserialize: engine mismatch"))
  for (c in cases)
    expect_identical(suppressWarnings(msg_of(do.call(call_r, c(list(c[[1]], g), c[[2]])))), c[[3]],
                     info = paste(c[[1]], deparse(c[[2]])))
  expect_identical(image_of(g), before)

  # Words: 4294967295 as a double is 0xffffffff; 2^96 + 1 steps are (1, 0, 0, 1).
  a <- new_gen()
  b <- new_gen()
  call_r("tessary_advance_R", a, c(1, 0, 0, 1))
  call_r("tessary_advance_R", b, c(0, 0, 0, 1))
  call_r("tessary_advance_R", b, 1L)
  expect_identical(image_of(a), image_of(b))
  a <- new_gen()
  b <- new_gen()
  call_r("tessary_pcg64_set_inc_R", a, 4294967295)
  call_r("tessary_pcg64_set_inc_R", b, c(4294967295, 0, 0, 0))
  expect_identical(image_of(a), image_of(b))
  # chacha20's nonce: one element is (w, 0, 0).
  a <- new_gen("chacha20")
  b <- new_gen("chacha20")
  call_r("tessary_chacha_set_nonce_R", a, 5)
  call_r("tessary_chacha_set_nonce_R", b, c(5, 0, 0))
  expect_identical(image_of(a), image_of(b))
  # pcg64 takes 8 words of 32 bits as its 4 state words; the image restores the stream.
  p <- new_gen()
  expect_null(call_r("tessary_set_state_R", p, c(1, 0, 2, 0, 3, 0, 5, 0)))
  img <- image_of(p)
  expect_length(img, 1432)
  q <- new_gen()
  call_r("tessary_deserialize_R", q, img)
  expect_identical(call_r("tessary_unif_R", p, 3, 0, 1), call_r("tessary_unif_R", q, 3, 0, 1))
})

test_that("the samplers give the known answers of the C library", {
  replay <- list(
    words = function(g, r) call_r("tessary_raw_R", g, 8 * num(r, "n")),
    uint8 = function(g, r) if (num(r, "bound") == 0) widen(call_r("tessary_raw_R", g, num(r, "n")), 1),
    raw = function(g, r) widen(call_r("tessary_raw_R", g, num(r, "n")), 1),
    int = function(g, r) {
      m <- num(r, "min")
      u <- num(r, "max")
      if (m < -2147483647 || u < -2147483647) return(NULL)  # R's NA is the smallest int
      image_i32(call_r("tessary_int_R", g, num(r, "n"), m, u))
    },
    perm = function(g, r) image_i32(call_r("tessary_perm_R", g, num(r, "n")) - 1L),
    sample = function(g, r) image_i32(call_r("tessary_sample_R", g, num(r, "n"), num(r, "k")) - 1L),
    u01 = function(g, r) image_f64(call_r("tessary_unif_R", g, num(r, "n"), 0, 1)),
    unif = function(g, r) image_f64(call_r("tessary_unif_R", g, num(r, "n"), num(r, "a"), num(r, "b"))),
    norm = function(g, r) image_f64(call_r("tessary_normal_R", g, num(r, "n"), 0, 1)),
    normal = function(g, r) image_f64(call_r("tessary_normal_R", g, num(r, "n"), num(r, "mu"), num(r, "sigma"))),
    exp = function(g, r) image_f64(call_r("tessary_exp_R", g, num(r, "n"), num(r, "scale"))),
    lognormal = function(g, r) image_f64(call_r("tessary_lognormal_R", g, num(r, "n"), num(r, "mu"), num(r, "sigma"))),
    gumbel = function(g, r) image_f64(call_r("tessary_gumbel_R", g, num(r, "n"), num(r, "mu"), num(r, "beta"))),
    pareto = function(g, r) image_f64(call_r("tessary_pareto_R", g, num(r, "n"), num(r, "xm"), num(r, "alpha"))),
    weibull = function(g, r) image_f64(call_r("tessary_weibull_R", g, num(r, "n"), num(r, "k"), num(r, "lambda"))),
    skew_normal = function(g, r) {
      image_f64(call_r("tessary_skew_normal_R", g, num(r, "n"), num(r, "xi"), num(r, "omega"), num(r, "alpha")))
    },
    gamma = function(g, r) image_f64(call_r("tessary_gamma_R", g, num(r, "n"), num(r, "shape"), num(r, "scale"))),
    chi2 = function(g, r) image_f64(call_r("tessary_chi2_R", g, num(r, "n"), num(r, "df"))),
    beta = function(g, r) image_f64(call_r("tessary_beta_R", g, num(r, "n"), num(r, "a"), num(r, "b"))),
    t = function(g, r) image_f64(call_r("tessary_t_R", g, num(r, "n"), num(r, "df"))),
    f = function(g, r) image_f64(call_r("tessary_f_R", g, num(r, "n"), num(r, "d1"), num(r, "d2"))),
    mvn = function(g, r) {
      if (r$named$layout != "N") return(NULL)
      d <- num(r, "d")
      mu <- if (r$named$mu == "-") NULL else nums(r, "mu")
      image_f64(call_r("tessary_mvn_R", g, num(r, "n"), matrix(nums(r, "sigma"), d, d), mu))
    })
  as_int <- function(v) as.integer(ifelse(v > 2147483647, v - 2^32, v))
  replayed <- character()
  for (r in read_kat("golden.txt")) {
    f <- r$named
    # Values from the platform's exp and log are exact only where the file was made.
    if (!f$sampler %in% names(replay) || !f$platform %in% c("-", "blas")) next
    key <- if (f$key == "-") NULL else as_int(as.numeric(strsplit(f$key, ",", fixed = TRUE)[[1]]))
    g <- call_r("tessary_create_R", f$engine, identical(f$bitexact, "1"))
    call_r("tessary_seed_R", g, as_int(as.numeric(f$seed)), key)
    call_r("tessary_full_mantissa_R", g, identical(f$full_mantissa, "1"))
    image <- replay[[f$sampler]](g, r)
    if (is.null(image)) next
    what <- paste(r$fields[1:min(10, length(r$fields))], collapse = " ")
    head <- pad64(f$head)
    got <- hex64(image[seq_len(8 * length(head))])
    if (f$platform == "-") {
      expect_identical(got, head, info = what)
    } else {  # BLAS results agree to rounding
      as_real <- function(h) readBin(hex_to_raw(paste(h, collapse = ",")), "double", length(h), 8, endian = "little")
      expect_equal(as_real(got), as_real(head), tolerance = 1e-12, info = what)
    }
    call_r("tessary_full_mantissa_R", g, TRUE)
    expect_identical(call_r("tessary_unif_R", g, 1, 0, 1), u53(f$`next`), info = paste("next word:", what))
    replayed <- c(replayed, f$sampler)
  }
  expect_setequal(unique(replayed), names(replay))
})
