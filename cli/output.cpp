/*
 * Turns arrays of drawn values into text, csv or raw binary on standard output or in a file. The
 * constructor settles format and destination. Each write first lets begin() send a pending csv
 * header, then formats the data and reports the amount to advance(), which keeps the running count
 * and the progress line. finish() must come last: it flushes or closes the stream, while the
 * destructor of an unfinished writer merely erases the progress line.
 */
#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>
#include <type_traits>

// CLI11 holds references to o.format and o.file and fills them during parsing, so o must outlive
// the parse. The format name is checked later, by the value_writer constructor.
void add_output_options(CLI::App *cmd, output_options &o) {
    cmd->add_option("-f,--format", o.format,
                    "text (default): one value per line; csv: a header, then one value or draw per line; "
                    "binary: the raw values in the machine's native layout and byte order (big-endian on s390x)")
        ->type_name("FORMAT");
    cmd->add_option("-o,--output", o.file,
                    "write to FILE instead of standard output (replaced only when the command succeeds)")
        ->type_name("FILE");
}

out_format parse_format(const std::string &name) {
    if (name == "text") return out_format::text;
    if (name == "csv") return out_format::csv;
    if (name == "binary") return out_format::binary;
    throw cli_error("unknown --format '" + name + "' (text, csv or binary)");
}

// The format is parsed in the initialiser list, so an unknown name throws before any output is
// opened.
value_writer::value_writer(const output_options &o, uint64_t total, const std::string &csv_header)
    : format_(parse_format(o.format)), path_(o.file), total_(total) {
    if (path_.empty() || path_ == "-") {
        f_ = stdout;
        if (format_ == out_format::binary && isatty(STDOUT_FILENO))
            throw cli_error("binary output to a terminal refused: use --output FILE or a pipe");
    } else {
        file_ = &open_output(path_, "--output");
        f_ = file_->get();
        // Static because stdio uses the buffer until the stream is closed, which can be after this
        // writer is gone. All writers share it, so only one may have a file open at a time.
        // setvbuf has to precede the first write.
        static char buffer[1 << 16];
        std::setvbuf(f_, buffer, _IOFBF, sizeof buffer);
    }
    // Progress only for a file, with a terminal to show it on.
    progress_ = file_ && isatty(STDERR_FILENO);
    start_ = last_ = std::chrono::steady_clock::now();
    // The header goes out with the first values, so a refused draw prints nothing.
    if (format_ == out_format::csv) header_ = csv_header;
}

void value_writer::begin() {
    // An empty header means none was asked for or it has already gone out, so repeated calls do
    // nothing.
    if (header_.empty()) return;
    if (std::fprintf(f_, "%s\n", header_.c_str()) < 0) fail();
    header_.clear();
}

value_writer::~value_writer() {
    if (finished_) return;
    // A failed draw leaves no partial file behind (discard_outputs removes
    // only the temporary file).
    if (progress_) std::fprintf(stderr, "\r\033[K");
}

// Reads errno, so call it straight after the failed operation.
void value_writer::fail() {
    write_failed(errno, file_ ? "'" + path_ + "'" : std::string("standard output"));
}

void value_writer::note_drawing() {
    if (progress_ && total_ >= 1000000)
        std::fprintf(stderr, "\r\033[Ktessary: drawing %" PRIu64 " values...", total_);
}

