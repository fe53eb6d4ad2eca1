# R's own random functions with tessary as R's generator, against R's default
# kinds (Mersenne-Twister, Inversion, Rejection), side by side in one R
# process. Each repetition times one function under both generators, one
# right after the other (switching by assigning each generator's saved
# .Random.seed, which draws nothing; each timing starts after a collection,
# and the generators take turns in going first), so that load on the
# machine falls on both alike; the report gives the medians of the
# repetitions and their ratio (above 1: tessary is faster).
#
# Two shapes of work per function: one call for 10^6 values, as users call
# them (it includes R allocating and first touching 8 MB, which costs much on
# some virtual machines, the same for both generators), and 100 calls for
# 10^4 values, where R's memory is reused and the generators weigh more.
#
#   Rscript bench/r_rng.R [library path] [output file]
#
# The library path is where tessary is installed (default: R's own library
# paths); the output defaults to docs/benchmarks/r_rng.md.
args <- commandArgs(trailingOnly = TRUE)
lib <- if (length(args) >= 1 && nzchar(args[[1]])) args[[1]] else NULL
out <- if (length(args) >= 2) args[[2]] else file.path("docs", "benchmarks", "r_rng.md")
suppressPackageStartupMessages(library(tessary, lib.loc = lib))

reps <- 15L
now <- if (requireNamespace("bench", quietly = TRUE)) function() as.numeric(bench::hires_time()) else
  function() proc.time()[["elapsed"]]

cases <- list(
  "runif(n)" = function(n) runif(n),
  "rnorm(n)" = function(n) rnorm(n),
  "rexp(n)" = function(n) rexp(n),
  "sample.int(n)" = function(n) sample.int(n),
  "sample.int(100, n, TRUE)" = function(n) sample.int(100, n, TRUE),
  "rpois(n, 4)" = function(n) rpois(n, 4),
  "rgamma(n, 2.5)" = function(n) rgamma(n, 2.5),
  "rbinom(n, 20, 0.3)" = function(n) rbinom(n, 20, 0.3),
  "rbinom(n, 1000, 0.4)" = function(n) rbinom(n, 1000, 0.4))
shapes <- list("1 call of 10^6" = c(calls = 1, n = 1e6), "100 calls of 10^4" = c(calls = 100, n = 1e4))

# The two generators' states, swapped in and out through .Random.seed.
RNGkind("default", "default", "default")
set.seed(2026)
seeds <- list(r = .Random.seed)
tess_use_as_r_rng(seed = 2026)
seeds$tess <- .Random.seed
tess_restore_r_rng()

time_under <- function(which, f, calls, n) {
  assign(".Random.seed", seeds[[which]], envir = globalenv())
  t0 <- now()
  for (i in seq_len(calls)) f(n)
  t <- now() - t0
  seeds[[which]] <<- get(".Random.seed", envir = globalenv())
  t
}

rows <- list()
for (shape in names(shapes)) {
  calls <- shapes[[shape]][["calls"]]
  n <- shapes[[shape]][["n"]]
  for (case in names(cases)) {
    f <- cases[[case]]
    time_under("r", f, calls, n)  # warm up both
    time_under("tess", f, calls, n)
    # Each repetition starts both timings on a collected heap, and the two
    # generators take turns in going first.
    t <- vapply(seq_len(reps), function(i) {
      order <- if (i %% 2L == 1L) c("r", "tess") else c("tess", "r")
      t <- vapply(order, function(which) {
        invisible(gc())
        time_under(which, f, calls, n)
      }, 0)
      t[c("r", "tess")]
    }, numeric(2))
    r_ms <- median(t[1, ]) * 1e3
    tess_ms <- median(t[2, ]) * 1e3
    rows[[length(rows) + 1L]] <- data.frame(shape = shape, call = case, r_ms = r_ms, tess_ms = tess_ms,
                                            ratio = r_ms / tess_ms)
  }
}
res <- do.call(rbind, rows)
RNGkind("default", "default", "default")

cpu <- tryCatch({
  l <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)
  if (length(l)) sub(".*:\\s*", "", l[1]) else Sys.info()[["machine"]]
}, error = function(e) Sys.info()[["machine"]])
cores <- parallel::detectCores()
fmt <- function(x) formatC(x, format = "f", digits = 2)
md <- c(
  "# R's own functions with tessary as R's generator",
  "",
  "Written by `bench/r_rng.R` from one run. R's functions under",
  "`tess_use_as_r_rng()` (engine x256++simd) against R's default kinds",
  "(Mersenne-Twister, Inversion, Rejection), side by side in one R process:",
  sprintf("each figure is the median of %d repetitions, the two generators timed", reps),
  "one right after the other in each (taking turns in going first, each after",
  "a collection). Ratio: R's time over tessary's (above 1: tessary is faster).",
  "",
  sprintf("- Machine: %s, %d logical CPUs, %s %s", cpu, cores, Sys.info()[["sysname"]], Sys.info()[["release"]]),
  sprintf("- %s; tessary %s", R.version.string, as.character(packageVersion("tessary"))),
  sprintf("- Date: %s", format(Sys.time(), "%Y-%m-%d %H:%M %Z")),
  "")
for (shape in names(shapes)) {
  s <- res[res$shape == shape, ]
  md <- c(md, sprintf("## %s", shape), "",
          "| call | R's default (ms) | tessary (ms) | ratio |",
          "| --- | ---: | ---: | ---: |",
          sprintf("| `%s` | %s | %s | %s |", s$call, fmt(s$r_ms), fmt(s$tess_ms), fmt(s$ratio)), "")
}
md <- c(md,
  "R calls the generator once per value through its user-supplied interface",
  "(`unif_rand()`, `norm_rand()`), and its own code around each call (the",
  "argument checks of `runif()`, the rejection loops of `sample()`, the",
  "algorithms of `rbinom()` and `rpois()`) costs the same under both",
  "generators; the ratios above are bounded by it. tessary serves each value",
  "from a block of 144 uniforms or 128 normals held in `.Random.seed`; each",
  "normal first asks R's `unif_rand()` which uniform kind is in force (so",
  "that a changed uniform kind never draws tessary's normals), which costs",
  "a call through R per normal.")
writeLines(md, out)
cat(md, sep = "\n")
