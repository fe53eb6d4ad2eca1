# The floors under tessary's R front end, in one R process: what R itself
# costs around a generator and around a one-value call, measured beside the
# package's own figures.
#
#   1. R's user-supplied generator interface: runif(), rnorm() and
#      sample.int() of 10^6 with R's default kinds, with a generator that
#      does no work at all (user_unif_rand and user_norm_rand return a
#      constant, compiled here) and with tessary as R's generator. The
#      constant generator is the fastest any user-supplied generator can be.
#   2. One-value calls: tess_unif(g, 1) and tess_norm(g, 1) beside a .Call
#      of a routine that does nothing, an empty closure, and a closure with
#      the samplers' own formals (rng, n, two defaulted parameters) that
#      passes them to the routine that does nothing.
#
# Every figure is the median of the repetitions; the cases of a table take
# turns within each repetition, so that load falls on all of them alike.
#
#   Rscript bench/r_floor.R [library path] [output file]
#
# Needs R's headers and a C compiler (R CMD SHLIB); the output defaults to
# docs/benchmarks/r_floor.md.
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args) >= 1 && nzchar(args[[1]])) args[[1]] else NULL
out <- if (length(args) >= 2) args[[2]] else file.path("docs", "benchmarks", "r_floor.md")
suppressPackageStartupMessages(library(tessary, lib.loc = lib))

reps <- as.integer(Sys.getenv("R_FLOOR_REPS", "11"))
now <- if (requireNamespace("bench", quietly = TRUE)) function() as.numeric(bench::hires_time()) else
  function() proc.time()[["elapsed"]]

# ---- The routines that do nothing -------------------------------------------
src <- tempfile(fileext = ".c")
writeLines(c(
  "#include <R.h>",
  "#include <Rinternals.h>",
  "static double unif_value = 0.5, norm_value = 0.25;",
  "double *user_unif_rand(void) { return &unif_value; }",
  "double *user_norm_rand(void) { return &norm_value; }",
  "SEXP floor_nothing(SEXP a, SEXP b, SEXP c, SEXP d) { return R_NilValue; }"
), src)
so <- sub("\\.c$", .Platform$dynlib.ext, src)
r <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", so, src), stdout = FALSE, stderr = FALSE)
if (r != 0) stop("R CMD SHLIB failed")
dll <- dyn.load(so)
nothing <- getNativeSymbolInfo("floor_nothing", dll)

time_each <- function(fns, reps) {
  t <- matrix(NA_real_, reps, length(fns), dimnames = list(NULL, names(fns)))
  for (r in seq_len(reps)) {
    order <- (seq_along(fns) + r - 2L) %% length(fns) + 1L
    for (j in order) {
      invisible(gc(FALSE))
      t0 <- now()
      fns[[j]]()
      t[r, j] <- now() - t0
    }
  }
  apply(t, 2, median)
}