// Counts even without a progress line, because the hex output finds its last byte through done_.
// The unit is values for write() and rows for write_rows(), and total_ must use the same one.
void value_writer::advance(uint64_t n) {
    done_ += n;
    if (!progress_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    double secs = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r\033[Ktessary: %3.0f%%  %" PRIu64 " of %" PRIu64 " values, %.1f s",
                 total_ ? 100.0 * double(done_) / double(total_) : 100.0, done_, total_, secs);
}

template <class T>
void value_writer::write_values(const T *x, size_t n, const char *fmt) {
    begin();
    // For example, 100000 values go out as 65536 and then 34464.
    constexpr size_t step = 1 << 16;  // progress granularity
    for (size_t at = 0; at < n; at += step) {
        size_t len = n - at < step ? n - at : step;
        if (format_ == out_format::binary) {
            if (std::fwrite(x + at, sizeof(T), len, f_) != len) fail();
        } else {
            for (size_t i = 0; i < len; i++) {
                // A count not drawn (a nan parameter) is NA, as R shows it.
                bool na = false;
                // Compiled for long long alone, so no other element type is ever tested against
                // the marker.
                if constexpr (std::is_same<T, long long>::value) na = na_counts_ && x[at + i] == LLONG_MIN;
                if ((na ? std::fputs("NA\n", f_) : std::fprintf(f_, fmt, x[at + i])) < 0) fail();
            }
        }
        advance(len);
    }
}

void value_writer::write(const int32_t *x, size_t n) { write_values(x, n, "%" PRId32 "\n"); }
void value_writer::write(const uint16_t *x, size_t n) { write_values(x, n, "%" PRIu16 "\n"); }
void value_writer::write(const uint32_t *x, size_t n) { write_values(x, n, "%" PRIu32 "\n"); }
void value_writer::write(const uint64_t *x, size_t n) { write_values(x, n, "%" PRIu64 "\n"); }
void value_writer::write(const long long *x, size_t n) { write_values(x, n, "%lld\n"); }
void value_writer::write(const double *x, size_t n) { write_values(x, n, "%.17g\n"); }

void value_writer::write(const uint8_t *x, size_t n) {
    begin();
    if (!(hex_bytes_ && format_ == out_format::text)) {
        write_values(x, n, "%" PRIu8 "\n");
        return;
    }
    // Hexadecimal, 32 bytes per line; the last line may be shorter.
    for (size_t i = 0; i < n; i++) {
        if (std::fprintf(f_, "%02x", x[i]) < 0) fail();
        // Both counters carry over between calls. With total_ 40 and two calls of 20 bytes, the
        // second breaks the line at i = 11 (32 bytes) and at i = 19, where 20 + 19 + 1 == 40.
        if (++bytes_in_line_ == 32 || done_ + i + 1 == total_) {
            if (std::fputc('\n', f_) == EOF) fail();
            bytes_in_line_ = 0;
        }
    }
    advance(n);
}

// The strides allow either layout: row = d, col = 1 reads draws stored one after another, row = 1,
// col = n reads them stored by component. Components may thus lie apart, so binary output writes
// them singly.
void value_writer::write_rows(const double *x, size_t n, size_t d, size_t row, size_t col) {
    const char sep = format_ == out_format::csv ? ',' : ' ';
    size_t pending = 0;
    begin();
    for (size_t i = 0; i < n; i++) {
        for (size_t j = 0; j < d; j++) {
            double v = x[i * row + j * col];
            if (format_ == out_format::binary) {
                if (std::fwrite(&v, sizeof v, 1, f_) != 1) fail();
            } else if (std::fprintf(f_, "%.17g%c", v, j + 1 < d ? sep : '\n') < 0) {
                fail();
            }
        }
        // Batching spares a clock reading per row; 10000 rows are reported as 4096, 4096 and 1808.
        if (++pending == 4096) {
            advance(pending);
            pending = 0;
        }
    }
    advance(pending);
}

void value_writer::write_rows(const long long *x, size_t n, size_t d) {
    const char sep = format_ == out_format::csv ? ',' : ' ';
    size_t pending = 0;
    begin();
    for (size_t i = 0; i < n; i++) {
        if (format_ == out_format::binary) {
            // Rows are contiguous here, so one fwrite takes all d counts.
            if (std::fwrite(x + i * d, sizeof *x, d, f_) != d) fail();
        } else {
            for (size_t j = 0; j < d; j++)
                if (std::fprintf(f_, "%lld%c", x[i * d + j], j + 1 < d ? sep : '\n') < 0) fail();
        }
        if (++pending == 4096) {
            advance(pending);
            pending = 0;
        }
    }
    advance(pending);
}

void value_writer::finish() {
    // A draw of zero values still gets its csv header.
    begin();
    if (file_) {
        file_->close();
    } else if (std::fflush(f_) != 0) {
        fail();
    }
    if (progress_) std::fprintf(stderr, "\r\033[K");
    finished_ = true;
}
