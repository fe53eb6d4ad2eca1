/* A C program with globals of its own under names the library uses inside
   (tables, messages, the engine table) links against the static library,
   keeps its own values and draws from the library's. */
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "tessary.h"

double zig_norm[3] = {1, 2, 3};
double zig_exp = 4;
int engine_table[2] = {5, 6};
double log_factorial_table[2] = {7, 8};
double stirling_table = 9;
const char msg_state_all_zero[] = "mine";
const char msg_jump_to_192[] = "also mine";
int jump_exponents = 10;
int xoshiro256_jump_tables = 11, xoshiro256_lane_jump = 12;
int ranluxpp_jump_table = 13, ranluxpp_jump_exponents = 14, ranluxpp_multiplier = 15;
int x128p_jumps = 16, xoropp_jumps = 17, xoshiro256_jumps = 18, xoshiro_lanes_jumps = 19;
int ranluxpp_jumps = 20, pcg64_jumps = 21;

int main(void) {
    /* Every engine (the engine table), the ziggurats, the discrete laws'
       tables and the jump tables. */
    const char *engines[] = {"x256++", "x256++simd", "ranlux++", "pcg64"};
    for (int e = 0; e < 4; e++) {
        tessary_rng *rng = tessary_create(engines[e]);
        double x[64];
        int64_t k[64];
        if (!rng || !tessary_seed(1, NULL, 0, rng)) return 1;
        if (!tessary_norm(x, 64, rng) || !tessary_exp(x, 64, 1, rng)) return 2;
        if (!tessary_poisson(k, 64, 30, rng) || !tessary_binomial(k, 64, 100, 0.3, rng)) return 3;
        if (!tessary_jump(64, rng)) return 4;
        for (int i = 0; i < 64; i++)
            if (!isfinite(x[i]) || x[i] < 0 || k[i] < 0 || k[i] > 100) return 5;
        tessary_free(rng);
    }
    uint64_t zero[4] = {0, 0, 0, 0};
    tessary_rng *rng = tessary_create("x256++");
    if (tessary_set_state(zero, 4, rng) || strcmp(tessary_last_error(rng), "tessary set_state: all-zero state is invalid") != 0)
        return 6;
    tessary_free(rng);
    if (zig_norm[2] != 3 || zig_exp != 4 || engine_table[1] != 6 || log_factorial_table[1] != 8 ||
        stirling_table != 9 || strcmp(msg_state_all_zero, "mine") != 0 || jump_exponents != 10 ||
        pcg64_jumps != 21)
        return 7;
    return 0;
}
