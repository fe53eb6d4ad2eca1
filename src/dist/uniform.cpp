// Uniform doubles in [0,1) and on [a,b): one 64-bit word per value.
//
// 52-bit conversion: the top 52 bits of the word become the mantissa of a
// number in [1,2), then 1 is subtracted (a shift, an or and a subtraction,
// which the compiler turns into vector instructions). 53-bit conversion: the
// top 53 bits as an integer, times 2^-53. Both are exact.
#include <cmath>
#include <cstring>

#include "core/isa.h"
#include "core/parallel.h"
#include "dist/dist.h"

namespace tessary_impl {

namespace {

const char msg_u01[] = "invalid arguments to tessary_u01";
const char msg_unif[] = "invalid arguments to tessary_unif";

// u * (b - a) + a in place, as tessary_unif documents it.
void unif_map(double *x, size_t len, double a, double b) {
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
}

}  // namespace

// The conversions, vectorised per instruction-set level (core/isa.h).
#define TESSARY_KERNELS "dist/uniform_kernels.h"
#include "core/isa_each.h"

void fill_u01(double *x, size_t len, tessary_rng *rng) { TESSARY_ISA_PICK(u01_fill)(x, len, rng); }

void fill_u01_threads(double *x, size_t len, tessary_rng *rng) {
    if (!fill_words(rng, len, [x](tessary_rng *g, size_t lo, size_t hi) { fill_u01(x + lo, hi - lo, g); }))
        fill_u01(x, len, rng);
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_u01(double *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_u01, rng)) return false;
    fill_u01_threads(x, len, rng);
    return true;
}

bool tessary_unif(double *x, size_t len, double a, double b, tessary_rng *rng) {
    if (!sampler_entry(x, !(a >= b), msg_unif, rng)) return false;
    fill_u01_threads(x, len, rng);
    if (a == 0.0 && b == 1.0) return true;
    for_parts(len, parts_for(rng, len), [=](size_t lo, size_t hi) { unif_map(x + lo, hi - lo, a, b); });
    return true;
}

}  // extern "C"
