// Eight-lane engines: xoshiro256++, xoshiro256** and sfc64 run side by side
// on a structure-of-arrays state (word 8k + L is row k of lane L). Lanes are
// stepped with GNU vectors (engines/simd_lanes_kernels.h), compiled once per
// instruction-set level (core/isa.h): SSE2 at the x86-64 baseline, AVX2 and
// AVX-512 copies chosen at run time. Lane L's output always goes to
// out[8g + L]: the written words and the stored state are the same whatever
// instructions compute them.
//
// GCC keeps generic vectors wider than the hardware's registers in memory,
// so each pass works on two native vectors per row (four lanes with SSE2,
// eight with AVX2 or wider), stepped side by side for instruction-level
// parallelism, with the whole state in registers.
#include <cstring>

#include "core/isa.h"
#include "engines/engines.h"

namespace tessary_impl {

#define TESSARY_KERNELS "engines/simd_lanes_kernels.h"
#include "core/isa_each.h"

void refill_x256pp_simd(uint64_t *out, size_t count, tessary_rng *rng) { TESSARY_ISA_PICK(x256pp_lanes)(out, count, rng); }

void refill_x256ss_simd(uint64_t *out, size_t count, tessary_rng *rng) { TESSARY_ISA_PICK(x256ss_lanes)(out, count, rng); }

void refill_sfc64_simd(uint64_t *out, size_t count, tessary_rng *rng) { TESSARY_ISA_PICK(sfc64_lanes)(out, count, rng); }

// ---- Rules on states, lane spreading and jumps -------------------------------

// x^(2^253) modulo the characteristic polynomial of xoshiro256: the lane
// table jumps 2^253 steps, so eight lanes split the period 2^256 - 1 evenly.
const uint64_t xoshiro256_lane_jump[4] = {0xdfca68648b28c5afULL, 0xb56437fb2b753802ULL,
                                          0xebb82aacdf6ca80dULL, 0xa170e108788db093ULL};

// Given: lane 0's four words, the scalar rule. Stored: every lane (row k of
// lane L is word 8k + L) must be usable on its own.
const char *xoshiro_lanes_fault(const uint64_t *s, bool stored) {
    if (!stored) return xoshiro256_fault(s, false);
    for (int lane = 0; lane < 8; lane++)
        if (all_zero(s, lane, 8, 4)) return msg_state_all_zero;
    return nullptr;
}

namespace {

// The lane jump is linear over GF(2): a 256 x 256 bit matrix J. Its table
// holds, for each of the 64 nibbles of a state and each of their 16 values,
// the image under J of that nibble alone, so a jump is 64 lookups and xors
// instead of 256 steps of the engine. The table is built once, at the first
// spreading (some 0.1 ms), from the images of the 256 unit states under the
// polynomial jump, which it reproduces bit for bit.
struct lane_jump_matrix {
    uint64_t nibble[64][16][4];

    lane_jump_matrix() {
        // The polynomial jump of all 256 unit states at once, row by row
        // (row[r][bit] is word r of the state that starts as unit `bit`), so
        // the steps run over whole rows: what jump_by_polynomial does to one
        // state, done to each.
        // Only the one first caller gets here (the table is a function-local
        // static), so a static work area is safe.
        static uint64_t row[4][256], acc[4][256];
        for (int r = 0; r < 4; r++)
            for (int bit = 0; bit < 256; bit++) {
                row[r][bit] = (bit >> 6) == r ? 1ULL << (bit & 63) : 0;
                acc[r][bit] = 0;
            }
        for (int w = 0; w < 4; w++)
            for (int b = 0; b < 64; b++) {
                if ((xoshiro256_lane_jump[w] >> b) & 1)
                    for (int r = 0; r < 4; r++)
                        for (int i = 0; i < 256; i++) acc[r][i] ^= row[r][i];
                for (int i = 0; i < 256; i++) xoshiro256_step(row[0][i], row[1][i], row[2][i], row[3][i]);
            }
        for (int n = 0; n < 64; n++) {
            for (int r = 0; r < 4; r++) nibble[n][0][r] = 0;
            for (int v = 1; v < 16; v++) {
                const int bit = 4 * n + __builtin_ctz(static_cast<unsigned>(v));
                for (int r = 0; r < 4; r++) nibble[n][v][r] = nibble[n][v & (v - 1)][r] ^ acc[r][bit];
            }
        }
    }

    void apply(uint64_t s[4]) const {
        uint64_t out[4] = {0, 0, 0, 0};
        for (int n = 0; n < 64; n++) {
            const uint64_t *row = nibble[n][(s[n >> 4] >> (4 * (n & 15))) & 15];
            for (int r = 0; r < 4; r++) out[r] ^= row[r];
        }
        std::memcpy(s, out, sizeof out);
    }
};

// Built by the first caller, safely for threads.
const lane_jump_matrix &lane_jump() {
    static const lane_jump_matrix m;
    return m;
}

}  // namespace

// Lane L + 1 is lane L moved 2^253 steps.
void spread_xoshiro_lanes(uint64_t *state) {
    const lane_jump_matrix &jump = lane_jump();
    state[24] = state[3];
    state[16] = state[2];
    state[8] = state[1];
    for (int k = 0; k < 7; k++) {
        uint64_t lane[4] = {state[k], state[8 + k], state[16 + k], state[24 + k]};
        jump.apply(lane);
        for (int r = 0; r < 4; r++) state[8 * r + k + 1] = lane[r];
    }
}

// All lanes share a, b and c; their counters start 2^61 apart.
void spread_sfc64_lanes(uint64_t *state) {
    const uint64_t a = state[0], b = state[1], c = state[2], counter = state[3];
    for (int i = 0; i < 8; i++) {
        state[i] = a;
        state[8 + i] = b;
        state[16 + i] = c;
        state[24 + i] = counter + (static_cast<uint64_t>(i) << 61);
    }
}

namespace {

// Every lane moves 2^p steps of its own; they stay 2^253 apart.
void xoshiro_lanes_jump(uint64_t *state, int, const uint64_t *table) {
    for (int lane = 0; lane < 8; lane++) {
        uint64_t s[4] = {state[lane], state[8 + lane], state[16 + lane], state[24 + lane]};
        jump_by_polynomial(s, 4, table, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) state[8 * r + lane] = s[r];
    }
}

}  // namespace

// A refill of the buffer is buffer_words / 8 rows: that many steps of every
// lane.
void xoshiro_lanes_skip_refills(uint64_t *state, const uint64_t m[2]) {
    static_assert(buffer_words % 8 == 0, "a refill is whole rows");
    uint64_t steps[2], table[4];
    store_u128(steps, make_u128(m[0], m[1]) * static_cast<uint64_t>(buffer_words / 8));
    polynomial_power(table, xoshiro256_polynomial, 4, steps);
    for (int lane = 0; lane < 8; lane++) {
        uint64_t s[4] = {state[lane], state[8 + lane], state[16 + lane], state[24 + lane]};
        jump_by_polynomial(s, 4, table, 4, xoshiro256_transition);
        for (int r = 0; r < 4; r++) state[8 * r + lane] = s[r];
    }
}

const jump_rule xoshiro_lanes_jumps = {5, jump_exponents, xoshiro256_jump_tables[0], 4, xoshiro_lanes_jump,
                                       msg_jump_to_192, xor_family};

}  // namespace tessary_impl
