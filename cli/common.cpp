/*
 * Turns the text of command-line options into checked numbers, lists and a ready generator, and
 * throws cli_error, quoting the text, when a value is refused. The list parsers split their text
 * with split_list and hand each item to the number parsers. add_generator_options binds the
 * options to a generator_options, which make_generator reads once parsing is done. make_generator
 * creates or loads the generator, then applies state, jump and threads in that order and opens the
 * file for --save-state. finish_generator writes the image to that file, so it belongs after the
 * command's last draw.
 */
#include "common.h"
#include "files.h"

#include "../bench/engine_names.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void invalid(const char *what, const std::string &text) {
    throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
}

[[noreturn]] void out_of_range(const char *what, const std::string &text) {
    throw cli_error(std::string(what) + " out of range: '" + text + "'");
}

// The magnitude of an integer written from s on: hexadecimal after 0x,
// otherwise decimal, also as an exact integer in scientific notation
// (1e6, 2.5e3). A leading zero is decimal, never octal. Values above max
// are out of range.
uint64_t parse_magnitude(const char *s, const std::string &text, const char *what, uint64_t max) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // strtoull would itself skip blanks and accept a sign after the prefix, so "0x-1" has to
        // be stopped here.
        if (!isxdigit(static_cast<unsigned char>(s[2]))) invalid(what, text);
        errno = 0;
        char *end = nullptr;
        unsigned long long v = std::strtoull(s + 2, &end, 16);
        if (*end != '\0') invalid(what, text);
        // ERANGE means more than 64 bits; the comparison with max applies the caller's own,
        // possibly smaller, limit.
        if (errno == ERANGE || v > max) out_of_range(what, text);
        return v;
    }
    std::string digits;  // all mantissa digits, the point removed
    // point is the number of digits before the decimal point, or -1 without one. "2.5e3" gives
    // digits "25", point 1 and exponent 3.
    long long point = -1, exponent = 0;
    const char *p = s;
    // Only the first point is taken. A second one ends the loop and is refused below as trailing
    // text.
    for (; isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && point < 0); p++) {
        if (*p == '.')
            point = static_cast<long long>(digits.size());
        else
            digits += *p;
    }
    if (digits.empty()) invalid(what, text);
    if (*p == 'e' || *p == 'E') {
        p++;
        bool negative = *p == '-';
        if (*p == '+' || *p == '-') p++;
        if (!isdigit(static_cast<unsigned char>(*p))) invalid(what, text);
        // The exponent stops growing once it reaches 100000, so a long row of digits cannot
        // overflow it. "1e99999999" ends with 999999, which is still refused as out of range.
        for (; isdigit(static_cast<unsigned char>(*p)); p++)
            if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    if (*p != '\0') invalid(what, text);
    // value = digits * 10^(exponent - fraction digits)
    long long scale = exponent - (point < 0 ? 0 : static_cast<long long>(digits.size()) - point);
    // Leading zeros go, so that the number of digits measures the size of the value. Zero returns
    // at once, whatever its exponent: "0e500" is 0. After this the first digit is never 0, which
    // the next loop relies on.
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    digits.erase(0, first);
    // A negative scale must be used up by trailing zeros. "1500e-2" loses two and becomes 15,
    // while "1.5" has scale -1 and ends in 5, so it is not whole. The loop meets the nonzero first
    // digit before the string could become empty.
    while (scale < 0) {
        if (digits.back() != '0') throw cli_error(std::string(what) + " must be a whole number: '" + text + "'");
        digits.pop_back();
        scale++;
    }
    // UINT64_MAX has 20 digits, so anything longer is out of range. This also keeps the
    // multiplying loop below to a few rounds.
    if (static_cast<long long>(digits.size()) + scale > 20) out_of_range(what, text);
    uint64_t v = 0;
    for (char c : digits) {
        uint64_t d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, because unsigned overflow would wrap silently. With v =
        // 1844674407370955161 a next digit 5 gives exactly UINT64_MAX and passes; a 6 lowers the
        // bound to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - d) / 10) out_of_range(what, text);
        v = v * 10 + d;
    }
    // Appends the zeros that the exponent asks for: "2.5e3" has scale 3 - 1 = 2, so 25 becomes
    // 2500.
    for (; scale > 0; scale--) {
        if (v > UINT64_MAX / 10) out_of_range(what, text);
        v *= 10;
    }
    if (v > max) out_of_range(what, text);
    return v;
}

}  // namespace

