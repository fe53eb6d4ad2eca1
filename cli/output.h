// Output of 'tessary draw': --format text|csv|binary and --output FILE, with
// a progress line on standard error for long draws to a file.
//
//   text    one value per line (integers in decimal, doubles with 17
//           significant digits so they read back exactly, raw bytes in hex,
//           32 per line); a vector (mvn, multinom, dirichlet) is one draw per
//           line, its components separated by blanks
//   csv     a header line, then one value per line; a vector has one named
//           column per component (x1,x2,...), separated by commas
//   binary  the values themselves in the machine's native layout: int32_t,
//           uint64_t... or IEEE doubles, in the machine's byte order
//           (big-endian on s390x, little-endian on every other supported
//           target); a multivariate draw is its d doubles in a row
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common.h"
#include "files.h"

enum class out_format { text, csv, binary };

struct output_options {
    std::string format = "text";
    std::string file;  // empty: standard output
};

// --format (-f) and --output (-o) on a draw subcommand.
void add_output_options(CLI::App *cmd, output_options &o);

// Checks the format name; throws cli_error.
out_format parse_format(const std::string &name);

class value_writer {
public:
    // Opens the output (throws cli_error); the csv header goes out with the
    // first values. total: values (or draws) to come, for the progress line.
    // A file given by --output is put in place by finish(); a writer
    // destroyed before that leaves whatever was at the path untouched.
    value_writer(const output_options &o, uint64_t total, const std::string &csv_header);
    ~value_writer();
    value_writer(const value_writer &) = delete;
    value_writer &operator=(const value_writer &) = delete;

    void write(const int32_t *x, size_t n);
    void write(const uint8_t *x, size_t n);  // 'bytes' in text: hex, 32 per line
    void write(const uint16_t *x, size_t n);
    void write(const uint32_t *x, size_t n);
    void write(const uint64_t *x, size_t n);
    void write(const long long *x, size_t n);
    void write(const double *x, size_t n);
    // n draws of dimension d, component j of draw i at x[i * row + j * col].
    void write_rows(const double *x, size_t n, size_t d, size_t row, size_t col);
    // n rows of d counts, x[i * d + j].
    void write_rows(const long long *x, size_t n, size_t d);
    // Small integers of 8 bits are printed as numbers, except by 'bytes'.
    void set_hex_bytes(bool on) { hex_bytes_ = on; }
    // Counts of TESSARY_NA_COUNT are printed as NA in text and csv (binary
    // output keeps the integer, -2^63).
    void set_na_counts(bool on) { na_counts_ = on; }
    // Before a long single library call: says what is being drawn.
    void note_drawing();
    // Flushes and closes; throws cli_error when a write failed. A file is
    // put in place with the command's other outputs when it succeeds.
    void finish();

private:
    template <class T>
    void write_values(const T *x, size_t n, const char *fmt);
    void begin();
    void advance(uint64_t n);
    void fail();

    out_format format_;
    std::FILE *f_ = nullptr;
    output_file *file_ = nullptr;  // null: standard output
    std::string path_, header_;
    bool finished_ = false, hex_bytes_ = false, na_counts_ = false;
    uint64_t total_, done_ = 0, bytes_in_line_ = 0;
    bool progress_;
    std::chrono::steady_clock::time_point start_, last_;
};
