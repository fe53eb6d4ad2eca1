# The chart of bench/compare: for each case at one size, how many times
# faster tessary is than numpy (C library against numpy) and than R (the
# R package against R's own generators), on one labelled log axis.
# Usage: Rscript bench/chart.R summary.csv out.png N
args <- commandArgs(trailingOnly = TRUE)
s <- read.csv(args[[1]], stringsAsFactors = FALSE)
n <- as.numeric(args[[3]])
s <- s[s$section == "main" & (s$n == n | s$n == 0) & is.finite(s$ns) & s$ns > 0, ]
get <- function(label, system) {
  v <- s$ns[s$label == label & s$system == system]
  if (length(v)) v[[1]] else NA_real_
}
skip <- c("memory-write floor (fill a constant)", "allocate + write a fresh array")
labels <- setdiff(unique(s$label), skip)
ratio <- rbind(
  "tessary over numpy" = sapply(labels, function(l) get(l, "numpy") / get(l, "tessary")),
  "tessary R over R" = sapply(labels, function(l) get(l, "R") / get(l, "tessary_R")))
keep <- colSums(is.finite(ratio)) > 0
ratio <- ratio[, keep, drop = FALSE]
ratio <- ratio[, rev(seq_len(ncol(ratio))), drop = FALSE]
cols <- c("#1f77b4", "#d62728")
dev <- tryCatch(png(args[[2]], width = 1400, height = 320 + 44 * ncol(ratio), res = 120, type = "cairo"),
                error = function(e) png(args[[2]], width = 1400, height = 320 + 44 * ncol(ratio), res = 120))
par(mar = c(5, 22, 3, 2))
ticks <- c(0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000)
top <- max(ratio, 2, na.rm = TRUE)
ticks <- ticks[ticks <= top * 1.5]
r <- ratio
r[!is.finite(r)] <- NA
barplot(r, beside = TRUE, horiz = TRUE, log = "x", las = 1, col = cols, border = NA, axes = FALSE,
        xlim = c(0.5, top * 1.5), cex.names = 0.8,
        main = sprintf("How many times faster tessary is, n = %s (longer is faster)",
                       format(n, big.mark = ",", scientific = FALSE)))
axis(1, at = ticks, labels = paste0(ticks, "x"))
abline(v = 1, lty = 2)
legend("bottomright", legend = rownames(ratio), fill = cols, border = NA, cex = 0.85, bg = "white")
invisible(dev.off())
