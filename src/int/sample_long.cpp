// Samples without replacement from populations of any 64-bit size, by
// rejection: each candidate is one bounded draw of the whole population,
// a candidate already taken is dropped. The accepted values come in the
// order they were drawn, so every ordered tuple is equally likely.
#include <cstdlib>
#include <cstring>

#include "int/bounded.h"
#include "int/int.h"

using namespace tessary_impl;

namespace {

// One value in 0..w-1 as tessary_long_long's fill of one value draws it:
// 16-bit units for small widths, whole words otherwise, aligned first.
uint64_t draw_below64(word_cursor &cur, uint64_t w) {
    if (w <= small_width64) {
        cur.align<uint16_t>();
        return bounded_one<uint16_t>(cur, static_cast<uint16_t>(w));
    }
    cur.align<uint64_t>();
    return bounded_one<uint64_t>(cur, w);
}

uint64_t hash64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9u;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebu;
    x ^= x >> 31;
    return x;
}

}  // namespace

extern "C" bool tessary_sample_long(long long *out, long long n, long long k, tessary_rng *rng) {
    if (!sampler_entry(out, k >= 0 && k <= n, "invalid arguments to tessary_sample_long", rng)) return false;
    if (k == 0) return true;
    // A table of the taken values at load factor <= 1/2, every entry -1
    // (empty) at the start; made before any word is drawn.
    uint64_t size = 2;
    while (size < 2 * static_cast<uint64_t>(k)) size <<= 1;
    long long *table = nullptr;
    if (size <= SIZE_MAX / sizeof(long long))
        table = static_cast<long long *>(std::malloc(static_cast<size_t>(size) * sizeof(long long)));
    if (!check_args(table != nullptr, "tessary sample_long: out of memory", rng)) return false;
    std::memset(table, 0xff, static_cast<size_t>(size) * sizeof(long long));
    const uint64_t mask = size - 1, w = static_cast<uint64_t>(n);
    word_cursor cur(rng);
    for (long long taken = 0; taken < k;) {
        const long long v = static_cast<long long>(draw_below64(cur, w));
        uint64_t slot = hash64(static_cast<uint64_t>(v)) & mask;
        while (table[slot] != -1 && table[slot] != v) slot = (slot + 1) & mask;
        if (table[slot] == v) continue;
        table[slot] = v;
        out[taken++] = v;
    }
    cur.store();
    std::free(table);
    return true;
}
