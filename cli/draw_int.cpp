// tessary draw int|long|uint8|uint16|uint32|uint64|bytes|perm|sample.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "common.h"
#include "output.h"

namespace {

// Long runs are drawn in chunks; every chunk after the first starts at a
// cursor that is already aligned, so the values equal one long draw.
constexpr uint64_t chunk = 1 << 16;

// Parses in 64 bits so that the range can be tested before narrowing: "2147483648" is refused
// instead of turning into -2147483648.
int32_t parse_i32(const std::string &text, const char *what) {
    int64_t v = parse_i64(text, what);
    if (v < INT32_MIN || v > INT32_MAX) throw cli_error(std::string(what) + " out of range: '" + text + "'");
    return static_cast<int32_t>(v);
}

// A count that the library takes as int32_t: 0..2^31-1.
int32_t parse_count32(const std::string &text, const char *what) {
    uint64_t v = parse_u64(text, what);
    if (v > uint64_t(INT32_MAX)) throw cli_error(std::string(what) + " out of range: '" + text + "'");
    return static_cast<int32_t>(v);
}

// M1 or M2 of 'draw int': one number, or a list of them (one per value).
std::vector<int32_t> parse_i32_param(const std::string &text, const char *what) {
    // A plain number becomes a one-element vector, so the caller tells the two forms apart by size
    // alone. Errors in a list name the parameter as "M1 entry" in place of "M1".
    if (!is_param_list(text)) return {parse_i32(text, what)};
    std::vector<int32_t> out;
    const std::string entry = std::string(what) + " entry";
    for (const std::string &item : param_items(text, what)) out.push_back(parse_i32(item, entry.c_str()));
    return out;
}

// Draws n values through one reused buffer, writing each chunk before the next is drawn, so memory
// stays bounded by the step and not by n. The draw callable gets a pointer and a length and has to
// go on with the same rng each time. It also finishes the writer and then the generator, so
// callers do neither.
template <class T, class Draw>
void draw_chunks(uint64_t n, tessary_rng *rng, const char *fallback, Draw draw, value_writer &out,
                 const generator_options &gen) {
    // With threads, calls of as many words as a chunk of 64-bit values
    // (bytes: 8 values a word), at least the library's least part, times
    // the thread count.
    const size_t per_word = sizeof(T) < 8 ? 8 / sizeof(T) : 1;
    // With one thread a step is 65536 values whatever T is. With more, the base request is 65536
    // words, for uint8_t 524288 values, and values_per_call settles the final number. The step
    // decides where the chunks begin, so changing it has to keep those starts aligned.
    const uint64_t step = thread_count(rng) > 1 ? values_per_call(static_cast<size_t>(chunk) * per_word, rng, per_word) : chunk;
    // Holds the smaller of n and step, but at least one element so that data() is a real address
    // for n = 0.
    std::vector<T> buf(static_cast<size_t>(n == 0 ? 1 : n < step ? n : step));
    // The loop below does not run for n = 0, so this single empty call still brings the parameters
    // before the library and its answer to check.
    if (n == 0) check(draw(buf.data(), 0), rng, fallback);
    for (uint64_t done = 0; done < n;) {
        // Compares what is left with step, since done + step could overflow for n near 2^64. With
        // one thread n = 150000 goes as 65536, 65536 and 18928.
        size_t len = static_cast<size_t>(n - done < step ? n - done : step);
        check(draw(buf.data(), len), rng, fallback);
        out.write(buf.data(), len);
        done += len;
    }
    out.finish();
    finish_generator(gen, rng);
}

// Option storage of one integer kind.
struct int_args {
    generator_options gen;
    output_options out;
    // The meaning of a and b depends on the kind: M1 and M2 for int and long, K in a for sample,
    // the bound in b for the fixed-width types.
    std::string count, a, b;
};

// Adds N first, and the caller adds its own positionals before calling finish_kind. CLI11 fills
// positionals in the order added, so this order is the syntax of the command.
CLI::App *add_kind(CLI::App &draw, const char *name, const char *help, int_args &a, const char *count_help) {
    auto *cmd = draw.add_subcommand(name, help);
    cmd->add_option("N", a.count, count_help)->required()->type_name("INT");
    return cmd;
}

void finish_kind(CLI::App *cmd, int_args &a) {
    add_output_options(cmd, a.out);
    add_generator_options(cmd, a.gen, false);
}

// uint8 .. uint64 below an optional bound B (0 or none: the full range).
template <class T, bool (*fn)(T *, size_t, T, tessary_rng *)>
void register_fixed(CLI::App &draw, const char *name, const char *help, const char *fallback, uint64_t max) {
    // Each instantiation of the template has its own static a, so uint8 and uint16 do not share
    // options. A second registration with the same T and fn would share them.
    static int_args a;
    auto *cmd = add_kind(draw, name, help, a, "count");
    cmd->add_option("-b,--bound", a.b, "values in 0..B-1; 0 (default): full range")->type_name("INT");
    finish_kind(cmd, a);
    cmd->callback([fallback, max]() {
        uint64_t n = parse_u64(a.count, "count");
        uint64_t b = a.b.empty() ? 0 : parse_u64(a.b, "--bound");
        // Has to come before the cast to T: for uint8 a bound of 256 would become 0, which means
        // the full range. For uint64 max is the largest value of b, so the test never fires.
        if (b > max) throw cli_error("--bound out of range: '" + a.b + "'");
        rng_ptr rng = make_generator(a.gen);
        value_writer out(a.out, n, "value");
        draw_chunks<T>(
            n, rng.get(), fallback, [&](T *p, size_t len) { return fn(p, len, static_cast<T>(b), rng.get()); },
            out, a.gen);
    });
}

}  // namespace

