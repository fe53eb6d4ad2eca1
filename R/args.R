# Argument checks for what the .Call routines do not check themselves (the
# samplers' generator, count and parameters are checked in C, at no cost in
# R, and in the name of the function whose body makes the .Call). They raise
# their errors and warnings in the name of the user's call: the `call`
# argument defaults to the caller of the check (sys.call(-1), taken only
# when a check fails), and helpers that check for another function are
# handed its call.

.fail <- function(msg, call) stop(simpleError(msg, call))

.warn <- function(msg, call) warning(simpleWarning(msg, call))

# The largest count R gives a vector (R_XLEN_T_MAX, 2^52).
.max_length <- 4503599627370496

.check_rng <- function(rng, call = sys.call(-1), usable = TRUE) {
  if (!inherits(rng, "tessary_rng") || typeof(rng) != "externalptr")
    .fail("'rng' must be a tessary generator, see tess_rng()", call)
  if (!usable) return(rng)
  msg <- .Call(tess_rng_problem_R, rng)  # released, or from another session
  if (!is.null(msg)) .fail(msg, call)
  rng
}

# A count as R's samplers read one: a vector of length > 1 stands for its
# length; otherwise a non-negative number, truncated to a whole number.
# Counts up to 2^31 - 1 travel as R integers, longer ones as doubles.
.count <- function(n, name = "n", max = .max_length, too_large = NULL, call = sys.call(-1)) {
  if (length(n) > 1L) {
    n <- length(n)
  } else {
    if (length(n) != 1L || !(is.numeric(n) || is.logical(n)) || is.na(n) || n < 0)
      .fail(sprintf("invalid '%s' argument", name), call)
    n <- trunc(as.double(n))
  }
  if (n > max) {
    if (is.null(too_large)) too_large <- "R vectors hold at most 2^52 values"
    .fail(sprintf("'%s' is too large: %s", name, too_large), call)
  }
  if (n <= .Machine$integer.max) as.integer(n) else n
}

# A numeric parameter, recycled over the values: numbers or logicals of any
# length (an element outside the law's range, NA or a length of 0 gives NA
# values, as in R). Its elements are the library's to check.
.param <- function(x, name, call = sys.call(-1)) {
  if (!(is.numeric(x) || is.logical(x)))
    .fail(sprintf("invalid '%s' argument", name), call)
  x  # doubles, integers or logicals: C reads them as doubles
}

.flag <- function(x, name, call = sys.call(-1)) {
  if (!is.logical(x) || length(x) != 1L || is.na(x))
    .fail(sprintf("'%s' must be TRUE or FALSE", name), call)
  x
}

# A seed: one whole number from -2^31 to 2^32 - 1, passed on as a double
# (its 32-bit pattern is taken in C: 2^32 - 1 and -1 are the same seed).
.seed <- function(seed, call = sys.call(-1)) {
  if (length(seed) != 1L || !is.numeric(seed) || is.na(seed) || seed != trunc(seed) ||
      seed < -2147483648 || seed > 4294967295)
    .fail("invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1", call)
  as.double(seed)
}

# A spawn key: NULL or whole numbers from -2^31 to 2^32 - 1 (negative ones
# stand for their 32-bit patterns), as doubles.
.spawn_key <- function(key, call = sys.call(-1)) {
  if (is.null(key)) return(NULL)
  if (!is.numeric(key) || anyNA(key) || any(key != trunc(key)) || any(key < -2147483648) ||
      any(key > 4294967295))
    .fail("invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1", call)
  as.double(key)
}
