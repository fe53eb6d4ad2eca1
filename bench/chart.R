# Chart of bench/compare's summary: ns per value by case and system, one
# panel per size, log scale. Usage: Rscript bench/chart.R summary.csv out.png
args <- commandArgs(trailingOnly = TRUE)
s <- read.csv(args[[1]], stringsAsFactors = FALSE)
s <- s[is.finite(s$ns) & s$ns > 0 & s$section == "main", ]
systems <- c("tessary", "tessary_native", "numpy", "tessary_R", "R")
cols <- c(tessary = "#1b9e77", tessary_native = "#66c2a5", numpy = "#d95f02", tessary_R = "#7570b3", R = "#e7298a")
systems <- systems[systems %in% unique(s$system)]
sizes <- sort(unique(s$n[s$n > 0]))
dev <- tryCatch(png(args[[2]], width = 1400, height = 900 * max(1, length(sizes)) / 1.4, res = 110, type = "cairo"),
                error = function(e) png(args[[2]], width = 1400, height = 900 * max(1, length(sizes)) / 1.4, res = 110))
op <- par(mfrow = c(length(sizes), 1), mar = c(4, 13, 3, 1))
for (n in sizes) {
  sub <- s[s$n == n | (s$n == 0 & n == sizes[[1]]), ]
  cases <- unique(sub$label)
  m <- matrix(NA_real_, length(systems), length(cases), dimnames = list(systems, cases))
  for (i in seq_len(nrow(sub))) if (sub$system[i] %in% systems) m[sub$system[i], sub$label[i]] <- sub$ns[i]
  m <- m[, rev(seq_len(ncol(m))), drop = FALSE]
  barplot(m, beside = TRUE, horiz = TRUE, log = "x", las = 1, col = cols[systems], cex.names = 0.8,
          xlab = "ns per value (log scale; shorter is faster)",
          main = sprintf("n = %s (fixed-size requests shown in the first panel)", format(n, big.mark = ",", scientific = FALSE)))
  legend("bottomright", legend = rev(systems), fill = rev(cols[systems]), cex = 0.8, bg = "white")
}
par(op)
invisible(dev.off())
