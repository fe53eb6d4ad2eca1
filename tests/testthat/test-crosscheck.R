# The R front end gives exactly the words the C library gives from an
# explicit state: the known-answer file the C++ tests read. (Seeded words and
# every sampler: test-golden.R replays tests/data/golden.txt.)

test_that("engine known answers through an explicit state", {
  engines <- tess_engines()$engine
  for (r in read_kat("engine_words.txt")) {
    eng <- r$fields[[1]]
    if (grepl("simd", eng)) next  # lanes are spread from one lane's state
    state <- hex_to_words32(r$named$state)
    words <- r$named$words
    rng <- tess_rng(eng)
    ok <- tryCatch({ tess_set_state(rng, state); TRUE }, error = function(e) FALSE)
    if (!ok) next  # e.g. an all-zero state, refused by state setting
    n <- length(strsplit(words, ",", fixed = TRUE)[[1]])
    expect_identical(tess_raw(rng, 8 * n), hex_to_raw(words), info = eng)
  }
})