void register_draw_int(CLI::App &draw) {
    // Static because CLI11 writes to these while parsing and the callbacks read them afterwards,
    // when this function has returned.
    static int_args i32, i64, bytes, perm, sample;

    auto *c = add_kind(draw, "int", "N integers in the closed range M1..M2 (32-bit)", i32, "count");
    c->add_option("M1", i32.a, "smallest value")->required()->type_name("INT|LIST");
    c->add_option("M2", i32.b, "largest value")->required()->type_name("INT|LIST");
    finish_kind(c, i32);
    c->footer(per_value_help);
    c->callback([]() {
        uint64_t n = parse_u64(i32.count, "count");
        const std::vector<int32_t> lo = parse_i32_param(i32.a, "M1"), hi = parse_i32_param(i32.b, "M2");
        // One value on each side takes the chunked path with fixed limits; a list of a single
        // entry counts as one value too. If either side has more entries, the request goes to
        // tessary_int_v.
        if (lo.size() == 1 && hi.size() == 1) {
            if (lo[0] > hi[0]) throw cli_error("M1 must be at most M2: '" + i32.a + "' and '" + i32.b + "'");
            rng_ptr rng = make_generator(i32.gen);
            value_writer out(i32.out, n, "value");
            draw_chunks<int32_t>(
                n, rng.get(), "draw int",
                [&](int32_t *p, size_t len) { return tessary_int(p, len, lo[0], hi[0], rng.get()); }, out, i32.gen);
            return;
        }
        // One call: value i takes entries i mod the lists' lengths, so the
        // values are not drawn in chunks.
        rng_ptr rng = make_generator(i32.gen);
        std::vector<int32_t> x = allocate_values<int32_t>(n, 1, i32.count);
        value_writer out(i32.out, n, "value");
        out.note_drawing();
        // For M1 = "0,10" and M2 = "20,30,40", value 3 takes lo[3 mod 2] = 10 and hi[3 mod 3] =
        // 20. In a second chunk the library would count i from 0 again and pair the wrong entries.
        check(tessary_int_v(x.data(), static_cast<size_t>(n), lo.data(), lo.size(), hi.data(), hi.size(), nullptr,
                            rng.get()),
              rng.get(), "draw int");
        out.write(x.data(), static_cast<size_t>(n));
        out.finish();
        finish_generator(i32.gen, rng.get());
    });

    c = add_kind(draw, "long", "N integers in the closed range M1..M2 (64-bit)", i64, "count");
    c->add_option("M1", i64.a, "smallest value")->required()->type_name("INT");
    c->add_option("M2", i64.b, "largest value")->required()->type_name("INT");
    finish_kind(c, i64);
    c->callback([]() {
        uint64_t n = parse_u64(i64.count, "count");
        // long long, not int64_t, because tessary_long_long takes a long long pointer, and int64_t
        // is plain long on some platforms.
        long long lo = parse_i64(i64.a, "M1"), hi = parse_i64(i64.b, "M2");
        if (lo > hi) throw cli_error("M1 must be at most M2: '" + i64.a + "' and '" + i64.b + "'");
        rng_ptr rng = make_generator(i64.gen);
        value_writer out(i64.out, n, "value");
        draw_chunks<long long>(
            n, rng.get(), "draw long",
            [&](long long *p, size_t len) { return tessary_long_long(p, len, lo, hi, rng.get()); }, out, i64.gen);
    });

    // The last argument is the largest value of T, and register_fixed checks --bound against it;
    // the two have to match in each of these four calls.
    register_fixed<uint8_t, tessary_uint8>(draw, "uint8", "N unsigned 8-bit integers, below B if given",
                                           "draw uint8", UINT8_MAX);
    register_fixed<uint16_t, tessary_uint16>(draw, "uint16", "N unsigned 16-bit integers, below B if given",
                                             "draw uint16", UINT16_MAX);
    register_fixed<uint32_t, tessary_uint32>(draw, "uint32", "N unsigned 32-bit integers, below B if given",
                                             "draw uint32", UINT32_MAX);
    register_fixed<uint64_t, tessary_uint64>(draw, "uint64", "N unsigned 64-bit integers, below B if given",
                                             "draw uint64", UINT64_MAX);

    c = add_kind(draw, "bytes", "N raw bytes (text: hexadecimal, 32 bytes per line)", bytes, "count");
    finish_kind(c, bytes);
    c->callback([]() {
        uint64_t n = parse_u64(bytes.count, "count");
        rng_ptr rng = make_generator(bytes.gen);
        value_writer out(bytes.out, n, "value");
        // Set before draw_chunks, which starts writing with its first chunk.
        out.set_hex_bytes(true);
        draw_chunks<uint8_t>(
            n, rng.get(), "draw bytes",
            [&](uint8_t *p, size_t len) { return tessary_raw(p, len, rng.get()); }, out, bytes.gen);
    });

    c = add_kind(draw, "perm", "a random permutation of 0..N-1", perm, "length");
    finish_kind(c, perm);
    c->callback([]() {
        int32_t n = parse_count32(perm.count, "length");
        // parse_count32 accepts up to 2147483647, so this lowers the limit by one for perm alone,
        // before a generator is made.
        if (n == INT32_MAX) throw cli_error("length must be at most 2147483646: '" + perm.count + "'");
        rng_ptr rng = make_generator(perm.gen);
        value_writer out(perm.out, uint64_t(n), "value");
        // The library refuses n = 2^31 - 1 before writing: no room needed then.
        std::vector<int32_t> v = allocate_values<int32_t>(n < INT32_MAX ? uint64_t(n) : 0, 1, perm.count);
        out.note_drawing();
        // A permutation depends on its whole length, so it is drawn in one call into a full-size
        // buffer and not through draw_chunks.
        check(tessary_perm(v.data(), n, rng.get()), rng.get(), "draw perm");
        out.write(v.data(), size_t(n));
        out.finish();
        finish_generator(perm.gen, rng.get());
    });

    c = add_kind(draw, "sample", "K distinct values of 0..N-1 in a uniformly random order", sample,
                 "population size");
    c->add_option("K", sample.a, "sample size")->required()->type_name("INT");
    c->footer(
        "Like R's sample.int(N, K) and numpy's choice(N, K, replace=False), every ordered K-tuple of\n"
        "distinct values is equally likely. The values come from tessary_sample, whose own order is not\n"
        "uniform, and are then put in the order of a permutation of 0..K-1 from tessary_perm, drawn from\n"
        "the same generator right after: the words are those of tessary_sample(N, K), then tessary_perm(K).");
    finish_kind(c, sample);
    c->callback([]() {
        int32_t n = parse_count32(sample.count, "population size");
        int32_t k = parse_count32(sample.a, "sample size");
        rng_ptr rng = make_generator(sample.gen);
        value_writer out(sample.out, uint64_t(k), "value");
        // K = N is allowed and returns the whole population in random order. The test stands
        // before the two buffers are allocated and before anything is drawn.
        if (k > n)
            throw cli_error("sample size K must be at most the population size N: '" + sample.a + "' and '" +
                            sample.count + "'");
        const uint64_t room = uint64_t(k);
        std::vector<int32_t> chosen = allocate_values<int32_t>(room, 1, sample.a);
        std::vector<int32_t> order = allocate_values<int32_t>(room, 1, sample.a);
        out.note_drawing();
        // The two draws share one generator, so their order is part of the result: swapping them
        // would give other values for the same seed.
        check(tessary_sample(chosen.data(), n, k, rng.get()), rng.get(), "draw sample");
        check(tessary_perm(order.data(), k, rng.get()), rng.get(), "draw sample");
        // Replaces each index by the value it points to, in place: chosen {7, 3, 9} with order {2,
        // 0, 1} gives {9, 7, 3}. This works without a third buffer because step i reads order[i]
        // only, just before overwriting it, and chosen is not changed.
        for (int32_t i = 0; i < k; i++) order[size_t(i)] = chosen[size_t(order[size_t(i)])];
        out.write(order.data(), size_t(k));
        out.finish();
        // Comes after out.finish(), the same sequence as in draw_chunks.
        finish_generator(sample.gen, rng.get());
    });
}
