// ranlux++: RANLUX in its linear-congruential form. The 576-bit state x is
// multiplied by A = a^2048 mod m, m = 2^576 - 2^240 + 1 (b = 2^24,
// m = b^24 - b^10 + 1, a = m - (m - 1)/b), so one step is 2048 steps of the
// 24-bit subtract-with-borrow sequence; all nine words of each new x are
// output.
#include "engines/engines.h"

namespace tessary_impl {

const uint64_t ranluxpp_multiplier[9] = {
    0xed7faa90747aaad9ULL, 0x4cec2c78af55c101ULL, 0xe64dcb31c48228ecULL,
    0x6d8a15a13bee7cb0ULL, 0x20b2ca60cb78c509ULL, 0x256c3d3c662ea36cULL,
    0xff74e54107684ed2ULL, 0x492edfcc0cc8e753ULL, 0xb48c187cf5b22097ULL};

// P = a * x (1152 bits) = H 2^576 + L, H = Hhi 2^336 + Hlo. Since 2^576 is
// congruent to 2^240 - 1 modulo m,
//   V = L - H - Hhi + (Hlo + Hhi) 2^240
// is congruent to P and lies in (-2^576, 2^577). With c = floor(V / 2^576)
// in {-1, 0, 1}, x' = V - c m = (V mod 2^576) + c 2^240 - c is below 2^576.
// x' is the least residue except, rarely, r + m for a residue r < 2^240 - 1;
// that form is kept as it is.
void ranluxpp_mulmod(uint64_t *out, const uint64_t *a, const uint64_t *x) {
    // Schoolbook, fully unrolled: the products do not wait on the carries.
    uint64_t p[18] = {0};
#pragma GCC unroll 9
    for (int i = 0; i < 9; i++) {
        uint64_t carry = 0;
#pragma GCC unroll 9
        for (int j = 0; j < 9; j++) {
            // a x + p + carry < 2^128: the carry out fits one word.
            uint64_t hi;
            uint64_t lo = mul64_wide(a[i], x[j], &hi);
            lo += p[i + j];
            hi += lo < p[i + j];
            lo += carry;
            hi += lo < carry;
            p[i + j] = lo;
            carry = hi;
        }
        p[i + 9] = carry;
    }
    const uint64_t *h = p + 9;
    // Hhi: bits 336 and up of H (240 bits = four words, the top one 48 bits).
    uint64_t hhi[4];
    for (int i = 0; i < 4; i++) hhi[i] = (h[5 + i] >> 16) | (i < 3 ? h[6 + i] << 48 : 0);
    // T = Hlo + Hhi, below 2^337 (six words).
    uint64_t t[6];
    uint64_t carry = 0;
    for (int i = 0; i < 6; i++) {
        const uint64_t lo = i < 5 ? h[i] : h[5] & 0xffffULL;
        const u128 sum = static_cast<u128>(lo) + (i < 4 ? hhi[i] : 0) + carry;
        t[i] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
    }
    // S = T << 240 (three words and 48 bits): words 3 to 9, word 9 is bit 576.
    uint64_t sh[10] = {0, 0, 0, t[0] << 48};
    for (int i = 4; i < 9; i++) sh[i] = (t[i - 3] << 48) | (t[i - 4] >> 16);
    sh[9] = t[5] >> 16;
    // r = L - H - Hhi + S word by word with a signed running carry, kept
    // as a 128-bit two's complement value.
    uint64_t r[9];
    u128 sacc = 0;
    for (int i = 0; i < 9; i++) {
        sacc += p[i];
        sacc -= h[i];
        sacc += sh[i];
        if (i < 4) sacc -= hhi[i];
        r[i] = static_cast<uint64_t>(sacc);
        sacc = u128_sar64(sacc);  // the signed carry into the next word
    }
    const int64_t c = static_cast<int64_t>(static_cast<uint64_t>(sacc)) + static_cast<int64_t>(sh[9]);
    // x' = r + c 2^240 - c modulo 2^576 (2^240 is bit 48 of word 3).
    sacc = u128_from_signed(-c);
    for (int i = 0; i < 9; i++) {
        sacc += r[i];
        if (i == 3) sacc += u128_from_signed(c) << 48;
        out[i] = static_cast<uint64_t>(sacc);
        sacc = u128_sar64(sacc);
    }
}

// One step per nine words. A count that is not a multiple of 9 makes a last
// whole step and writes only its first words.
void refill_ranluxpp(uint64_t *out, size_t count, tessary_rng *rng) {
    uint64_t x[9];
    for (int i = 0; i < 9; i++) x[i] = rng->state[i];
    for (size_t i = 0; i < count; i += 9) {
        ranluxpp_mulmod(x, ranluxpp_multiplier, x);
        const size_t n = count - i < 9 ? count - i : 9;
        for (size_t j = 0; j < n; j++) out[i + j] = x[j];
    }
    for (int i = 0; i < 9; i++) rng->state[i] = x[i];
}

// ---- Rules on states and jumps ---------------------------------------------

namespace {

// m = 2^576 - 2^240 + 1, nine words, least significant first.
const uint64_t ranluxpp_modulus[9] = {1, 0, 0, 0xffff000000000000ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL, ~0ULL};

// Jumping 2^p steps multiplies the state by the table T_p.
void ranluxpp_jump(uint64_t *s, int, const uint64_t *table) { ranluxpp_mulmod(s, table, s); }

}  // namespace

// x (below 2^576) is a multiple of m: since 2m > 2^576, only 0 and m are.
// Either one is a fixed point of the step (a residue of 0 stays 0), so the
// stream is all zeros. Seeding makes such a state x = 1.
const char *ranluxpp_fault(const uint64_t *s, bool) {
    if (all_zero(s, 0, 1, 9)) return msg_state_all_zero;
    for (int i = 0; i < 9; i++)
        if (s[i] != ranluxpp_modulus[i]) return nullptr;
    return "tessary set_state: ranlux++ state must not be a multiple of the modulus";
}

void ranluxpp_repair(uint64_t *s) {
    s[0] = 1;
    for (int i = 1; i < 9; i++) s[i] = 0;
}

// Nine words per step: a refill of the buffer is buffer_words / 9 steps, so
// n refills multiply the state by A^(n buffer_words / 9), a power by
// squaring. (As with the jumps, a residue r below 2^240 - 1 may come out as
// r + m where the steps keep r, or the other way round: the same residue,
// a chance of about 2^-336 per skip.)
void ranluxpp_skip_refills(uint64_t *s, const uint64_t m[2]) {
    static_assert(buffer_words % 9 == 0, "a refill is whole steps");
    const u128 n = make_u128(m[0], m[1]) * static_cast<uint64_t>(buffer_words / 9);
    uint64_t e[2];
    store_u128(e, n);
    uint64_t power[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    bool started = false;
    for (int bit = 127; bit >= 0; bit--) {
        if (started) ranluxpp_mulmod(power, power, power);
        if ((e[bit >> 6] >> (bit & 63)) & 1) {
            ranluxpp_mulmod(power, ranluxpp_multiplier, power);
            started = true;
        }
    }
    if (started) ranluxpp_mulmod(s, power, s);
}

const jump_rule ranluxpp_jumps = {5, ranluxpp_jump_exponents, ranluxpp_jump_table[0], 9, ranluxpp_jump,
                                  msg_jump_to_192, nullptr};

}  // namespace tessary_impl
