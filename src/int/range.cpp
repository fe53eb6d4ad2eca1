// Signed integers in a closed range, permutations and samples without
// replacement. Every index draw of a permutation or a sample is a bounded
// fill of one value, aligned by itself.
#include <cstdlib>
#include <cstring>

#include "int/bounded.h"
#include "int/int.h"

namespace tessary_impl {

void bounded_fill_i32(int32_t *out, size_t count, int32_t m, uint32_t w, tessary_rng *rng) {
    word_cursor cur(rng);
    bounded_fill32(cur, out, count, m, w);
    cur.store();
}

namespace {

// Index draws are taken a batch ahead of the swaps that use them (the draws
// do not depend on the array), so the scattered reads and writes of a batch
// can be prefetched and overlap.
constexpr int32_t draw_batch = 64;

// Inside-out shuffle of 0..n-1 (n >= 0): out[0..i] is a uniform permutation
// of 0..i after step i. The array is read only where it was written.
void shuffle_prefix(word_cursor &shared, int32_t *out, int32_t n) {
    word_cursor cur = shared;  // a local copy stays in registers
    uint32_t j[draw_batch];
    // 64-bit batch starts: i0 + draw_batch may pass 2^31 - 1.
    for (int64_t i0 = 0; i0 < n; i0 += draw_batch) {
        const int32_t len = static_cast<int32_t>(n - i0 < draw_batch ? n - i0 : draw_batch);
        for (int32_t k = 0; k < len; k++) {
            j[k] = draw_below(cur, static_cast<uint32_t>(i0 + k) + 1);
            __builtin_prefetch(out + j[k], 1);
        }
        for (int32_t k = 0; k < len; k++) {
            const int32_t i = static_cast<int32_t>(i0 + k);
            if (j[k] != static_cast<uint32_t>(i)) out[i] = out[j[k]];
            out[j[k]] = i;
        }
    }
    shared = cur;
}

// Reservoir method: the shuffle of 0..k-1, then each later i replaces a
// random place j when j < k.
void sample_reservoir(word_cursor &cur, int32_t *out, int32_t n, int32_t k) {
    shuffle_prefix(cur, out, k);
    uint32_t j[draw_batch];
    for (int64_t i0 = k; i0 < n; i0 += draw_batch) {
        const int32_t len = static_cast<int32_t>(n - i0 < draw_batch ? n - i0 : draw_batch);
        for (int32_t r = 0; r < len; r++) {
            j[r] = draw_below(cur, static_cast<uint32_t>(i0 + r) + 1);
            __builtin_prefetch(out + (j[r] < static_cast<uint32_t>(k) ? j[r] : 0), 1);
        }
        for (int32_t r = 0; r < len; r++)
            if (j[r] < static_cast<uint32_t>(k)) out[j[r]] = static_cast<int32_t>(i0 + r);
    }
}

uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// Slot where the lookup of v stops: the slot holding v, or the first empty
// one (-1) on the linear probe from hash32(v).
uint32_t probe(const int32_t *table, uint32_t mask, int32_t v) {
    uint32_t slot = hash32(static_cast<uint32_t>(v)) & mask;
    while (table[slot] != -1 && table[slot] != v) slot = (slot + 1) & mask;
    return slot;
}

// Floyd's method: for i = n-k..n-1 choose t in 0..i, or i itself when t was
// already chosen. The table holds the chosen values at load factor <= 1/2.
void sample_floyd(word_cursor &cur, int32_t *out, int32_t n, int32_t k, int32_t *table,
                  uint32_t mask) {
    int32_t *next = out;
    for (int32_t i = n - k; i < n; i++) {
        int32_t v = static_cast<int32_t>(draw_below(cur, static_cast<uint32_t>(i) + 1));
        uint32_t slot = probe(table, mask, v);
        if (table[slot] == v) {
            v = i;
            slot = probe(table, mask, v);
        }
        *next++ = v;
        table[slot] = v;
    }
}

}  // namespace

void sample_into(int32_t *out, int32_t n, int32_t k, tessary_rng *rng, table_allocator alloc) {
    word_cursor cur(rng);
    if (k < n / 2) {
        if (k == 0) return;
        // Smallest power of two >= 2k (2 for k = 1).
        uint64_t size = 2;
        while (size < 2 * static_cast<uint64_t>(k)) size <<= 1;
        int32_t *table = nullptr;
        if (size <= SIZE_MAX / sizeof(int32_t))
            table = static_cast<int32_t *>(alloc(static_cast<size_t>(size) * sizeof(int32_t)));
        if (table) {
            std::memset(table, 0xff, static_cast<size_t>(size) * sizeof(int32_t));  // every entry -1
            sample_floyd(cur, out, n, k, table, static_cast<uint32_t>(size - 1));
            std::free(table);
            cur.store();
            return;
        }
    }
    sample_reservoir(cur, out, n, k);
    cur.store();
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_int(int32_t *out, size_t len, int32_t m, int32_t n, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_int", rng) ||
        !check_args(m <= n, "tessary int: m must be <= n", rng))
        return false;
    word_cursor cur(rng);
    // The width wraps to 0 only for the full 32-bit range.
    uint32_t w = static_cast<uint32_t>(n) - static_cast<uint32_t>(m) + 1u;
    if (w == 0)
        full_range_units<uint32_t>(cur, out, len);
    else
        bounded_fill32(cur, out, len, m, w);
    cur.store();
    return true;
}

bool tessary_long_long(long long *out, size_t len, long long m, long long n, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_long_long", rng) ||
        !check_args(m <= n, "tessary long long: m must be <= n", rng))
        return false;
    word_cursor cur(rng);
    uint64_t w = static_cast<uint64_t>(n) - static_cast<uint64_t>(m) + 1u;
    if (w == 0) {
        full_range_units<uint64_t>(cur, out, len);
    } else if (w <= small_width64) {
        cur.align<uint16_t>();
        bounded_units<uint16_t>(cur, out, len, static_cast<uint16_t>(w), m);
    } else {
        cur.align<uint64_t>();
        bounded_units<uint64_t>(cur, out, len, w, m);
    }
    cur.store();
    return true;
}

bool tessary_perm(int32_t *out, int32_t n, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_perm", rng) ||
        !check_args(n != INT32_MAX, "tessary perm: len must be <= 2^31 - 2", rng))
        return false;
    word_cursor cur(rng);
    shuffle_prefix(cur, out, n);
    cur.store();
    return true;
}

bool tessary_sample(int32_t *out, int32_t n, int32_t k, tessary_rng *rng) {
    if (!sampler_entry(out, k <= n && k >= 0, "invalid arguments to tessary_sample", rng)) return false;
    sample_into(out, n, k, rng, std::malloc);
    return true;
}

}  // extern "C"
