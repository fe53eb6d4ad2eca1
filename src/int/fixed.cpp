// Raw bytes and unsigned 8-, 16-, 32- and 64-bit integers, full-range or
// below a bound.
#include "core/parallel.h"
#include "int/bounded.h"
#include "int/int.h"

namespace tessary_impl {

namespace {

// Full-range values of type U, on the generator's threads when the request
// is large: the values left in a partly used word (after aligning to U) go
// to part 0 with the whole words that follow; the remaining whole words are
// cut into parts, the last part taking the values of a final partial word.
template <class U, class T>
void full_range_fill(T *out, size_t n, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<U>();
    cur.store();
    constexpr size_t per_word = 8 / sizeof(U);
    const size_t offset = cur.c & 7;
    size_t head = offset ? (8 - offset) / sizeof(U) : 0;
    if (head > n) head = n;
    const size_t words = (n - head) / per_word;
    const int parts = parts_for(rng, words);
    if (parts > 1) {
        uint64_t before[threads_max];
        for (int t = 0; t < parts; t++) before[t] = part_begin(words, parts, t);
        const auto first = [&](int t) { return t == 0 ? 0 : t == parts ? n : head + per_word * before[t]; };
        if (fill_parts(rng, parts, before, [&](int t, tessary_rng *g) {
                word_cursor c(g);
                full_range_units<U>(c, out + first(t), first(t + 1) - first(t));
                c.store();
            }))
            return;
    }
    full_range_units<U>(cur, out, n);
    cur.store();
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_raw(unsigned char *out, size_t n, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_raw", rng)) return false;
    full_range_fill<uint8_t>(out, n, rng);
    return true;
}

bool tessary_uint8(uint8_t *out, size_t n, uint8_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint8: invalid arguments", rng)) return false;
    if (bound == 0) {
        full_range_fill<uint8_t>(out, n, rng);
        return true;
    }
    word_cursor cur(rng);
    bounded_units<uint8_t>(cur, out, n, bound, uint8_t{0});
    cur.store();
    return true;
}

bool tessary_uint16(uint16_t *out, size_t n, uint16_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint16: invalid arguments", rng)) return false;
    if (bound == 0) {
        full_range_fill<uint16_t>(out, n, rng);
        return true;
    }
    word_cursor cur(rng);
    cur.align<uint16_t>();
    bounded_units<uint16_t>(cur, out, n, bound, uint16_t{0});
    cur.store();
    return true;
}

bool tessary_uint32(uint32_t *out, size_t n, uint32_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint32: invalid arguments", rng)) return false;
    if (bound == 0) {
        full_range_fill<uint32_t>(out, n, rng);
        return true;
    }
    word_cursor cur(rng);
    if (bound <= small_width32) {
        // Small bounds: four values per engine word.
        cur.align<uint16_t>();
        bounded_units<uint16_t>(cur, out, n, static_cast<uint16_t>(bound), uint32_t{0});
    } else {
        cur.align<uint32_t>();
        bounded_units<uint32_t>(cur, out, n, bound, uint32_t{0});
    }
    cur.store();
    return true;
}

bool tessary_uint64(uint64_t *out, size_t n, uint64_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_uint64", rng)) return false;
    if (bound == 0) {
        full_range_fill<uint64_t>(out, n, rng);
        return true;
    }
    word_cursor cur(rng);
    if (bound <= small_width64) {
        cur.align<uint16_t>();
        bounded_units<uint16_t>(cur, out, n, static_cast<uint16_t>(bound), uint64_t{0});
    } else {
        cur.align<uint64_t>();
        bounded_units<uint64_t>(cur, out, n, bound, uint64_t{0});
    }
    cur.store();
    return true;
}

}  // extern "C"