uint64_t parse_u64(const std::string &text, const char *what) {
    if (text.empty()) invalid(what, text);
    // A minus sign gets a message of its own. A plus sign or a leading blank is refused by
    // parse_magnitude, which wants a digit or a point first.
    if (text[0] == '-') throw cli_error(std::string(what) + " must not be negative: '" + text + "'");
    return parse_magnitude(text.c_str(), text, what, UINT64_MAX);
}

int64_t parse_i64(const std::string &text, const char *what) {
    if (text.empty()) invalid(what, text);
    const bool negative = text[0] == '-';
    // The negative side reaches one further than the positive: -9223372036854775808 is accepted,
    // 9223372036854775808 is not. A lone "-" leaves no digits and is invalid.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t m = parse_magnitude(text.c_str() + (negative ? 1 : 0), text, what, limit);
    if (!negative) return static_cast<int64_t>(m);
    // 2^63 does not fit in an int64_t, so it cannot be converted and then negated; INT64_MIN is
    // returned directly.
    return m == uint64_t(1) << 63 ? INT64_MIN : -static_cast<int64_t>(m);
}

double parse_double(const std::string &text, const char *what) {
    // strtod skips leading blanks, so they are refused here; trailing ones are caught by the test
    // on end.
    if (text.empty() || isspace(static_cast<unsigned char>(text[0]))) invalid(what, text);
    // strtod sets errno only on an error, so a value left over from an earlier call has to be
    // cleared first.
    errno = 0;
    char *end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0') invalid(what, text);
    // Too large for a double: refused rather than read as infinity (a
    // literal "inf" is taken as written). Tiny values round as strtod rounds.
    if (errno == ERANGE && std::isinf(v)) out_of_range(what, text);
    return v;
}

std::vector<std::string> split_list(const std::string &text, const std::string &what, bool lines) {
    // A newline separates items only when lines is set. Otherwise it stays inside the item, and
    // the number parsers then refuse it.
    auto blank = [lines](char c) { return c == ' ' || c == '\t' || c == '\r' || (lines && c == '\n'); };
    std::vector<std::string> items;
    bool after_comma = true;  // a comma here would end an empty field
    size_t i = 0;
    for (;;) {
        while (i < text.size() && blank(text[i])) i++;
        if (i == text.size()) break;
        // Blanks alone also separate items, so "1 2, 3" gives three. A comma needs an item on each
        // side: ",1" and "1,,2" are refused here, "1," after the loop.
        if (text[i] == ',') {
            if (after_comma) throw cli_error(what + " has an empty field: '" + text + "'");
            after_comma = true;
            i++;
            continue;
        }
        size_t end = i;
        while (end < text.size() && text[end] != ',' && !blank(text[end])) end++;
        items.push_back(text.substr(i, end - i));
        after_comma = false;
        i = end;
    }
    // This test comes first because after_comma starts out true: blank text should be called
    // empty, not blamed on an empty field.
    if (items.empty()) throw cli_error(what + " is empty: give at least one number");
    if (after_comma) throw cli_error(what + " has an empty field: '" + text + "'");
    return items;
}

std::vector<double> parse_double_list(const std::string &text, const std::string &what, bool lines) {
    std::vector<double> out;
    const std::string entry = what + " entry";
    for (const std::string &item : split_list(text, what, lines)) out.push_back(parse_double(item, entry.c_str()));
    return out;
}

