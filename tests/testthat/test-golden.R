# Committed generator images (tests/data/images) load in this version and
# continue with the recorded stream: 96 raw bytes from the saved cursor, then
# four whole 64-bit words (a partly used word is skipped first).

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
    for (rng in list(tess_load(image), tess_restore(tess_rng(f$engine), image))) {
      expect_identical(tess_raw(rng, 96), hex_bytes(f$raw), info = f$file)
      if (skip_bytes > 0) tess_raw(rng, skip_bytes)
      expect_identical(tess_raw(rng, 32), hex_to_raw(f$words), info = f$file)
      expect_identical(tess_save(tess_load(image)), image, info = f$file)
    }
  }
})
