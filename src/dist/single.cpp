// Single-precision uniform, normal, exponential and gamma variates.
//
// The uniform takes 32-bit units as tessary_uint32 hands them out (bound 0)
// and keeps their top 24 bits: (u >> 8) * 2^-24, every float of [0, 1) that
// is a multiple of 2^-24, each with the same chance. The normal and the
// exponential are the double ziggurats' values rounded to the nearest
// float, drawn in blocks of TESSARY_F32_BLOCK values, each block what
// tessary_norm (tessary_exp with scale 1) draws for it; the gamma the same
// with tessary_gamma's blocks. A rounding is exact IEEE arithmetic, so the
// values are as reproducible as the doubles they come from.
#include "dist/dist.h"
#include "int/bounded.h"

namespace tessary_impl {

namespace {

const char msg_u01_f32[] = "invalid arguments to tessary_u01_f32";
const char msg_norm_f32[] = "invalid arguments to tessary_norm_f32";
const char msg_exp_f32[] = "invalid arguments to tessary_exp_f32";
const char msg_gamma_f32[] = "invalid arguments to tessary_gamma_f32";

constexpr size_t f32_block = TESSARY_F32_BLOCK;

template <class Fill>
void rounded_blocks(float *x, size_t len, tessary_rng *rng, Fill fill) {
    double y[f32_block];
    for (size_t done = 0; done < len; done += f32_block) {
        const size_t m = len - done < f32_block ? len - done : f32_block;
        fill(y, m, rng);
        for (size_t i = 0; i < m; i++) x[done + i] = static_cast<float>(y[i]);
    }
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_u01_f32(float *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_u01_f32, rng)) return false;
    uint32_t u[f32_block];
    word_cursor cur(rng);
    for (size_t done = 0; done < len; done += f32_block) {
        const size_t m = len - done < f32_block ? len - done : f32_block;
        full_range_units<uint32_t>(cur, u, m);
        for (size_t i = 0; i < m; i++) x[done + i] = static_cast<float>(u[i] >> 8) * 0x1p-24f;
    }
    cur.store();
    return true;
}

bool tessary_norm_f32(float *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_norm_f32, rng)) return false;
    rounded_blocks(x, len, rng, fill_norm);
    return true;
}

bool tessary_exp_f32(float *x, size_t len, tessary_rng *rng) {
    if (!sampler_entry(x, true, msg_exp_f32, rng)) return false;
    rounded_blocks(x, len, rng, fill_exp);
    return true;
}

bool tessary_gamma_f32(float *x, size_t len, double shape, double scale, tessary_rng *rng) {
    if (!sampler_entry(x, !(shape <= 0 || scale <= 0), msg_gamma_f32, rng)) return false;
    rounded_blocks(x, len, rng, [=](double *y, size_t m, tessary_rng *g) { gamma_batch(y, m, shape, scale, g); });
    return true;
}

}  // extern "C"
