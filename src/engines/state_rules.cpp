// The states an engine cannot run from, in one place: state setting, image
// loading and the seeding fix-ups all ask here.
//
// An engine refuses a state on which its stream is constant or repeats
// within a few words (bounded draws reject such words for ever, and every
// rejection loop can hang on them), and a state its recurrence is not
// defined for (an even increment). What is left is every state seeding can
// produce after its fix-ups, so the images the library writes stay loadable.
//
// Engines without a rule:
//   pcg64 (odd increment): a full-period LCG modulo 2^128.
//   sfc64, sfc64simd: the counter of each lane makes the state period at
//     least 2^64, whatever a, b and c are.
//   cwg128 (odd increment): the Weyl sum runs through all 2^128 values.
//   philox: the block function is a bijection for each key, and the counter
//     runs through 2^64 blocks; chacha20: 2^32 blocks of the keystream.
#include "core/internal.h"
#include "engines/engines.h"

namespace {

const char msg_zero[] = "tessary set_state: all-zero state is invalid";
const char msg_cwg_even[] = "tessary set_state: cwg128 increment must be odd";
const char msg_pcg_even[] = "tessary set_state: pcg64 increment must be odd";
const char msg_squares_zero[] = "tessary set_state: squares key must be non-zero";
const char msg_squares_period[] = "tessary set_state: squares key must not be a multiple of 2^57";
const char msg_ranlux_zero[] = "tessary set_state: ranlux++ state must not be a multiple of the modulus";

bool all_zero(const uint64_t *s, int first, int stride, int n) {
    for (int i = 0; i < n; i++)
        if (s[first + i * stride] != 0) return false;
    return true;
}

// m = 2^576 - 2^240 + 1, nine words, least significant first.
const uint64_t ranluxpp_modulus[9] = {1, 0, 0, 0xffff000000000000ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL};

// x (below 2^576) is a multiple of m: since 2m > 2^576, only 0 and m are.
// Either one is a fixed point of the step (a residue of 0 stays 0), so
// the stream is all zeros.
bool ranluxpp_zero_residue(const uint64_t *x) {
    bool is_m = true;
    for (int i = 0; i < 9; i++) is_m = is_m && x[i] == ranluxpp_modulus[i];
    return is_m || all_zero(x, 0, 1, 9);
}

// The squares64 words depend on the counter t only through t * key modulo
// 2^64, so a key with z trailing zero bits repeats its words every 2^(64-z)
// counters. A key that is a multiple of 2^57 repeats within 128 words, less
// than one refill of the buffer (key 2^63 alternates two words, and 1268
// bounds of tessary_uint16 then reject for ever); from 256 words on the
// chance that some bound rejects every word is nil.
constexpr uint64_t squares_period_mask = (uint64_t(1) << 57) - 1;

}  // namespace

bool squares_key_usable(uint64_t key) { return (key & squares_period_mask) != 0; }

const char *state_fault(int32_t engine_id, const uint64_t *s, bool stored) {
    switch (engine_id) {
    case eng_x128p: case eng_xoropp: return all_zero(s, 0, 1, 2) ? msg_zero : nullptr;
    case eng_x256ss: case eng_x256pp: return all_zero(s, 0, 1, 4) ? msg_zero : nullptr;
    case eng_x256ss_simd: case eng_x256pp_simd:
        // Stored: each of the eight lanes (row k of lane L is word 8k + L).
        if (!stored) return all_zero(s, 0, 1, 4) ? msg_zero : nullptr;
        for (int lane = 0; lane < 8; lane++)
            if (all_zero(s, lane, 8, 4)) return msg_zero;
        return nullptr;
    case eng_ranluxpp:
        if (all_zero(s, 0, 1, 9)) return msg_zero;
        return ranluxpp_zero_residue(s) ? msg_ranlux_zero : nullptr;
    case eng_pcg64: return (s[2] & 1) == 0 ? msg_pcg_even : nullptr;
    case eng_cwg128: return (s[0] & 1) == 0 ? msg_cwg_even : nullptr;
    case eng_squares:
        if (s[1] == 0) return msg_squares_zero;
        return squares_key_usable(s[1]) ? nullptr : msg_squares_period;
    default: return nullptr;
    }
}

void repair_state(int32_t engine_id, uint64_t *s) {
    if (!state_fault(engine_id, s, false)) return;
    switch (engine_id) {
    case eng_x128p: case eng_xoropp: case eng_x256ss: case eng_x256pp:
    case eng_x256ss_simd: case eng_x256pp_simd:
        s[0] = 1;
        break;
    case eng_ranluxpp:  // x = 1
        s[0] = 1;
        for (int i = 1; i < 9; i++) s[i] = 0;
        break;
    case eng_pcg64: s[2] |= 1; break;
    case eng_cwg128: s[0] |= 1; break;
    case eng_squares: s[1] |= 1; break;  // an odd key has the full period 2^64
    default: break;
    }
}
