// tessary draw int|uint32|uint64|bytes|perm|sample.
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "common.h"

namespace {

// Long runs are drawn in chunks; every chunk after the first starts at a
// cursor that is already aligned, so the values equal one long draw.
constexpr uint64_t chunk = 1 << 16;

int32_t parse_i32(const std::string &text, const char *what) {
    int64_t v = parse_i64(text, what);
    if (v < INT32_MIN || v > INT32_MAX) throw cli_error(std::string(what) + " out of range: '" + text + "'");
    return static_cast<int32_t>(v);
}

template <class T, class Draw, class Print>
void draw_chunks(uint64_t n, tessary_rng *rng, const char *fallback, Draw draw, Print print) {
    std::vector<T> buf(static_cast<size_t>(n == 0 ? 1 : n < chunk ? n : chunk));
    if (n == 0) check(draw(buf.data(), 0), rng, fallback);
    for (uint64_t done = 0; done < n;) {
        size_t len = static_cast<size_t>(n - done < chunk ? n - done : chunk);
        check(draw(buf.data(), len), rng, fallback);
        for (size_t i = 0; i < len; i++) print(buf[i]);
        done += len;
    }
}

}  // namespace

void register_draw_int(CLI::App &draw) {
    static generator_options o_int, o_u32, o_u64, o_bytes, o_perm, o_sample;
    static std::string n_int, m1, m2, n_u32, b_u32, n_u64, b_u64, n_bytes, n_perm, n_sample, k_sample;

    auto *c_int = draw.add_subcommand("int", "N integers in the closed range M1..M2 (32-bit)");
    c_int->add_option("N", n_int, "count")->required();
    c_int->add_option("M1", m1, "smallest value")->required();
    c_int->add_option("M2", m2, "largest value")->required();
    add_generator_options(c_int, o_int, false);
    c_int->callback([]() {
        uint64_t n = parse_u64(n_int, "count");
        int32_t lo = parse_i32(m1, "M1"), hi = parse_i32(m2, "M2");
        rng_ptr rng = make_generator(o_int);
        draw_chunks<int32_t>(
            n, rng.get(), "tessary int failed",
            [&](int32_t *p, size_t len) { return tessary_int(p, len, lo, hi, rng.get()); },
            [](int32_t v) { std::printf("%" PRId32 "\n", v); });
    });

    auto *c_u32 = draw.add_subcommand("uint32", "N unsigned 32-bit integers, below B if given");
    c_u32->add_option("N", n_u32, "count")->required();
    c_u32->add_option("-b,--bound", b_u32, "values in 0..B-1; 0 (default): full range");
    add_generator_options(c_u32, o_u32, false);
    c_u32->callback([]() {
        uint64_t n = parse_u64(n_u32, "count");
        uint64_t b = b_u32.empty() ? 0 : parse_u64(b_u32, "bound");
        if (b > UINT32_MAX) throw cli_error("bound out of range: '" + b_u32 + "'");
        rng_ptr rng = make_generator(o_u32);
        draw_chunks<uint32_t>(
            n, rng.get(), "tessary uint32 failed",
            [&](uint32_t *p, size_t len) { return tessary_uint32(p, len, static_cast<uint32_t>(b), rng.get()); },
            [](uint32_t v) { std::printf("%" PRIu32 "\n", v); });
    });

    auto *c_u64 = draw.add_subcommand("uint64", "N unsigned 64-bit integers, below B if given");
    c_u64->add_option("N", n_u64, "count")->required();
    c_u64->add_option("-b,--bound", b_u64, "values in 0..B-1; 0 (default): full range");
    add_generator_options(c_u64, o_u64, false);
    c_u64->callback([]() {
        uint64_t n = parse_u64(n_u64, "count");
        uint64_t b = b_u64.empty() ? 0 : parse_u64(b_u64, "bound");
        rng_ptr rng = make_generator(o_u64);
        draw_chunks<uint64_t>(
            n, rng.get(), "tessary uint64 failed",
            [&](uint64_t *p, size_t len) { return tessary_uint64(p, len, b, rng.get()); },
            [](uint64_t v) { std::printf("%" PRIu64 "\n", v); });
    });

    auto *c_bytes = draw.add_subcommand("bytes", "N raw bytes in hexadecimal, 32 bytes per line");
    c_bytes->add_option("N", n_bytes, "count")->required();
    add_generator_options(c_bytes, o_bytes, false);
    c_bytes->callback([]() {
        uint64_t n = parse_u64(n_bytes, "count");
        rng_ptr rng = make_generator(o_bytes);
        uint64_t printed = 0;
        draw_chunks<unsigned char>(
            n, rng.get(), "tessary raw failed",
            [&](unsigned char *p, size_t len) { return tessary_raw(p, len, rng.get()); },
            [&](unsigned char v) {
                std::printf("%02x", v);
                if (++printed % 32 == 0 || printed == n) std::putchar('\n');
            });
    });

    auto *c_perm = draw.add_subcommand("perm", "a random permutation of 0..N-1");
    c_perm->add_option("N", n_perm, "length")->required();
    add_generator_options(c_perm, o_perm, false);
    c_perm->callback([]() {
        int32_t n = parse_i32(n_perm, "length");
        rng_ptr rng = make_generator(o_perm);
        // The library refuses n = 2^31 - 1 before writing: no room needed then.
        std::vector<int32_t> out(n > 0 && n < INT32_MAX ? static_cast<size_t>(n) : 1);
        check(tessary_perm(out.data(), n, rng.get()), rng.get(), "tessary perm failed");
        for (int32_t i = 0; i < n; i++) std::printf("%" PRId32 "\n", out[i]);
    });

    auto *c_sample = draw.add_subcommand("sample", "K distinct values of 0..N-1, in the order drawn");
    c_sample->add_option("N", n_sample, "population size")->required();
    c_sample->add_option("K", k_sample, "sample size")->required();
    add_generator_options(c_sample, o_sample, false);
    c_sample->callback([]() {
        int32_t n = parse_i32(n_sample, "population size");
        int32_t k = parse_i32(k_sample, "sample size");
        rng_ptr rng = make_generator(o_sample);
        // Checked by the library first, so a bad K gives its message.
        std::vector<int32_t> out(k > 0 && k <= n ? static_cast<size_t>(k) : 1);
        check(tessary_sample(out.data(), n, k, rng.get()), rng.get(), "tessary sample failed");
        for (int32_t i = 0; i < k; i++) std::printf("%" PRId32 "\n", out[i]);
    });
}
