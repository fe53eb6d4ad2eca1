// Jumps of 2^p steps and the pcg64 advance by any 128-bit step count.
#include "core/internal.h"
#include "engines/engines.h"

namespace {

// x^(2^p) modulo the characteristic polynomial of each linear transition,
// least significant bit first.
const uint64_t x128p_jump[3][2] = {
    {0x55fcb2d81da9d3caULL, 0x43b6c9723b2aa348ULL},  // 2^32
    {0x8a5cd789635d2dffULL, 0x121fd2155c472f96ULL},  // 2^64
    {0xea61c9f1f13962aeULL, 0xa1fe50ef79cfafb2ULL},  // 2^96
};

const uint64_t xoropp_jump[3][2] = {
    {0xfcceec21d5c306d9ULL, 0x2e1bcf52f1051044ULL},  // 2^32
    {0x2bd7a6a6e99c2ddcULL, 0x0992ccaf6a6fca05ULL},  // 2^64
    {0x360fd5f2cf8d5d99ULL, 0x9c6e6877736c46e3ULL},  // 2^96
};

const uint64_t xoshiro256_jump[5][4] = {
    {0x58120d583c112f69ULL, 0x7d8d0632bd08e6acULL, 0x214fafc0fbdbc208ULL, 0x0e055d3520fdb9d7ULL},  // 2^32
    {0xb13c16e8096f0754ULL, 0xb60d6c5b8c78f106ULL, 0x34faff184785c20aULL, 0x12e4a2fbfc19bff9ULL},  // 2^64
    {0x148c356c3114b7a9ULL, 0xcdb45d7def42c317ULL, 0xb27c05962ea56a13ULL, 0x31eebb6c82a9615fULL},  // 2^96
    {0x180ec6d33cfd0abaULL, 0xd5a61266f0c9392cULL, 0xa9582618e03fc9aaULL, 0x39abdc4529b1661cULL},  // 2^128
    {0x76e15d3efefdcbbfULL, 0xc5004e441c522fb3ULL, 0x77710069854ee241ULL, 0x39109bb02acbe635ULL},  // 2^192
};

const char msg_jump_invalid[] = "tessary_jump: invalid rng";
const char msg_jump_engine[] = "tessary_jump: only supported for pcg64, xor-family engines and ranlux++";
const char msg_jump_pcg_p[] = "unsupported jump exponent (must be in [0,127])";
const char msg_jump_short_p[] = "unsupported jump exponent (must be 32/64/96)";
const char msg_jump_long_p[] = "unsupported jump exponent (must be 32/64/96/128/192)";
const char msg_adv_invalid[] = "tessary advance: invalid rng";
const char msg_adv_null[] = "tessary advance: delta is null";
const char msg_adv_engine[] = "tessary advance: only supported for pcg64";

// Row of p in the 32/64/96(/128/192) tables, or -1.
int table_row(int p, int rows) {
    static const int exps[5] = {32, 64, 96, 128, 192};
    for (int i = 0; i < rows; i++)
        if (exps[i] == p) return i;
    return -1;
}

}  // namespace

extern "C" {

// The LCG moved 2^p steps: square the step's affine map p times.
void pcg_jump(int p, tessary_rng *rng) {
    uint64_t *s = rng->state;
    u128 cur_mult = pcg64_multiplier;
    u128 cur_plus = make_u128(s[2], s[3]);
    for (int i = 0; i < p; i++) {
        cur_plus = (cur_mult + 1) * cur_plus;
        cur_mult *= cur_mult;
    }
    store_u128(s, cur_mult * make_u128(s[0], s[1]) + cur_plus);
}

// The LCG moved delta steps: the affine maps of the set bits of delta,
// composed in O(log delta).
void pcg_advance(const uint64_t delta[2], tessary_rng *rng) {
    uint64_t *s = rng->state;
    u128 d = make_u128(delta[0], delta[1]);
    if (d == 0) return;
    u128 acc_mult = 1, acc_plus = 0;
    u128 cur_mult = pcg64_multiplier;
    u128 cur_plus = make_u128(s[2], s[3]);
    while (d != 0) {
        if (d & 1) {
            acc_mult *= cur_mult;
            acc_plus = acc_plus * cur_mult + cur_plus;
        }
        cur_plus = (cur_mult + 1) * cur_plus;
        cur_mult *= cur_mult;
        d >>= 1;
    }
    store_u128(s, acc_mult * make_u128(s[0], s[1]) + acc_plus);
}

bool tessary_jump(int p, tessary_rng *rng) {
    if (!rng) return false;
    if (!engine_by_id(rng->engine_id)) {
        rng->msg = msg_jump_invalid;
        return false;
    }
    rng->msg = nullptr;
    int row = -1;
    switch (rng->engine_id) {
    case eng_pcg64:
        if (p < 0 || p > 127) {
            rng->msg = msg_jump_pcg_p;
            return false;
        }
        pcg_jump(p, rng);
        break;
    case eng_x128p: case eng_xoropp:
        row = table_row(p, 3);
        if (row < 0) {
            rng->msg = msg_jump_short_p;
            return false;
        }
        if (rng->engine_id == eng_x128p)
            jump_by_polynomial(rng->state, 2, x128p_jump[row], 2, x128p_transition);
        else
            jump_by_polynomial(rng->state, 2, xoropp_jump[row], 2, xoropp_transition);
        break;
    case eng_x256ss: case eng_x256pp: case eng_x256ss_simd: case eng_x256pp_simd: case eng_ranluxpp:
        row = table_row(p, 5);
        if (row < 0) {
            rng->msg = msg_jump_long_p;
            return false;
        }
        if (rng->engine_id == eng_ranluxpp) {
            ranluxpp_mulmod(rng->state, ranluxpp_jump_table[row], rng->state);
        } else if (rng->engine_id == eng_x256ss || rng->engine_id == eng_x256pp) {
            jump_by_polynomial(rng->state, 4, xoshiro256_jump[row], 4, xoshiro256_transition);
        } else {
            // Every lane moves 2^p steps of its own; they stay 2^253 apart.
            for (int lane = 0; lane < 8; lane++) {
                uint64_t s[4] = {rng->state[lane], rng->state[8 + lane], rng->state[16 + lane],
                                 rng->state[24 + lane]};
                jump_by_polynomial(s, 4, xoshiro256_jump[row], 4, xoshiro256_transition);
                for (int r = 0; r < 4; r++) rng->state[8 * r + lane] = s[r];
            }
        }
        break;
    default:
        rng->msg = msg_jump_engine;
        return false;
    }
    discard_buffer(rng);
    return true;
}

bool tessary_advance(const uint64_t delta[2], tessary_rng *rng) {
    if (!rng) return false;
    if (!engine_by_id(rng->engine_id)) {
        rng->msg = msg_adv_invalid;
        return false;
    }
    rng->msg = nullptr;
    if (!delta) {
        rng->msg = msg_adv_null;
        return false;
    }
    if (rng->engine_id != eng_pcg64) {
        rng->msg = msg_adv_engine;
        return false;
    }
    pcg_advance(delta, rng);
    discard_buffer(rng);
    return true;
}

}  // extern "C"
