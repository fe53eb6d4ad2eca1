# Every record of tests/data/golden.txt whose sampler R has is replayed
# through the tess_* functions from the record's own fields and compared bit
# for bit: the listed values, the FNV-1a hash of all values, and the word that
# follows the call (its top 53 bits, read as a full-mantissa uniform, which
# like every whole-word draw starts at the next whole word). Committed
# generator images (tests/data/images) load in this version and continue with
# the recorded stream: 96 raw bytes from the saved cursor, then four whole
# 64-bit words (a partly used word is skipped first).

# FNV-1a (64-bit) of each image, in two 32-bit halves held as doubles (every
# intermediate stays below 2^53); the images are hashed side by side, one byte
# position at a time. The prime is 2^40 + 435: the low half times 435, the
# high half times 435 plus the carry plus the low half's 24 low bits shifted
# up by 8 (2^40 = 2^32 * 2^8).
fnv1a <- function(images) {
  len <- lengths(images)
  bytes <- matrix(0L, max(len, 1), length(images))
  for (j in seq_along(images)) bytes[seq_len(len[j]), j] <- as.integer(images[[j]])
  hi <- rep(0xcbf29ce4, length(images))
  lo <- rep(0x84222325, length(images))
  for (i in seq_len(max(len, 0))) {
    a <- which(len >= i)
    low <- lo[a] %% 256
    x <- lo[a] - low + bitwXor(as.integer(low), bytes[i, a])
    t <- x * 435
    lo[a] <- t %% 2^32
    hi[a] <- (hi[a] * 435 + (t - lo[a]) / 2^32 + (x %% 2^24) * 256) %% 2^32
  }
  hex8 <- function(v) sprintf("%08x", as.integer(v - (v >= 2^31) * 2^32))
  paste0("0x", hex8(hi), hex8(lo))
}

stepped <- function(r, key) num(r, key) + (0:(num(r, "n") - 1)) * num(r, "step")
int32 <- function(r, key) {
  v <- num(r, key)
  if (v < -2147483647 || v > 2147483647) NA_integer_ else as.integer(v)
}

