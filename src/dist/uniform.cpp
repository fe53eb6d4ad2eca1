// Uniform doubles in [0,1) and on [a,b): one 64-bit word per value.
//
// 52-bit conversion: the top 52 bits of the word become the mantissa of a
// number in [1,2), then 1 is subtracted (a shift, an or and a subtraction,
// which the compiler turns into vector instructions). 53-bit conversion: the
// top 53 bits as an integer, times 2^-53. Both are exact.
#include <cmath>
#include <cstring>

#include "dist/dist.h"

// Vector helpers are inlined; the vector ABI of a call never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

const char msg_u01[] = "invalid arguments to tessary_u01";
const char msg_unif[] = "invalid arguments to tessary_unif";

// Written with GNU vectors so that it is vectorised at any optimisation
// level (R compiles packages with -O2, where GCC 12 leaves the plain loop
// scalar). Each lane does exactly the scalar operations.
#if defined(__AVX2__)
constexpr size_t conv_lanes = 4;
#else
constexpr size_t conv_lanes = 2;
#endif
typedef uint64_t conv_u64 __attribute__((vector_size(8 * conv_lanes)));
typedef double conv_f64 __attribute__((vector_size(8 * conv_lanes)));

void convert52(const uint64_t *__restrict w, double *__restrict x, size_t n) {
    size_t i = 0;
    for (; i + conv_lanes <= n; i += conv_lanes) {
        conv_u64 v;
        std::memcpy(&v, w + i, sizeof v);
        v = (v >> 12) | 0x3FF0000000000000ULL;
        conv_f64 d;
        std::memcpy(&d, &v, sizeof d);
        d = d - 1.0;
        std::memcpy(x + i, &d, sizeof d);
    }
    for (; i < n; i++) {
        uint64_t b = (w[i] >> 12) | 0x3FF0000000000000ULL;
        double d;
        std::memcpy(&d, &b, sizeof d);
        x[i] = d - 1.0;
    }
}

void convert53(const uint64_t *__restrict w, double *__restrict x, size_t n) {
    const double scale = 1.0 / 9007199254740992.0;  // 2^-53
    for (size_t i = 0; i < n; i++) x[i] = static_cast<double>(w[i] >> 11) * scale;
}

}  // namespace

void fill_u01(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    for (size_t done = 0; done < len;) {
        size_t n = len - done;
        const uint64_t *w = cur.run(n);
        if (rng->full_mantissa)
            convert53(w, x + done, n);
        else
            convert52(w, x + done, n);
        done += n;
    }
    cur.store();
}

extern "C" {

bool tessary_u01(double *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_u01, rng)) return false;
    fill_u01(x, len, rng);
    return true;
}

bool tessary_unif(double *x, size_t len, double a, double b, tessary_rng *rng) {
    if (!sampler_entry(x, !(a >= b), msg_unif, rng)) return false;
    fill_u01(x, len, rng);
    if (a == 0.0 && b == 1.0) return true;
    const double width = b - a;
    if (!(std::isinf(width) && std::isfinite(a) && std::isfinite(b))) {
        for (size_t i = 0; i < len; i++) x[i] = x[i] * width + a;
    } else {
        // b - a overflowed: the same affine map at half scale, where it
        // cannot overflow, doubled exactly.
        const double half_width = b * 0.5 - a * 0.5, half_a = a * 0.5;
        for (size_t i = 0; i < len; i++) x[i] = (x[i] * half_width + half_a) * 2.0;
    }
    if (std::isfinite(b)) {
        // Rounding can give b itself (an interval only a few doubles wide
        // compared with its position, e.g. [1e15, 1e15 + 1)). Such a value
        // becomes a: the interval is read as a circle, so on doubles spaced
        // evenly across [a, b] each of them keeps the same share.
        for (size_t i = 0; i < len; i++)
            if (x[i] >= b) x[i] = a;
    }
    return true;
}

}  // extern "C"
