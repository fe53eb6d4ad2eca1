# Known-answer files shared with the C++ tests (tests/data).
data_file <- function(name) {
  for (dir in c("../data", "../../tests/data")) {
    p <- file.path(dir, name)
    if (file.exists(p)) return(p)
  }
  testthat::skip(paste("known-answer file", name, "not found"))
}

read_kat <- function(name) {
  lines <- readLines(data_file(name))
  lines <- lines[nzchar(lines) & !startsWith(lines, "#")]
  lapply(strsplit(lines, "[[:space:]]+"), function(f) {
    named <- grepl("=", f, fixed = TRUE)
    kv <- strsplit(f[named], "=", fixed = TRUE)
    list(fields = f, named = stats::setNames(lapply(kv, `[`, 2), vapply(kv, `[`, "", 1)))
  })
}

hex32 <- function(h) sum(strtoi(strsplit(h, "")[[1]], 16L) * 16^(7:0))

# "0x..." 64-bit words (comma-separated) -> 32-bit words as doubles, lowest first.
hex_to_words32 <- function(list) {
  if (is.null(list) || identical(list, "-")) return(numeric())
  hex <- sub("^0x", "", strsplit(list, ",", fixed = TRUE)[[1]])
  hex <- vapply(hex, function(h) paste0(strrep("0", 16 - nchar(h)), h), "")
  lo <- vapply(hex, function(h) hex32(substr(h, 9, 16)), 0)
  hi <- vapply(hex, function(h) hex32(substr(h, 1, 8)), 0)
  unname(as.vector(rbind(lo, hi)))
}

# 64-bit hex words -> their little-endian bytes, as tess_raw() returns them.
hex_to_raw <- function(list) {
  w <- hex_to_words32(list)
  as.raw(unlist(lapply(w, function(x) (x %/% 256^(0:3)) %% 256)))
}

# Values as their 64-bit patterns: 8 bytes each, least significant first.
image_f64 <- function(x) writeBin(as.double(x), raw(), size = 8, endian = "little")
widen <- function(bytes, width) {
  m <- matrix(bytes, nrow = width)
  as.vector(rbind(m, matrix(as.raw(0), 8 - width, ncol(m))))
}
image_i32 <- function(x) widen(writeBin(as.integer(x), raw(), size = 4, endian = "little"), 4)
# Counts (integers, or doubles when some do not fit R's integers) as int64:
# the two 32-bit halves of each, as R integers of the same bit pattern.
image_i64 <- function(x) {
  x <- as.double(x)
  as_i32 <- function(v) as.integer(ifelse(v >= 2^31, v - 2^32, v))
  halves <- rbind(as_i32(x %% 2^32), as_i32(x %/% 2^32))
  halves[1, is.na(x)] <- 0L  # NA: the library's count not drawn, -2^63
  halves[2, is.na(x)] <- NA_integer_  # (-2^31, written as such)
  writeBin(as.vector(halves), raw(), size = 4, endian = "little")
}

# 64-bit patterns -> "0x" and 16 hexadecimal digits.
hex64 <- function(image) {
  if (!length(image)) return(character())
  d <- matrix(sprintf("%02x", as.integer(image)), nrow = 8)
  paste0("0x", apply(d[8:1, , drop = FALSE], 2, paste, collapse = ""))
}
pad64 <- function(list) {
  if (is.null(list) || identical(list, "-")) return(character())
  h <- sub("^0x", "", strsplit(list, ",", fixed = TRUE)[[1]])
  paste0("0x", strrep("0", 16 - nchar(h)), h)
}

# The top 53 bits of a 64-bit word as the full-mantissa uniform they give.
u53 <- function(word) {
  w <- hex_to_words32(word)
  (w[2] * 2^21 + w[1] %/% 2^11) / 2^53
}

num <- function(r, key) as.numeric(r$named[[key]])
nums <- function(r, key) as.numeric(strsplit(r$named[[key]], ",", fixed = TRUE)[[1]])
