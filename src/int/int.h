// Internal entry points of the integer samplers (not exported).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/internal.h"

namespace tessary_impl {

// out[0..count) = m + x with x uniform in 0..w-1 (w >= 1), 32-bit wrap-around.
// Aligns the cursor once (2 bytes for w <= 1000, else 4), even for count 0.
// No checks, no message.
void bounded_fill_i32(int32_t *out, size_t count, int32_t m, uint32_t w, tessary_rng *rng);

// out[i] = m[k] + x with x uniform in 0..w[k] - 1 (w[k] = 0: the full 32-bit
// range), k = (first + i) mod period, in 32-bit wrap-around: a request whose
// bounds recycle, given as the pairs of one period (min, max - min + 1). Each
// value is the draw of a one-value tessary_int call at the cursor, so equal
// pairs give exactly the values of one tessary_int call, and a request split
// at any value gives the values of one request. period >= 1; no checks, no
// message.
void int_each(int32_t *out, size_t n, const int32_t *m, const uint32_t *w, size_t period, size_t first,
              tessary_rng *rng);

// The sample's hash-set allocator: returns a block of the given number of
// bytes or null. Tests pass a failing one to reach the reservoir fallback.
using table_allocator = void *(*)(size_t bytes);

// k distinct values of 0..n-1 (0 <= k <= n, both checked by the caller):
// Floyd's hash-set method for k < n/2, the reservoir method otherwise or when
// the table cannot be allocated.
void sample_into(int32_t *out, int32_t n, int32_t k, tessary_rng *rng, table_allocator alloc);

}  // namespace tessary_impl
