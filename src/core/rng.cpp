// The generator object: engine table, creation, copying, listing, messages,
// what a generator is (tessary_get_info).
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/internal.h"
#include "engines/engines.h"

namespace tessary_impl {

// Same numbers on every platform needs every double operation rounded to
// double as it happens. x87 arithmetic (32-bit x86 by default) keeps 80-bit
// intermediates; the build selects SSE2 there (-msse2 -mfpmath=sse).
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "tessary needs FLT_EVAL_METHOD == 0 (doubles rounded to double); on 32-bit x86 compile with -msse2 -mfpmath=sse"
#endif

// One row per engine: name, description (algorithm, authors as published,
// year and state size), code, state words, bytes drawn by randomizing, then
// the refill and the engine's rules (engine_row in core/internal.h; nullptr:
// no such rule). Adding an engine: its file in engines/ and a row here.
constexpr engine_row engine_table[engine_count] = {
    {"x256++simd", "xoshiro256++, SIMD accelerated (8x4x64)", eng_x256pp_simd, 4, 32,
     refill_x256pp_simd, xoshiro_lanes_fault, xor_repair, spread_xoshiro_lanes, &xoshiro_lanes_jumps, nullptr,
     xoshiro_lanes_skip_refills},
    {"x256**simd", "xoshiro256**, SIMD accelerated (8x4x64)", eng_x256ss_simd, 4, 32,
     refill_x256ss_simd, xoshiro_lanes_fault, xor_repair, spread_xoshiro_lanes, &xoshiro_lanes_jumps, nullptr,
     xoshiro_lanes_skip_refills},
    {"sfc64simd", "sfc64, SIMD accelerated (8x4x64)", eng_sfc64_simd, 4, 32,
     refill_sfc64_simd, nullptr, nullptr, spread_sfc64_lanes, nullptr, nullptr, nullptr},
    {"x256++", "xoshiro256++, David Blackman and Sebastiano Vigna, 2019 (4x64)", eng_x256pp, 4, 32,
     refill_x256pp, xoshiro256_fault, xor_repair, nullptr, &xoshiro256_jumps, nullptr, xoshiro256_skip_refills},
    {"x256**", "xoshiro256**, David Blackman and Sebastiano Vigna, 2019 (4x64)", eng_x256ss, 4, 32,
     refill_x256ss, xoshiro256_fault, xor_repair, nullptr, &xoshiro256_jumps, nullptr, xoshiro256_skip_refills},
    {"x128+", "xorshift128+, Sebastiano Vigna, 2014 (2x64)", eng_x128p, 2, 16,
     refill_x128p, xor128_fault, xor_repair, nullptr, &x128p_jumps, nullptr, x128p_skip_refills},
    {"xoro++", "xoroshiro128++, David Blackman and Sebastiano Vigna, 2016 (2x64)", eng_xoropp, 2, 16,
     refill_xoropp, xor128_fault, xor_repair, nullptr, &xoropp_jumps, nullptr, xoropp_skip_refills},
    {"pcg64", "PCG64-DXSM, Melissa E. O'Neill, 2014 (4x64)", eng_pcg64, 4, 32,
     refill_pcg64, pcg64_fault, pcg64_repair, nullptr, &pcg64_jumps, pcg64_advance, pcg64_skip_refills},
    {"sfc64", "sfc64, Chris Doty-Humphrey, 2013 (4x64)", eng_sfc64, 4, 32,
     refill_sfc64, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"squares", "squares64, Bernard Widynski, 2021 (2x64)", eng_squares, 2, 16,
     refill_squares, squares_fault, squares_repair, nullptr, nullptr, nullptr, squares_skip_refills},
    {"philox", "Philox-4x64, John K. Salmon, Mark A. Moraes, Ron O. Dror and David E. Shaw, 2011 (6x64)",
     eng_philox, 6, 48, refill_philox, nullptr, nullptr, nullptr, nullptr, nullptr, philox_skip_refills},
    {"cwg128", "cwg128, Tomasz R. Dziala, 2022 (8x64)", eng_cwg128, 8, 64,
     refill_cwg128, cwg128_fault, cwg128_repair, nullptr, nullptr, nullptr, nullptr},
    {"ranlux++", "ranlux++, Alexei Sibidanov, 2017 (9x64)", eng_ranluxpp, 9, 72,
     refill_ranluxpp, ranluxpp_fault, ranluxpp_repair, nullptr, &ranluxpp_jumps, nullptr, ranluxpp_skip_refills},
    // Key and nonce from the source; the block counter starts at 0.
    {"chacha20", "ChaCha20, Daniel J. Bernstein, 2008 (6x64)", eng_chacha20, 6, 44,
     refill_chacha20, nullptr, nullptr, nullptr, nullptr, nullptr, chacha20_skip_refills},
};

// More rows than engine_count do not compile; fewer would leave empty rows.
static_assert(engine_table[engine_count - 1].name != nullptr,
              "engine_count (core/internal.h) counts the rows of engine_table");

const engine_row *engine_by_id(int32_t engine_id) {
    for (const engine_row &row : engine_table)
        if (row.engine_id == engine_id) return &row;
    return nullptr;
}

const char *state_fault(int32_t engine_id, const uint64_t *s, bool stored) {
    const engine_row *row = engine_by_id(engine_id);
    return row ? state_fault(*row, s, stored) : nullptr;
}

static const char msg_unknown_engine[] = "unknown engine name (spelling error in requested engine)";
static const char msg_info_null[] = "tessary get_info: info is null";
static const char msg_info_invalid[] = "tessary get_info: invalid rng";

// One zero-filled block aligned to a cache line (64 bytes, more than the 16
// the header promises), from the C++17 aligned allocation every platform's
// runtime provides; tessary_free releases it. Nothing depends on it for
// correctness: the lane engines load and store the state through memcpy.
static constexpr std::align_val_t rng_alignment{64};

static tessary_rng *alloc_rng() {
    void *p = ::operator new(sizeof(tessary_rng), rng_alignment, std::nothrow);
    if (!p) return nullptr;
    std::memset(p, 0, sizeof(tessary_rng));
    return static_cast<tessary_rng *>(p);
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

tessary_rng *tessary_create(const char *engine) {
    tessary_rng *rng = alloc_rng();
    if (!rng) return nullptr;
    const engine_row *row = &engine_table[0];
    if (engine) {
        // Compare at most 63 characters, ASCII capitals folded; nothing else.
        char name[64];
        size_t i = 0;
        for (; i < 63 && engine[i]; i++) {
            char c = engine[i];
            name[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        name[i] = '\0';
        row = nullptr;
        for (const engine_row &r : engine_table)
            if (std::strcmp(r.name, name) == 0) {
                row = &r;
                break;
            }
        if (!row) {
            rng->msg = msg_unknown_engine;
            return rng;
        }
    }
    rng->engine_id = row->engine_id;
    rng->refill = row->refill;
    randomize_core(rng);
    discard_buffer(rng);
    rng->msg = nullptr;
    return rng;
}

void tessary_free(tessary_rng *rng) {
    if (rng) ::operator delete(rng, rng_alignment);
}

tessary_rng *tessary_duplicate(const tessary_rng *rng) {
    if (!rng) return nullptr;
    tessary_rng *copy = alloc_rng();
    if (!copy) return nullptr;
    std::memcpy(copy, rng, sizeof *copy);
    copy->msg = nullptr;
    return copy;
}

bool tessary_engines(char *names, char *descriptions, int *count, int *name_width,
                     int *desc_width) {
    if (!count || !name_width || !desc_width) return false;
    size_t nw = 1, dw = 1;
    for (const engine_row &r : engine_table) {
        size_t ln = r.name ? std::strlen(r.name) + 1 : 1;
        size_t ld = r.description ? std::strlen(r.description) + 1 : 1;
        if (ln > nw) nw = ln;
        if (ld > dw) dw = ld;
    }
    *count = engine_count;
    *name_width = static_cast<int>(nw);
    *desc_width = static_cast<int>(dw);
    if (!names) return true;
    if (!descriptions) return false;
    for (int i = 0; i < engine_count; i++) {
        const char *n = engine_table[i].name ? engine_table[i].name : "";
        const char *d = engine_table[i].description ? engine_table[i].description : "";
        std::memcpy(names + i * nw, n, std::strlen(n) + 1);
        std::memcpy(descriptions + i * dw, d, std::strlen(d) + 1);
    }
    return true;
}

const char *tessary_last_error(const tessary_rng *rng) { return rng ? rng->msg : nullptr; }

bool tessary_get_info(tessary_info *info, tessary_rng *rng) {
    if (!rng) return false;
    if (!info) {
        rng->msg = msg_info_null;
        return false;
    }
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_info_invalid;
        return false;
    }
    info->engine = row->name;
    info->engine_code = row->engine_id;
    info->threads = rng->threads > 1 ? rng->threads : 1;
    info->pos = rng->pos;
    info->byte_offset = rng->byte_offset;
    info->full_mantissa = rng->full_mantissa;
    info->bitexact = rng->bitexact;
    rng->msg = nullptr;
    return true;
}

#define TESSARY_TEXT(x) #x
#define TESSARY_NUMBER(x) TESSARY_TEXT(x)
const char *tessary_version(void) {
    return TESSARY_NUMBER(TESSARY_VERSION_MAJOR) "." TESSARY_NUMBER(TESSARY_VERSION_MINOR) "." TESSARY_NUMBER(
        TESSARY_VERSION_PATCH);
}
#undef TESSARY_NUMBER
#undef TESSARY_TEXT

}  // extern "C"