std::vector<uint32_t> parse_u32_list(const std::string &text, const std::string &what) {
    std::vector<uint32_t> out;
    const std::string word = what + " word";
    for (const std::string &item : split_list(text, what, false)) {
        uint64_t v = parse_u64(item, word.c_str());
        // parse_u64 allows 64 bits, so the range is tested before the cast; 4294967296 would
        // otherwise turn into 0.
        if (v > 0xffffffffULL) throw cli_error(word + " out of range: '" + item + "'");
        out.push_back(static_cast<uint32_t>(v));
    }
    return out;
}

// noun is put directly before the quoted path, so it is either empty or ends with its own blank,
// as "image " does.
std::string read_list_file(const std::string &path, const std::string &what, const std::string &noun) {
    constexpr size_t max_bytes = size_t(1) << 28;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw cli_error(what + ": cannot open " + noun + "'" + path + "': " + std::strerror(errno));
    std::string text;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Tested before the append, so text never grows past the limit, even for a source without
        // an end. Nothing else closes f, so each throw after the open needs its own fclose before
        // it.
        if (text.size() + got > max_bytes) {
            std::fclose(f);
            throw cli_error(what + ": " + noun + "too large (over 256 MiB): '" + path + "'");
        }
        text.append(buf, got);
    }
    // fread returns 0 at the end of the file and on an error alike. Only ferror tells them apart,
    // and it must be asked before the file is closed.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw cli_error(what + ": cannot read " + noun + "'" + path + "'");
    return text;
}

const char *const per_value_help =
    "Parameters per value: each parameter may be one number, a list a,b,... or @FILE (numbers\n"
    "separated by commas, blanks or lines; @- standard input). Value i takes entry i mod the list's\n"
    "length, as R recycles; lists longer than N use their first N entries. An entry outside the\n"
    "law's domain fails the command; an entry nan gives the value nan (NA for counts).";

// Text without "@" or a comma counts as a single number, so "1 2" is not a list and parse_double
// refuses it for the blank.
bool is_param_list(const std::string &text) {
    return (!text.empty() && text[0] == '@') || text.find(',') != std::string::npos;
}

std::vector<std::string> param_items(const std::string &text, const std::string &what) {
    // A list typed in the option is split without newlines as separators, while files and standard
    // input may use one line per number.
    if (text.empty() || text[0] != '@') return split_list(text, what, false);
    const std::string path = text.substr(1);
    if (path.empty()) throw cli_error(what + ": '@' must be followed by a file name");
    if (path != "-") return split_list(read_list_file(path, what), what + " '" + path + "'", true);
    // Standard input can be read once.
    static bool stdin_taken = false;
    // The flag lasts for the whole process, so a second parameter with "@-" gets this message
    // instead of an exhausted input that would look like an empty list.
    if (stdin_taken) throw cli_error(what + ": standard input (@-) is read for one parameter only");
    stdin_taken = true;
    std::string in;
    char buf[1 << 16];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) {
        if (in.size() + got > (size_t(1) << 28))
            throw cli_error(what + ": standard input too large (over 256 MiB)");
        in.append(buf, got);
    }
    if (std::ferror(stdin)) throw cli_error(what + ": cannot read standard input");
    return split_list(in, what + " (standard input)", true);
}

std::vector<double> parse_param(const std::string &text, const std::string &what) {
    // A single number comes back as a list of length one, so callers treat both forms alike. The
    // word "entry" appears in messages only when a list was given.
    if (!is_param_list(text)) return {parse_double(text, what.c_str())};
    std::vector<double> out;
    const std::string entry = what + " entry";
    for (const std::string &item : param_items(text, what)) out.push_back(parse_double(item, entry.c_str()));
    return out;
}

// An empty result means that the library gave no message or only a general one; check then reports
// the context as refused.
std::string library_reason(const tessary_rng *rng) {
    const char *msg = tessary_last_error(rng);
    if (!msg) return "";
    std::string text = msg;
    // "invalid arguments to tessary_x", "tessary x: invalid arguments": no reason.
    if (text.find("invalid arguments") != std::string::npos) return "";
    // "tessary set_state: ...", "tessary_jump: ...": the reason after the name.
    if (text.compare(0, 7, "tessary") == 0) {
        // Only the text up to the first ": " is removed, so colons further on stay part of the
        // reason.
        size_t colon = text.find(": ");
        if (colon != std::string::npos) text.erase(0, colon + 2);
    }
    return text;
}

