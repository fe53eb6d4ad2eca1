// Cauchy, logistic and Laplace variates, each a location-scale law drawn
// from the library's own uniform, normal or exponential fills.
//
//   Cauchy    Z0 / Z1, a ratio of two standard normals: all Z0 of the request
//             first, then the Z1 in blocks of 128 (as the skew normal draws
//             them). No exp or log: the same bits on every platform.
//   logistic  log(u / (1 - u)) for a uniform u (one word per value, 52- or
//             53-bit as full_mantissa says); the log follows bitexact.
//   Laplace   +-E for a standard exponential E: all E first, then one whole
//             word per 64 values whose bit j (from the least significant)
//             makes value 64 w + j negative. No exp or log: the same bits on
//             every platform.
#include <cmath>
#include <cstring>

#include "dist/dist.h"

namespace tessary_impl {

namespace {

const char msg_cauchy[] = "invalid arguments to tessary_cauchy";
const char msg_logistic[] = "invalid arguments to tessary_logistic";
const char msg_laplace[] = "invalid arguments to tessary_laplace";

constexpr size_t ratio_block = 128;

// The location-scale parameters every law here takes: a finite location and
// a positive finite scale.
inline bool location_scale_ok(double location, double scale) {
    return std::isfinite(location) && std::isfinite(scale) && scale > 0.0;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_cauchy(double *x, size_t len, double location, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, location_scale_ok(location, scale), msg_cauchy, rng)) return false;
    fill_norm_threads(x, len, rng);
    double z1[ratio_block];
    for (size_t done = 0; done < len; done += ratio_block) {
        const size_t m = len - done < ratio_block ? len - done : ratio_block;
        fill_norm(z1, m, rng);
        // A denominator of exactly 0 (probability about 2^-60) gives +-inf.
        for (size_t i = 0; i < m; i++) x[done + i] = (x[done + i] / z1[i]) * scale + location;
    }
    return true;
}

bool tessary_logistic(double *x, size_t len, double location, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, location_scale_ok(location, scale), msg_logistic, rng)) return false;
    fill_u01_threads(x, len, rng);
    // 1 - u is exact for u >= 1/2 and u / (1 - u) is one rounding; u = 0
    // gives log 0 = -inf.
    const bool own = rng->bitexact;
    map_parts(x, len, rng, [=](double *y, size_t m) {
        for (size_t i = 0; i < m; i++) y[i] = y[i] / (1.0 - y[i]);
        log_kernel(y, m, own);
        for (size_t i = 0; i < m; i++) y[i] = y[i] * scale + location;
    });
    return true;
}

bool tessary_laplace(double *x, size_t len, double location, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, location_scale_ok(location, scale), msg_laplace, rng)) return false;
    fill_exp_threads(x, len, rng);
    word_cursor cur(rng);  // aligned to words: fill_exp took whole words
    for (size_t done = 0; done < len; done += 64) {
        uint64_t signs = cur.word();
        const size_t m = len - done < 64 ? len - done : 64;
        // The sign goes in as a bit (a choice would be a branch that
        // mispredicts half the time).
        for (size_t j = 0; j < m; j++, signs >>= 1) {
            uint64_t b;
            std::memcpy(&b, x + done + j, sizeof b);
            b ^= (signs & 1) << 63;
            double e;
            std::memcpy(&e, &b, sizeof e);
            x[done + j] = e * scale + location;
        }
    }
    cur.store();
    return true;
}

}  // extern "C"
