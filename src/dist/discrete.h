// Internal pieces of the discrete samplers: the word source they all read,
// the library's own log-probability kernels, the table method for fixed
// parameters, and the per-value algorithms that the fixed-parameter calls,
// the per-value calls and the compound laws (multinomial, negative
// binomial) share.
//
// Every integer result depends on the word stream alone: the arithmetic is
// separately rounded double operations in the written order, with the
// library's own exp, log and log1p (never the platform's) and correctly
// rounded sqrt, whatever bitexact and full_mantissa say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dist/dist.h"

// ---- Words -------------------------------------------------------------------

// Whole 64-bit words in stream order, starting at the first whole word (a
// partly used word is dropped). store() writes the position back; callers
// that hand the generator to another fill (normals, exponentials, gammas)
// store first and make a new source afterwards.
struct word_source {
    word_cursor cur;
    explicit word_source(tessary_rng *r) : cur(r) { cur.align<uint64_t>(); }
    uint64_t next() { return cur.word(); }
    // The top 53 bits of the next word: a uniform in [0, 1).
    double u53() { return static_cast<double>(cur.word() >> 11) * 0x1p-53; }
    void store() const { cur.store(); }
};

// ---- Log-probability kernels (logpmf.cpp) -----------------------------------
//
// Accuracy: stirling_error is the correctly rounded table value below 256
// and the series of its first four terms beyond (truncation below 1e-20);
// deviance evaluates x log(x/m) + m - x by its series where |x - m| is
// below a tenth of x + m, so that it keeps its relative accuracy where the
// plain formula cancels; the log-probabilities are good to a few units in
// the last place of their largest term.

// log k! - ((k + 1/2) log k - k + log(2 pi) / 2) for k >= 1 (0 for k = 0).
double stirling_error(int64_t k);
// Its values for k = 0..255, and log k! for k = 0..255 (stirling_table.cpp,
// written by tools/stirling_table.py).
extern const double stirling_table[256];
extern const double log_factorial_table[256];
// x log(x / m) + m - x for x >= 0 and m > 0.
double deviance(double x, double m);
// log of the Poisson probability of k (k >= 0, lambda > 0).
double log_poisson_pmf(int64_t k, double lambda);
// log of the binomial probability of k successes in n trials with success
// probability p and failure probability q = 1 - p (both given, so that the
// caller keeps whichever it knows exactly).
double log_binomial_pmf(int64_t k, int64_t n, double p, double q);

// ---- The table method for fixed parameters (table.cpp) ------------------------
//
// A law on the integers lo..hi (hi may be INT64_MAX), unimodal around mode,
// given by the ratios of its weights: up(k) = w(k + 1) / w(k) for k < hi and
// down(k) = w(k - 1) / w(k) for k > lo. The table covers the bulk, the values
// whose weight is at least 2^-40 of the mode's, as an alias table of 2^bits
// columns drawn with one whole word per value: the top bits pick the column,
// the remaining bits are compared with its threshold. Every probability is an
// integer multiple of 2^-64 there (within 2^-64 of the exact one). The mass
// beyond the bulk on either side is an escape entry of the table; an escape
// is accepted with the probability that makes its share exact to double
// rounding (one more word; a refusal starts the value over) and then draws
// from that tail exactly: a geometric envelope from the edge (one word), a
// value beyond the support refused, the candidate accepted against the
// product of the law's ratios (one word).
struct ratio_law {
    int64_t lo, hi, mode;
    const void *ctx;
    double (*up)(const void *ctx, int64_t k);
    double (*down)(const void *ctx, int64_t k);
    // The least upper bound of up(k) for k beyond the bulk's right edge
    // start; nullptr: up(start) itself (ratios that fall, log-concave laws).
    double (*right_bound)(const void *ctx, int64_t start);
};

struct tail_side {
    bool present = false;
    int64_t edge = 0;      // first value beyond the bulk
    double ratio = 0;      // envelope ratio per step away from the bulk
    double log_ratio = 0;  // its log, own kernel
    int64_t limit = 0;     // steps to the support's end (INT64_MAX: none)
    double accept = 1;     // acceptance of the escape entry
};

struct law_table {
    std::vector<uint64_t> entry;  // per column: threshold << bits | alias
    int bits = 1;
    uint32_t values = 0;  // entries 0..values-1 are base + index
    int64_t base = 0;
    tail_side left, right;  // escape entries values and values + 1
    const ratio_law *law = nullptr;
};

