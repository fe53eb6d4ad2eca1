// Shared pieces of the command-line tool: generator options, number parsing
// and the error type that ends the program with status 2.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tessary.h"

class output_file;

// Bad input: the message is printed and the program exits with status 2.
struct cli_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct rng_deleter {
    void operator()(tessary_rng *r) const { tessary_free(r); }
};
using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

struct generator_options {
    std::string engine = "x256++simd";
    std::string seed;       // empty: operating-system entropy
    std::string spawn_key;  // comma-separated 32-bit words
    std::string state;      // comma-separated 64-bit words, loaded after seeding
    std::string jump;       // exponent p: jump 2^p steps, last
    std::string load;       // image file to restore instead of seeding
    bool print_seed = false;    // report the seed drawn when --seed is omitted
    std::string save_state;     // image file written after the command
    std::string threads;        // threads for bulk fills, set after seeding; empty: 1
    bool seed_required = false;           // a reproducible start is required
    CLI::Option *engine_option = nullptr; // tells an explicit --engine from the default
    mutable output_file *state_file = nullptr;  // --save-state's file, opened by make_generator
};

// --engine, --seed, --spawn-key, --state, --jump, --load, --threads and
// --print-seed on a subcommand, and --save-state where with_save_state. With seed_required,
// one of --seed, --state or --load must be given.
void add_generator_options(CLI::App *cmd, generator_options &opts, bool seed_required,
                           bool with_save_state = true);

// Creates the generator the options describe: restored from --load or
// seeded, then --state, then --jump, then --threads; opens --save-state's file, so that a
// path that cannot be written is refused before anything is drawn. Throws
// cli_error.
rng_ptr make_generator(const generator_options &opts);

// Values per call of a streamed draw whose calls of `base` values each
// give one call's values: with one thread base; with threads, the thread
// count (at most 16) times base or the library's least part
// (TESSARY_THREAD_MIN_WORDS words of values_per_word values each), the
// larger, so that every thread of a call gets its share of the words.
size_t values_per_call(size_t base, tessary_rng *rng, size_t values_per_word = 1);

// The generator's thread count for bulk fills (1 when it has none above 1).
int thread_count(tessary_rng *rng);

// The end of a command that drew from rng: writes --save-state's image.
void finish_generator(const generator_options &opts, tessary_rng *rng);

// The 1432-byte image file of a generator; throw cli_error naming the file.
void write_image(output_file &file, tessary_rng *rng);
std::vector<unsigned char> read_image_file(const std::string &path);

// Strict number parsing (whole string, range checked); throws cli_error
// naming what was being parsed.
uint64_t parse_u64(const std::string &text, const char *what);
int64_t parse_i64(const std::string &text, const char *what);
double parse_double(const std::string &text, const char *what);
// Lists: numbers separated by commas, or by blanks (and with lines, by new
// lines as well); blanks may surround a comma. A list without numbers, and
// an empty field (",1", "1,,2", "1,"), are refused; what names the option
// or argument in messages ("--weights").
std::vector<std::string> split_list(const std::string &text, const std::string &what, bool lines);
std::vector<double> parse_double_list(const std::string &text, const std::string &what, bool lines = false);
std::vector<uint32_t> parse_u32_list(const std::string &text, const std::string &what);
// The text of a list file (at most 256 MiB); throws cli_error "WHAT:
// cannot open NOUN'PATH': REASON" and the like.
std::string read_list_file(const std::string &path, const std::string &what, const std::string &noun = "file ");

// Parameters of the samplers, one for all values or one per value: a text is
// one number (read as it always was), a list "a,b,..." or @FILE (numbers
// separated by commas, blanks or lines; @- standard input, for one
// parameter only). Value i takes entry i mod the list's length, as R
// recycles. what names the parameter in messages ("SIGMA", "--mu").
bool is_param_list(const std::string &text);
// The entries of a list or @FILE, as written.
std::vector<std::string> param_items(const std::string &text, const std::string &what);
// The help of the kinds whose parameters take lists.
extern const char *const per_value_help;
// The numbers of a parameter: one (parse_double) or the list's.
std::vector<double> parse_param(const std::string &text, const std::string &what);

// Room for n values of per_value elements each (at least one element, so
// that data() is never null); throws cli_error when it cannot be had.
template <class T>
std::vector<T> allocate_values(uint64_t n, size_t per_value, const std::string &count_text) {
    try {
        if (n > SIZE_MAX / sizeof(T) / per_value) throw std::bad_alloc();
        return std::vector<T>(n == 0 ? 1 : static_cast<size_t>(n) * per_value);
    } catch (const std::bad_alloc &) {
        throw cli_error("out of memory for " + count_text + " values");
    } catch (const std::length_error &) {
        throw cli_error("out of memory for " + count_text + " values");
    }
}

// The reason the library gave for its last refusal, without the name of
// its function ("all-zero state is invalid"); empty when it gave none.
std::string library_reason(const tessary_rng *rng);

// When ok is false, throws cli_error "CONTEXT: REASON", or "CONTEXT
// refused" without a reason. context names what the user gave, in the
// tool's words ("--state", "draw nbinom SIZE and PROB"). The tool checks the
// parameters it passes on first, so these are the rare leftovers.
void check(bool ok, const tessary_rng *rng, const std::string &context);

// The nearest of names to word, or empty when none is close (edit distance
// with transpositions, at most 2 or a third of the word).
std::string nearest_name(const std::string &word, const std::vector<std::string> &names);

// The names of the engines, in the library's order.
std::vector<std::string> engine_names();

// Subcommands, one file each.
void register_engines(CLI::App &app);
void register_words(CLI::App &app);
void register_stream(CLI::App &app);
void register_draw(CLI::App &app);
void register_save(CLI::App &app);
void register_bench(CLI::App &app);
void register_help(CLI::App &app);
void register_completion(CLI::App &app);
// For a command line that did not parse: a message naming the unknown
// option, command or kind and the nearest known name; empty when the error
// is something else.
std::string diagnose_command_line(CLI::App &app, int argc, char **argv);
// Kinds of 'draw', added by each sampler family to the draw subcommand.
void register_draw_int(CLI::App &draw);
void register_draw_real(CLI::App &draw);
void register_draw_mvn(CLI::App &draw);
void register_draw_discrete(CLI::App &draw);