# Sampler name -> the record's values drawn through R as one 64-bit image, or
# the reason R cannot replay this record.
replay <- list(
  words = function(rng, r) tess_raw(rng, 8 * num(r, "n")),
  # tess_raw draws full-range bytes (tessary_uint8, bound 0), tessary_raw's bytes.
  raw = function(rng, r) widen(tess_raw(rng, num(r, "n")), 1),
  uint8 = function(rng, r) {
    if (num(r, "bound") != 0) return("tess_raw draws full-range bytes only")
    widen(tess_raw(rng, num(r, "n")), 1)
  },
  int = function(rng, r) {
    if (is.na(int32(r, "min")) || is.na(int32(r, "max"))) return("R integers have no -2^31 (it is NA)")
    image_i32(tess_int(rng, num(r, "n"), int32(r, "min"), int32(r, "max")))
  },
  perm = function(rng, r) image_i32(tess_perm(rng, num(r, "n")) - 1L),
  u01 = function(rng, r) image_f64(tess_unif(rng, num(r, "n"))),
  unif = function(rng, r) image_f64(tess_unif(rng, num(r, "n"), num(r, "a"), num(r, "b"))),
  norm = function(rng, r) image_f64(tess_norm(rng, num(r, "n"))),
  normal = function(rng, r) image_f64(tess_norm(rng, num(r, "n"), num(r, "mu"), num(r, "sigma"))),
  exp = function(rng, r) image_f64(tess_exp(rng, num(r, "n"), scale = num(r, "scale"))),
  lognormal = function(rng, r) image_f64(tess_lnorm(rng, num(r, "n"), num(r, "mu"), num(r, "sigma"))),
  gumbel = function(rng, r) image_f64(tess_gumbel(rng, num(r, "n"), num(r, "mu"), num(r, "beta"))),
  pareto = function(rng, r) image_f64(tess_pareto(rng, num(r, "n"), scale = num(r, "xm"), shape = num(r, "alpha"))),
  weibull = function(rng, r) image_f64(tess_weibull(rng, num(r, "n"), shape = num(r, "k"), scale = num(r, "lambda"))),
  skew_normal = function(rng, r) {
    image_f64(tess_skewnorm(rng, num(r, "n"), num(r, "xi"), num(r, "omega"), num(r, "alpha")))
  },
  gamma = function(rng, r) image_f64(tess_gamma(rng, num(r, "n"), num(r, "shape"), scale = num(r, "scale"))),
  chi2 = function(rng, r) image_f64(tess_chisq(rng, num(r, "n"), num(r, "df"))),
  beta = function(rng, r) image_f64(tess_beta(rng, num(r, "n"), num(r, "a"), num(r, "b"))),
  t = function(rng, r) image_f64(tess_t(rng, num(r, "n"), num(r, "df"))),
  f = function(rng, r) image_f64(tess_f(rng, num(r, "n"), num(r, "d1"), num(r, "d2"))),
  mvn = function(rng, r) {
    if (r$named$layout != "N") return("tess_mvnorm returns one draw per row (layout N) only")
    d <- num(r, "d")
    mu <- if (r$named$mu == "-") NULL else as.numeric(strsplit(r$named$mu, ",", fixed = TRUE)[[1]])
    sigma <- matrix(as.numeric(strsplit(r$named$sigma, ",", fixed = TRUE)[[1]]), d, d)
    image_f64(tess_mvnorm(rng, num(r, "n"), sigma, mean = mu))
  },
  cauchy = function(rng, r) image_f64(tess_cauchy(rng, num(r, "n"), num(r, "location"), num(r, "scale"))),
  logistic = function(rng, r) image_f64(tess_logis(rng, num(r, "n"), num(r, "location"), num(r, "scale"))),
  laplace = function(rng, r) image_f64(tess_laplace(rng, num(r, "n"), num(r, "location"), num(r, "scale"))),
  poisson = function(rng, r) image_i64(tess_pois(rng, num(r, "n"), num(r, "lambda"))),
  poisson_each = function(rng, r) image_i64(tess_pois(rng, num(r, "n"), nums(r, "lambda"))),
  geometric = function(rng, r) image_i64(tess_geom(rng, num(r, "n"), num(r, "p"))),
  binomial = function(rng, r) image_i64(tess_binom(rng, num(r, "n"), num(r, "size"), num(r, "p"))),
  binomial_each = function(rng, r) image_i64(tess_binom(rng, num(r, "n"), nums(r, "size"), nums(r, "p"))),
  # a long vector of distinct parameters, value i taking first + i * step
  poisson_cells = function(rng, r) image_i64(tess_pois(rng, num(r, "n"), stepped(r, "lambda"))),
  geometric_cells = function(rng, r) image_i64(tess_geom(rng, num(r, "n"), stepped(r, "p"))),
  binomial_cells = function(rng, r) image_i64(tess_binom(rng, num(r, "n"), num(r, "size"), stepped(r, "p"))),
  nbinom_cells = function(rng, r) image_i64(tess_nbinom(rng, num(r, "n"), num(r, "size"), prob = stepped(r, "p"))),
  nbinom_mu_cells = function(rng, r) image_i64(tess_nbinom(rng, num(r, "n"), num(r, "size"), mu = stepped(r, "mu"))),
  nbinom = function(rng, r) image_i64(tess_nbinom(rng, num(r, "n"), num(r, "size"), prob = num(r, "p"))),
  nbinom_mu = function(rng, r) image_i64(tess_nbinom(rng, num(r, "n"), num(r, "size"), mu = num(r, "mu"))),
  hyper = function(rng, r) image_i64(tess_hyper(rng, num(r, "n"), num(r, "m"), num(r, "nb"), num(r, "k"))),
  # rmultinom's K x n matrix is the library's layout; tess_dirichlet's rows are its draws.
  multinomial = function(rng, r) image_i64(tess_multinom(rng, num(r, "n"), num(r, "size"), nums(r, "p"))),
  dirichlet = function(rng, r) image_f64(t(tess_dirichlet(rng, num(r, "n"), nums(r, "alpha")))),
  choice = function(rng, r) {
    w <- nums(r, "w")
    image_i32(tess_sample_int(rng, length(w), num(r, "n"), replace = r$named$replace == "1", prob = w) - 1L)
  }
)
# The functions with parameters per value (<law>_v): each parameter a comma
# list, recycled over the values; the record's law, its R function and the
# R names of its parameters in the record's order. NaN elements give NaN
# values with R's warning.
per_value <- list(
  int_v = list(tess_int, "min", "max"),
  unif_v = list(tess_unif, "a", "b"),
  normal_v = list(tess_norm, "mu", "sigma"),
  exp_v = list(function(rng, n, s) tess_exp(rng, n, scale = s), "scale"),
  lognormal_v = list(tess_lnorm, "mu", "sigma"),
  gumbel_v = list(tess_gumbel, "mu", "beta"),
  pareto_v = list(function(rng, n, xm, alpha) tess_pareto(rng, n, scale = xm, shape = alpha), "xm", "alpha"),
  weibull_v = list(function(rng, n, k, lambda) tess_weibull(rng, n, shape = k, scale = lambda), "k", "lambda"),
  skew_normal_v = list(tess_skewnorm, "xi", "omega", "alpha"),
  cauchy_v = list(tess_cauchy, "location", "scale"),
  logistic_v = list(tess_logis, "location", "scale"),
  laplace_v = list(tess_laplace, "location", "scale"),
  gamma_v = list(function(rng, n, a, s) tess_gamma(rng, n, a, scale = s), "shape", "scale"),
  chi2_v = list(tess_chisq, "df"),
  beta_v = list(tess_beta, "a", "b"),
  t_v = list(tess_t, "df"),
  f_v = list(tess_f, "d1", "d2"),
  poisson_v = list(tess_pois, "lambda"),
  geometric_v = list(tess_geom, "p"),
  binomial_v = list(tess_binom, "size", "p"),
  nbinom_v = list(function(rng, n, size, p) tess_nbinom(rng, n, size, prob = p), "size", "p"),
  nbinom_mu_v = list(function(rng, n, size, mu) tess_nbinom(rng, n, size, mu = mu), "size", "mu"),
  hyper_v = list(tess_hyper, "m", "nb", "k")
)
for (law in names(per_value)) {
  replay[[law]] <- local({
    spec <- per_value[[law]]
    function(rng, r) {
      params <- lapply(spec[-1], function(key) nums(r, key))
      if (law == "int_v") params <- lapply(params, as.integer)
      x <- suppressWarnings(do.call(spec[[1]], c(list(rng, num(r, "n")), params)))
      switch(r$named$type, f64 = image_f64(x), i32 = image_i32(x), i64 = image_i64(x))
    }
  })
}