# ---- 1. The generator interface ---------------------------------------------
# R binds "user-supplied" to the first user_unif_rand it finds among the
# loaded libraries, so the constant generator runs in an R process of its own
# that never loads tessary, beside R's default kinds there; tessary beside
# R's default kinds here.
n <- 1e6
calls <- c("runif(n)", "rnorm(n)", "sample.int(n)")
pair <- function(kind_b, seed_b) sprintf('
  n <- 1e6; reps <- %d
  now <- function() proc.time()[["elapsed"]]
  if (requireNamespace("bench", quietly = TRUE)) now <- function() as.numeric(bench::hires_time())
  %s
  RNGkind("default", "default", "default"); set.seed(1); seed_a <- .Random.seed
  %s; seed_b <- .Random.seed
  use <- function(seed) { RNGkind("default", "default"); if (!is.null(seed)) assign(".Random.seed", seed, envir = globalenv()) else RNGkind("user-supplied", "user-supplied") }
  for (call in c(%s)) {
    f <- eval(parse(text = sprintf("function() %%s", call)))
    t <- matrix(NA_real_, reps, 2)
    for (r in seq_len(reps)) for (j in if (r %%%% 2) 1:2 else 2:1) {
      use(if (j == 1) seed_a else seed_b); invisible(gc(FALSE)); t0 <- now(); f(); t[r, j] <- now() - t0
    }
    cat(call, apply(t, 2, median) * 1e3, "\\n")
  }', reps, kind_b, seed_b, paste0('"', calls, '"', collapse = ", "))
run_pair <- function(code) {
  file <- tempfile(fileext = ".R")
  writeLines(code, file)
  got <- system2(file.path(R.home("bin"), "Rscript"), file, stdout = TRUE,
                 env = if (!is.null(lib)) paste0("R_LIBS=", paste(lib, collapse = ":")))
  got <- got[grepl("^(runif|rnorm|sample)", got)]
  vals <- lapply(strsplit(got, " "), function(v) as.numeric(tail(v, 2)))
  setNames(vals, sapply(strsplit(got, " "), `[`, 1))
}
constant <- run_pair(pair(sprintf('dyn.load("%s")', so),
                          'RNGkind("user-supplied", "user-supplied"); stopifnot(runif(1) == 0.5)'))
tess <- run_pair(pair('suppressPackageStartupMessages(library(tessary))',
                      'tess_use_as_r_rng(seed = 1)'))
gen_rows <- lapply(calls, function(call) c(default_c = constant[[call]][1], constant = constant[[call]][2],
                                            default_t = tess[[call]][1], tessary = tess[[call]][2]))
names(gen_rows) <- calls

# ---- 2. One-value calls ------------------------------------------------------
g <- tess_rng(seed = 1)
same_formals <- function(rng, n, min = 0, max = 1) .Call(nothing, rng, n, min, max)
empty <- function() NULL
loops <- 1e5
one <- list(
  ".Call of a routine that does nothing" = function() for (i in 1:loops) .Call(nothing, g, 1, 0, 1),
  "an empty closure" = function() for (i in 1:loops) empty(),
  "the samplers' formals passed to the routine that does nothing" =
    function() for (i in 1:loops) same_formals(g, 1),
  "tess_unif(g, 1)" = function() for (i in 1:loops) tess_unif(g, 1),
  "tess_norm(g, 1)" = function() for (i in 1:loops) tess_norm(g, 1),
  "runif(1)" = function() for (i in 1:loops) runif(1),
  "rnorm(1)" = function() for (i in 1:loops) rnorm(1),
  "the loop alone" = function() for (i in 1:loops) NULL)
one <- lapply(one, compiler::cmpfun)
for (f in one) f()
m1 <- time_each(one, reps) / loops * 1e9
m1 <- m1 - m1[["the loop alone"]]

# ---- The report ---------------------------------------------------------------
cpu <- tryCatch({
  l <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)
  sub(".*: *", "", l[[1]])
}, error = function(e) Sys.info()[["machine"]])
lines <- c(
  "# The floors under tessary's R front end", "",
  "Written by `bench/r_floor.R` from one run; medians of %d repetitions, the cases of a table taking turns.",
  "",
  sprintf("- Machine: %s, %d logical CPUs, %s %s", cpu, parallel::detectCores(), Sys.info()[["sysname"]],
          Sys.info()[["release"]]),
  sprintf("- %s; tessary %s", R.version.string, as.character(packageVersion("tessary", lib.loc = lib))),
  sprintf("- Date: %s", format(Sys.time(), "%Y-%m-%d %H:%M UTC", tz = "UTC")),
  "", "## R's generator interface, 10^6 values (ms)", "",
  "`constant`: a user-supplied generator whose `user_unif_rand` and `user_norm_rand` return a constant, the",
  "fastest a user-supplied generator can be, in an R process of its own beside R's default kinds; tessary",
  "as R's generator (`tess_use_as_r_rng()`) in another, beside them again. Ratios: R's default over the other",
  "(above 1: faster than R's default).",
  "",
  "| call | R's default | constant | default ÷ constant | R's default | tessary | default ÷ tessary |",
  "| --- | ---: | ---: | ---: | ---: | ---: | ---: |")
lines[3] <- sprintf(lines[3], reps)
for (name in names(gen_rows)) {
  m <- gen_rows[[name]]
  lines <- c(lines, sprintf("| `%s` | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |", name, m[["default_c"]],
                            m[["constant"]], m[["default_c"]] / m[["constant"]], m[["default_t"]], m[["tessary"]],
                            m[["default_t"]] / m[["tessary"]]))
}
lines <- c(lines, "", "## One-value calls (ns per call, the loop's own cost taken off)", "",
           "| call | ns |", "| --- | ---: |")
for (name in setdiff(names(m1), "the loop alone"))
  lines <- c(lines, sprintf("| %s | %.0f |", if (grepl("(", name, fixed = TRUE)) paste0("`", name, "`") else name,
                            m1[[name]]))
writeLines(lines, out)
cat(lines, sep = "\n")
