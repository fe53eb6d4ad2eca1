// Raw bytes and unsigned 8-, 16-, 32- and 64-bit integers, full-range or
// below a bound.
#include "int/bounded.h"
#include "int/int.h"

using namespace tessary_impl;

extern "C" {

bool tessary_raw(unsigned char *out, size_t n, tessary_rng *rng) {
    if (!sampler_entry(out, true, "invalid arguments to tessary_raw", rng)) return false;
    word_cursor cur(rng);
    cur.copy(out, n);
    cur.store();
    return true;
}

bool tessary_uint8(uint8_t *out, size_t n, uint8_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint8: invalid arguments", rng)) return false;
    word_cursor cur(rng);
    if (bound == 0)
        cur.copy(out, n);
    else
        bounded_units<uint8_t>(cur, out, n, bound, uint8_t{0});
    cur.store();
    return true;
}

bool tessary_uint16(uint16_t *out, size_t n, uint16_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint16: invalid arguments", rng)) return false;
    word_cursor cur(rng);
    if (bound == 0) {
        full_range_units<uint16_t>(cur, out, n);
    } else {
        cur.align<uint16_t>();
        bounded_units<uint16_t>(cur, out, n, bound, uint16_t{0});
    }
    cur.store();
    return true;
}

bool tessary_uint32(uint32_t *out, size_t n, uint32_t bound, tessary_rng *rng) {
    if (!sampler_entry(out, true, "tessary uint32: invalid arguments", rng)) return false;
    word_cursor cur(rng);
    if (bound == 0) {
        full_range_units<uint32_t>(cur, out, n);
    } else if (bound <= small_width32) {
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
    word_cursor cur(rng);
    if (bound == 0) {
        full_range_units<uint64_t>(cur, out, n);
    } else if (bound <= small_width64) {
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
