// Internal routines of the continuous samplers: fills without argument
// checks and without touching the message, the library's own exp/log, the
// array kernels, the ziggurat slow paths and the gamma batch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/internal.h"

// Uniform doubles in [0,1): one word per value after dropping a partly used
// word; 52-bit or 53-bit conversion as rng->full_mantissa says.
void fill_u01(double *x, size_t len, tessary_rng *rng);

// The library's own exp, log and log1p: plain IEEE double operations in a
// fixed order, so every platform gets the same bits.
double bitexact_exp(double x);
double bitexact_log(double x);
double bitexact_log1p(double x);

// In-place array kernels: own != 0 selects the functions above, otherwise
// the platform's exp and log.
void exp_kernel(double *x, size_t n, bool own);
void log_kernel(double *x, size_t n, bool own);

// Standard normal and exponential arrays by the 256-layer ziggurats.
void fill_norm(double *x, size_t len, tessary_rng *rng);
void fill_exp(double *x, size_t len, tessary_rng *rng);

// Slow paths for a candidate that failed the fast test; extra words come
// through the cursor.
double norm_slow(word_cursor &cur, double x, int j, uint64_t m, uint64_t k, int sign);
double exp_slow(word_cursor &cur, double x, int j, uint64_t m);

// Gamma(shape, scale) variates into y[0..m): normals first, then the
// squeeze-and-reject loop, then the boost step for shapes below 1. With
// log_tiny, a boosted value that falls below 2^-1022 (subnormal or 0, its
// precision lost) is stored instead as shape times its natural log,
// log(u) + shape * log(V f) from the same words: a negative number (-inf for
// a uniform of 0) that stays finite however small the shape, so that the
// ratio samplers can go on in log space. Every other value is the same.
void gamma_batch(double *y, uint64_t m, double shape, double scale, tessary_rng *rng,
                 bool log_tiny = false);

// One standard normal from word w by the ziggurat word conversion, the slow
// path taking further words through cur: what fill_norm does for each word.
double norm_from_word(word_cursor &cur, uint64_t w);