// Builds the table of a law. False when the bulk has more than max_values
// values or memory runs out (the caller then draws per value). cut: the
// share of the mode's weight below which values leave the bulk (tests pass
// large ones to reach the tails often).
constexpr double bulk_cut = 0x1p-40;
bool build_law_table(const ratio_law &law, uint32_t max_values, law_table &t, double cut = bulk_cut);

// Fills out[0..n) from a table.
void draw_from_table(const law_table &t, int64_t *out, size_t n, word_source &ws);

// The integer alias construction shared with weighted sampling: counts
// (any length up to 2^31, summing to 2^64 modulo 2^64, at least two of them
// positive) into 2^bits columns, bits the least with 2^bits >= counts.size().
bool build_alias(std::vector<uint64_t> &counts, std::vector<uint64_t> &entry, int &bits);

// One column pick of an alias table: the entry index the word selects.
// Written with masks rather than a choice, which compilers turn into a
// branch that the random comparison mispredicts half the time.
inline uint32_t alias_pick(const uint64_t *entry, int bits, uint64_t w) {
    const uint64_t mask = (uint64_t(1) << bits) - 1;
    const uint64_t j = w >> (64 - bits);
    const uint64_t e = entry[j];
    const uint64_t own = uint64_t(0) - static_cast<uint64_t>((w << bits) < (e & ~mask));  // all ones: the column's own
    return static_cast<uint32_t>((j & own) | (e & mask & ~own));
}

// The per-call choice between the table and per-value draws: the table when
// the request has at least table_min_count(sd) values and the law's standard
// deviation is at most table_max_sd.
constexpr double table_max_sd = 2048.0;
constexpr uint32_t table_max_values = 1u << 16;
inline bool table_pays(uint64_t n, double sd) {
    return sd <= table_max_sd && static_cast<double>(n) >= 64.0 + 8.0 * sd;
}

// The table method once it pays: builds the law's table (at most
// table_max_values values) and fills out[0..n) from it; false, with nothing
// drawn, when the table cannot be built (the caller then draws per value).
inline bool draw_by_table(const ratio_law &law, int64_t *out, size_t n, word_source &ws) {
    law_table t;
    if (!build_law_table(law, table_max_values, t)) return false;
    draw_from_table(t, out, n, ws);
    return true;
}

// ---- Per-value algorithms (poisson.cpp, binomial.cpp) --------------------------

// Poisson: inversion by sequential search from 0 for lambda < 10 (one word
// per value; a word whose search runs past the last probability that does
// not underflow is replaced by the next), Hoermann's transformed rejection
// with squeeze (PTRS) from 10 on (two words per attempt).
struct poisson_method {
    double lambda = 0;
    bool inversion = true;
    double p0 = 0;  // inversion: exp(-lambda)
    // PTRS constants.
    double a = 0, b = 0, vr = 0;
    double log_lambda = 0;  // 0 until the final test first takes it
    double shift = 0;   // fractional part of lambda + 0.43
    int64_t whole = 0;  // integer part of lambda
    void setup(double lam);
    int64_t draw(word_source &ws);
};

// Binomial with 0 < p < 1 and n >= 1, p above 1/2 drawn as n minus a draw
// with 1 - p: inversion from 0 while n min(p, 1-p) < 10 (one word per value,
// as for the Poisson), Hoermann's BTRD beyond (one word per attempt, and one
// more for attempts outside the immediate-acceptance band).
struct binomial_method {
    int64_t n = 0;
    bool flip = false, inversion = true;
    double p = 0, q = 0;  // p <= 1/2 after the flip
    double q0 = 0;        // inversion: q^n
    double ratio = 0;     // p / q
    // BTRD constants.
    int64_t mode = 0, whole = 0;
    double frac = 0, nr = 0, npq = 0, a = 0, b = 0, alpha = 0, vr = 0, urvr = 0;
    mutable bool have_mode_log = false;
    mutable double mode_log = 0;
    void setup(int64_t size, double prob, double fail);
    int64_t draw(word_source &ws) const;
};

// One binomial value for parameters that change from value to value; the
// degenerate cases (n = 0, p = 0, p = 1) take no words.
int64_t binomial_one(int64_t n, double p, double q, word_source &ws);
