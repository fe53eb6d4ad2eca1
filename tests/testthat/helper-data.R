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