// Throws when a library call returned false. context names the option or action and starts the
// message, as in "--seed refused" when there is no reason to add.
void check(bool ok, const tessary_rng *rng, const std::string &context) {
    if (ok) return;
    std::string reason = library_reason(rng);
    throw cli_error(reason.empty() ? context + " refused" : context + ": " + reason);
}

namespace {


// tessary_create gives an invalid generator for a name it does not know.
bool valid_generator(tessary_rng *rng) {
    tessary_info info;
    return tessary_get_info(&info, rng);
}

[[noreturn]] void unknown_engine(const std::string &name) {
    std::string msg = "unknown --engine '" + name + "'";
    std::string best = nearest_name(name, bench::engine_names());
    if (!best.empty()) throw cli_error(msg + ": did you mean '" + best + "'?");
    throw cli_error(msg + "; 'tessary engines' lists them");
}

}  // namespace

std::vector<std::string> engine_names() { return bench::engine_names(); }

// CLI11 keeps references to the members of opts and fills them while parsing, so opts must outlive
// the parse. Most values stay text, where an empty string means that the option was not given;
// make_generator parses them later.
void add_generator_options(CLI::App *cmd, generator_options &opts, bool seed_required, bool with_save_state) {
    opts.seed_required = seed_required;
    // The option itself is kept so that make_generator can tell a typed engine from the default.
    // default_str only sets the text shown in the help, so it has to agree with the initial value
    // of opts.engine.
    opts.engine_option = cmd->add_option("-e,--engine", opts.engine, "engine name (see 'tessary engines')")
                             ->default_str("x256++simd")
                             ->type_name("NAME");
    cmd->add_option("-s,--seed", opts.seed,
                    std::string("32-bit seed (-2147483648..4294967295); omitted: ") +
                        (seed_required ? "--state or --load is needed" : "OS entropy"))
        ->type_name("INT");
    cmd->add_option("-k,--spawn-key", opts.spawn_key,
                    "spawn key: comma-separated 32-bit words, one independent stream per key")
        ->type_name("INT,...");
    cmd->add_option("--state", opts.state,
                    "explicit engine state: comma-separated 64-bit words (decimal or 0x hex), "
                    "as many as the engine's state word count")
        ->type_name("INT,...");
    cmd->add_option("--jump", opts.jump,
                    "jump 2^P steps ahead after seeding or --state, for parallel streams "
                    "(pcg64: P in 0..127; x128+, xoro++: 32, 64, 96; xoshiro256 engines and "
                    "ranlux++: 32, 64, 96, 128, 192)")
        ->type_name("INT");
    cmd->add_option("--load", opts.load,
                    "restore the generator from an image file written by 'tessary save' "
                    "(continues its stream; the engine is the image's)")
        ->type_name("FILE");
    cmd->add_option("--threads", opts.threads,
                    "split large draws of the bulk samplers (bytes, the integers, unif, logis, gumbel, "
                    "cauchy, laplace, skew-normal, gamma and its family in part, choice --replace) over N "
                    "threads (0..1024; 0: all cores; default 1), each taking at least 2^22 of the engine's "
                    "words (streamed draws then hold that many values per thread); norm, exp, lognormal, "
                    "pareto and weibull with one number per parameter stream on one thread; the output is "
                    "the same for every N")
        ->type_name("N");
    if (!seed_required)
        cmd->add_flag("--print-seed", opts.print_seed,
                      "without --seed: seed from a 32-bit seed drawn from OS entropy and print it on "
                      "standard error, so that the run can be repeated with --seed");
    if (with_save_state)
        cmd->add_option("--save-state", opts.save_state,
                        "after the command, write the generator's image to FILE; a later run continues the "
                        "stream with --load FILE")
            ->type_name("FILE");
}

// Falls back to 1 when the generator gives no information, so the result can be used as a factor.
int thread_count(tessary_rng *rng) {
    tessary_info info;
    return tessary_get_info(&info, rng) && info.threads > 1 ? info.threads : 1;
}

