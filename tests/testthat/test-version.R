# The package is the library of the same version: configure refuses a
# DESCRIPTION whose Version differs from the library header's and records
# the header's version in the installed package.
test_that("packageVersion is the version of the library built into the package", {
  recorded <- system.file("LIBRARY_VERSION", package = "tessary")
  expect_true(nzchar(recorded))
  expect_identical(readLines(recorded), as.character(packageVersion("tessary")))
})