# Samplers R has no function for.
not_in_r <- c(
  uint16 = "R has no 16-bit integers",
  uint32 = "R has no unsigned 32-bit integers",
  uint64 = "R has no 64-bit integers",
  long_long = "R has no 64-bit integers",
  mixed = "a sequence of C calls, most without an R function",
  sample = "tess_sample puts the set in uniform order (tessary_sample, then tessary_perm), as the CLI does",
  u01_f32 = "R has no single-precision vectors",
  norm_f32 = "R has no single-precision vectors",
  exp_f32 = "R has no single-precision vectors",
  gamma_f32 = "R has no single-precision vectors",
  multinomial_v = "tess_multinomial takes one size"
)

# Values that depend on the platform's exp/log are exact where the file was
# made (glibc on x86-64); BLAS results agree to rounding only.
exact_here <- function(platform) {
  glibc_x86_64 <- R.version$arch == "x86_64" && grepl("linux-gnu", R.version$os)
  platform == "-" || (platform == "libm" && glibc_x86_64)
}

skipped <- character()

test_that("every golden record of a sampler R has replays bit for bit", {
  records <- read_kat("golden.txt")
  expect_gt(length(records), 200)
  images <- list()
  hashes <- character()
  replayed <- character()
  for (i in seq_along(records)) {
    r <- records[[i]]
    f <- r$named
    what <- paste0("record ", i, ": ", paste(r$fields[seq_len(min(12, length(r$fields)))], collapse = " "))
    s <- f$sampler
    if (s %in% names(not_in_r)) {
      skipped <<- c(skipped, paste0(s, ": ", not_in_r[[s]]))
      next
    }
    expect_true(s %in% names(replay), info = paste("sampler unknown to the R table:", what))
    if (!s %in% names(replay)) next
    seed <- as.numeric(f$seed)
    seed <- as.integer(if (seed > 2147483647) seed - 2^32 else seed)
    key <- if (f$key == "-") NULL else tessary:::.as_key(as.numeric(strsplit(f$key, ",", fixed = TRUE)[[1]]))
    rng <- suppressWarnings(tess_rng(f$engine, seed = seed, spawn_key = key, bitexact = identical(f$bitexact, "1")))
    tess_full_mantissa(rng, identical(f$full_mantissa, "1"))
    image <- replay[[s]](rng, r)
    if (is.character(image)) {
      skipped <<- c(skipped, paste0(s, ": ", image))
      next
    }
    replayed <- c(replayed, s)
    tess_full_mantissa(rng, TRUE)
    expect_identical(tess_unif(rng, 1), u53(f$`next`), info = paste("next word:", what))

    head <- pad64(f$head)
    tail <- pad64(f$tail)
    count <- length(image) / 8
    expect_gte(count, length(head) + length(tail))
    got_head <- hex64(image[seq_len(8 * length(head))])
    got_tail <- hex64(image[8 * (count - length(tail)) + seq_len(8 * length(tail))])
    platform <- if (is.null(f$platform)) "-" else f$platform
    if (exact_here(platform)) {
      expect_identical(got_head, head, info = what)
      expect_identical(got_tail, tail, info = what)
      # (the hash in R takes a second per 50 KB: a long request is checked
      # by its head, tail and next word here, its hash by the C++ tests)
      if (length(image) <= 2^16) {
        images[[length(images) + 1]] <- image
        hashes[[what]] <- pad64(f$hash)
      }
    } else {
      as_real <- function(h) readBin(hex_to_raw(paste(h, collapse = ",")), "double", length(h), 8, endian = "little")
      expect_equal(as_real(c(got_head, got_tail)), as_real(c(head, tail)), tolerance = 1e-12, info = what)
    }
  }
  expect_identical(names(hashes)[fnv1a(images) != hashes], character(), info = "hash of all values")
  # Every sampler of the table has records to replay (the per-value laws
  # once the file has records of them).
  present <- vapply(records, function(r) r$named$sampler, "")
  expect_setequal(unique(replayed), setdiff(names(replay), setdiff(names(per_value), present)))
})

test_that("records R cannot replay", {
  counts <- table(skipped)
  skip(paste0("not replayed through R: ", paste0(names(counts), " (", counts, ")", collapse = "; ")))
})


hex_bytes <- function(h) as.raw(strtoi(substring(h, seq(1, nchar(h), 2), seq(2, nchar(h), 2)), 16L))

test_that("committed images restore and continue the recorded stream", {
  records <- read_kat("images/images.txt")
  expect_gte(length(records), 5)
  for (r in records) {
    f <- r$named
    path <- data_file(file.path("images", f$file))
    image <- readBin(path, "raw", n = 2000)
    expect_length(image, 1432)
    skip_bytes <- (8 - as.integer(f$off)) %% 8
    for (rng in list(tess_load(image), tess_restore(suppressWarnings(tess_rng(f$engine)), image))) {
      expect_identical(tess_raw(rng, 96), hex_bytes(f$raw), info = f$file)
      if (skip_bytes > 0) tess_raw(rng, skip_bytes)
      expect_identical(tess_raw(rng, 32), hex_to_raw(f$words), info = f$file)
      expect_identical(tess_save(tess_load(image)), image, info = f$file)
    }
  }
})