size_t values_per_call(size_t base, tessary_rng *rng, size_t values_per_word) {
    const int t = thread_count(rng);
    if (t <= 1) return base;
    // The library splits a call only where each thread gets its least
    // number of words.
    const size_t least = size_t(TESSARY_THREAD_MIN_WORDS) * values_per_word;
    // base is first raised to one thread's least share, then multiplied by the number of threads.
    // With 4 threads and a small base the call covers 4 * least values. The factor stops at 16, so
    // 64 threads do not make the buffer 64 times as large.
    return (base > least ? base : least) * static_cast<size_t>(t > 16 ? 16 : t);
}

// state_file is set by make_generator when --save-state was given. The image holds the generator
// as it is at this moment, so a draw made afterwards would be missing from the saved stream.
void finish_generator(const generator_options &opts, tessary_rng *rng) {
    if (opts.state_file) write_image(*opts.state_file, rng);
}

static std::vector<uint64_t> parse_u64_list(const std::string &text, const std::string &what) {
    std::vector<uint64_t> out;
    const std::string word = what + " word";
    for (const std::string &item : split_list(text, what, false)) out.push_back(parse_u64(item, word.c_str()));
    return out;
}

std::vector<unsigned char> read_image_file(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw cli_error("cannot read image '" + path + "': " + std::strerror(errno));
    // One byte more than an image tells a long file from an exact one; the
    // library ignores bytes after the image.
    std::vector<unsigned char> img(TESSARY_IMAGE_BYTES + 1);
    size_t n = std::fread(img.data(), 1, img.size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw cli_error("cannot read image '" + path + "'");
    if (n == 0) throw cli_error("image file is empty: '" + path + "'");
    // make_generator passes img.size() to the library as the image's length, so it must be the
    // number of bytes read and not the size of the buffer.
    img.resize(n);
    return img;
}

void write_image(output_file &f, tessary_rng *rng) {
    unsigned char img[TESSARY_IMAGE_BYTES];
    int len = TESSARY_IMAGE_BYTES;
    check(tessary_serialize(img, &len, rng), rng, "writing the generator image");
    if (std::fwrite(img, 1, sizeof img, f.get()) != sizeof img) write_failed(errno, "'" + f.path() + "'");
    f.close();
}

rng_ptr make_generator(const generator_options &opts) {
    // Counts how often the option was typed, since opts.engine holds a name either way. Even the
    // default's name, when typed, makes --load insist on that engine.
    const bool explicit_engine = opts.engine_option && opts.engine_option->count() > 0;
    rng_ptr rng;
    if (!opts.load.empty()) {
        if (!opts.seed.empty() || !opts.spawn_key.empty())
            throw cli_error("--load cannot be combined with --seed or --spawn-key");
        std::vector<unsigned char> img = read_image_file(opts.load);
        // Without --engine an invalid generator takes the image's engine;
        // with it, an image of another engine is refused.
        rng.reset(tessary_create(explicit_engine ? opts.engine.c_str() : ""));
        if (!rng) throw cli_error("out of memory");
        // Checked only for a typed name: without one the generator is meant to be invalid until
        // the image is loaded.
        if (explicit_engine && !valid_generator(rng.get())) unknown_engine(opts.engine);
        if (!tessary_deserialize(img.data(), static_cast<int>(img.size()), rng.get())) {
            const std::string reason = library_reason(rng.get());
            // Compares the whole reason, after library_reason has removed the function's name. If
            // the library words it differently, the general message below is used instead.
            if (reason == "engine mismatch")
                throw cli_error("--load: the image '" + opts.load + "' is of another engine than --engine '" +
                                opts.engine + "'");
            throw cli_error("--load: '" + opts.load + "' is not a usable generator image" +
                            (reason.empty() ? std::string() : " (" + reason + ")"));
        }
    } else {
        rng.reset(tessary_create(opts.engine.c_str()));
        if (!rng) throw cli_error("out of memory");
        if (!valid_generator(rng.get())) unknown_engine(opts.engine);
        std::vector<uint32_t> key;
        if (!opts.spawn_key.empty()) key = parse_u32_list(opts.spawn_key, "--spawn-key");
        if (!opts.seed.empty()) {
            int64_t s = parse_i64(opts.seed, "--seed");
            // Signed and unsigned ways of writing 32 bits are both accepted. The casts below keep
            // the bit pattern, so --seed -1 and --seed 4294967295 are the same seed.
            if (s < -2147483648LL || s > 4294967295LL) throw cli_error("--seed out of range: '" + opts.seed + "'");
            check(tessary_seed(static_cast<int32_t>(static_cast<uint32_t>(s)), key.data(),
                               static_cast<int>(key.size()), rng.get()),
                  rng.get(), "--seed");
        } else if (!key.empty()) {
            throw cli_error("--spawn-key needs --seed");
        } else if (opts.print_seed && opts.state.empty()) {
            // A seed from OS entropy, used like a given one: the run can be
            // repeated with --seed.
            uint32_t s = 0;
            // The generator has not been seeded yet, so this first value comes from OS entropy.
            // Seeding with it restarts the stream exactly as --seed would, and the number is
            // printed unsigned, a form that --seed accepts.
            check(tessary_uint32(&s, 1, 0, rng.get()), rng.get(), "--print-seed");
            check(tessary_seed(static_cast<int32_t>(s), nullptr, 0, rng.get()), rng.get(), "--print-seed");
            std::fprintf(stderr, "tessary: seed %" PRIu32 "\n", s);
        } else if (opts.seed_required && opts.state.empty()) {
            throw cli_error("--seed is required (or --state or --load)");
        }
    }
    // Stands outside the branches above, so --state also applies after --load or --seed.
    if (!opts.state.empty()) {
        std::vector<uint64_t> words = parse_u64_list(opts.state, "--state");
        if (words.size() > TESSARY_STATE_WORDS) throw cli_error("--state has too many words: '" + opts.state + "'");
        if (!tessary_set_state(words.data(), static_cast<int>(words.size()), rng.get())) {
            // Depends on the library's wording for a wrong count. Any other refusal skips the
            // probing and goes to check below, which throws with the library's reason.
            if (library_reason(rng.get()).find("wrong nstate") != std::string::npos) {
                // The engine's count: the one the library does not refuse for
                // its count (the run ends here, whatever the probe sets).
                std::vector<uint64_t> probe(TESSARY_STATE_WORDS, 1);
                for (int c = 1; c <= TESSARY_STATE_WORDS; c++)
                    if (tessary_set_state(probe.data(), c, rng.get()) ||
                        library_reason(rng.get()).find("wrong nstate") == std::string::npos)
                        throw cli_error("--state: the engine takes " + std::to_string(c) + " words, not " +
                                        std::to_string(words.size()));
            }
            check(false, rng.get(), "--state");
        }
    }
    // Comes after seeding, loading and --state because the jump starts from the position they
    // leave.
    if (!opts.jump.empty()) {
        int64_t p = parse_i64(opts.jump, "--jump");
        // Keeps the cast to int from changing the number: 4294967360 would otherwise become 64.
        // Which P the engine accepts is left to tessary_jump.
        if (p < INT32_MIN || p > INT32_MAX) throw cli_error("--jump out of range: '" + opts.jump + "'");
        check(tessary_jump(static_cast<int>(p), rng.get()), rng.get(), "--jump " + opts.jump);
    }
    if (!opts.threads.empty()) {
        const uint64_t t = parse_u64(opts.threads, "--threads");
        if (t > TESSARY_THREADS_MAX)
            throw cli_error("--threads out of range: '" + opts.threads + "'");
        check(tessary_threads(rng.get(), static_cast<int>(t)), rng.get(), "--threads");
    }
    // Done last, so an option refused above throws before the output file is touched, yet before
    // the command draws anything. finish_generator writes to it later through this pointer.
    if (!opts.save_state.empty()) opts.state_file = &open_output(opts.save_state, "--save-state", "image ");
    return rng;
}
