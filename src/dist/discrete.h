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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dist/dist.h"

namespace tessary_impl {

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

// The sum W of weights w[0..k) (finite, >= 0, not all 0; weighted.cpp) in
// index order, at scale times the weights: scale 1, or 2^-64 where the sum
// overflows, or 2^512 where it lies below 2^-512.
double weight_sum(const double *w, int32_t k, double &scale);

// The alias table of weights w[0..k) (finite, >= 0, not all 0; weighted.cpp),
// one whole word per value: weight i gets round(w_i 2^64 / W) of the 2^64
// words (W their sum in index order, taken at 2^-64 or 2^512 times the
// weights where it overflows or 2^64 / W would), the largest weight (the
// first of equal ones) what rounding leaves. only >= 0: that weight holds
// every word (no table). False when memory runs out.
bool weight_alias(const double *w, int32_t k, std::vector<uint64_t> &entry, int &bits, int32_t &only);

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

// One value from a table: the words draw_from_table takes for one value.
int64_t table_one(const law_table &t, word_source &ws);

// Tables per cell, for laws with a parameter per value: the values of a
// request fall into cells of nearby parameters, and a cell with values
// enough to pay for a table draws them from the table of one law at the
// cell's edge (its base law), each then moved to its own law by an exact
// correction that is cheap because the cell is narrow (thinning, in each
// law's file). The cells that get tables depend on the whole request (on
// how many of its values fall into each cell), so a request's values do
// too. Params is the law's context for its ratios; laws and contexts stay
// where they are for the tables' tails.
template <class Params>
struct cell_tables {
    static constexpr int32_t per_value = -1, zero = -2;
    std::vector<int32_t> of;      // per cell: index of its table, or per_value, or zero (a base law of 0 alone)
    std::vector<uint32_t> live;   // the cells that are not per_value, in increasing order
    std::vector<Params> params;
    std::vector<ratio_law> laws;
    std::vector<law_table> tables;

    const law_table &at(uint32_t cell) const { return tables[size_t(of[cell])]; }
    // Every cell per value (a table the corrections need cannot be built).
    void drop() {
        std::fill(of.begin(), of.end(), per_value);
        live.clear();
    }
    bool drawn(uint32_t cell) const { return cell < of.size() && of[cell] != per_value; }

    // count[c]: the values in cell c; pays(c, count): whether it gets a
    // table; make(c, params, law): the base law of cell c, its context set
    // in place, or false for a base law that is 0 alone (no table, no
    // words). A cell whose table cannot be built draws per value.
    template <class Pays, class Make>
    void build(const std::vector<uint32_t> &count, Pays pays, Make make) {
        of.assign(count.size(), per_value);
        size_t k = 0;
        for (size_t c = 0; c < count.size(); c++)
            if (count[c] && pays(c, count[c])) of[c] = static_cast<int32_t>(k++);
        params.resize(k);
        laws.resize(k);
        tables.resize(k);
        live.clear();
        for (size_t c = 0; c < count.size(); c++) {
            if (of[c] < 0) continue;
            const size_t j = size_t(of[c]);
            if (!make(c, params[j], laws[j])) of[c] = zero;
            else if (!build_law_table(laws[j], table_max_values, tables[j])) of[c] = per_value;
            if (of[c] != per_value) live.push_back(static_cast<uint32_t>(c));
        }
    }
};

// Cells of positive doubles by octave: v in [2^e (1 + j 2^-bits),
// 2^e (1 + (j + 1) 2^-bits)) for e from least_exponent on is cell
// (e - least_exponent) 2^bits + j; its edge is the upper end (a power of
// two for the last cell of an octave).
struct octave_cells {
    int least_exponent, bits;
    uint32_t cell(double v) const {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        const uint64_t e = (u >> 52) - static_cast<uint64_t>(1023 + least_exponent);
        return static_cast<uint32_t>(e << bits | ((u >> (52 - bits)) & ((uint64_t(1) << bits) - 1)));
    }
    double edge(size_t cell) const {
        const uint64_t e = (cell >> bits) + static_cast<uint64_t>(1023 + least_exponent);
        const uint64_t j = cell & ((size_t(1) << bits) - 1);
        const uint64_t u = j + 1 == (uint64_t(1) << bits) ? (e + 1) << 52 : e << 52 | (j + 1) << (52 - bits);
        double v;
        std::memcpy(&v, &u, sizeof v);
        return v;
    }
};

// A request drawn by cells goes in blocks of values. cell_pool holds one
// block: put(i, c) files value i of the block under cell c (none: drawn per
// value), draw() draws the block's values of each live cell from its table,
// cell by cell in increasing order (the block's first stream of words), and
// take(i) hands them back in the values' order.
struct cell_pool {
    static constexpr uint32_t none = 0xffffffffu;
    size_t block;
    std::vector<uint32_t> cell, in_block, next;
    std::vector<int64_t> pool;
    bool any_none = false;  // a value of the block is drawn per value

    template <class Params>
    explicit cell_pool(const cell_tables<Params> &t)
        : block(t.live.size() * 4 > 8192 ? t.live.size() * 4 : 8192),
          cell(block), in_block(t.of.size()), next(t.of.size()), pool(block) {}

    void put(size_t i, uint32_t c) {
        cell[i] = c;
        if (c != none) in_block[c]++;
        else any_none = true;
    }
    template <class Params>
    void draw(const cell_tables<Params> &t, word_source &ws) {
        size_t used = 0;
        for (uint32_t c : t.live) {
            const uint32_t k = in_block[c];
            next[c] = static_cast<uint32_t>(used);
            if (k == 0) continue;
            if (t.of[c] >= 0) draw_from_table(t.at(c), pool.data() + used, k, ws);
            else for (uint32_t j = 0; j < k; j++) pool[used + j] = 0;
            used += k;
            in_block[c] = 0;
        }
    }
    int64_t take(size_t i) { return pool[next[cell[i]]++]; }
};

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

// Thinning in a cell: of x events each kept with probability keep (close
// to 1, at least the cell's floor), x less the losses. Two stages: the
// candidates for loss, binomial(x, 1 - floor), by inversion from 0 with
// one word from floor^x (by repeated squaring over the bits of x from the
// lowest, tabled over the cell table's bulk; a word whose search runs past
// x or to a probability that underflows is replaced by the next), then one
// word per candidate, lost below (1 - keep) / (1 - floor). Where floor^x is
// below 2^-1000 (a floor of 0 among them), one word per event instead,
// kept below keep. No words for x = 0 or keep = 1.
struct thin_cell {
    double floor = 1.0, ratio = 0.0;  // ratio: (1 - floor) / floor
    int64_t first = 0;
    std::vector<double> power;  // floor^(first + k)
    void setup(double least, int64_t lo, int64_t hi);
};
int64_t thin_one(int64_t x, double keep, const thin_cell &c, word_source &ws);

// The thinning cells of a request's tables, one per table: floor(c) is the
// least keep of cell c, the power table spans the cell table's bulk.
template <class Params, class Floor>
std::vector<thin_cell> thin_cells(const cell_tables<Params> &cells, Floor floor) {
    std::vector<thin_cell> thin(cells.tables.size());
    for (uint32_t c : cells.live) {
        if (cells.of[c] < 0) continue;
        const law_table &t = cells.at(c);
        thin[size_t(cells.of[c])].setup(floor(c), t.base, t.base + static_cast<int64_t>(t.values) - 1);
    }
    return thin;
}

// ---- Laws with a parameter per value (the methods behind tessary_<law>_v) ----
//
// No checks: the caller has refused every element the scalar sampler
// refuses. NaN elements give 0 here and take no words (the caller marks
// them). Value i takes element (at + i) mod len of each vector. Blocks of
// values (cell_pool) in three streams of words: the block's values in cells
// with a table, from the tables; the corrections in the values' order; the
// values without a table, in order, by the law's per-value method (that of
// one-value calls, word for word), so a request with no cell that pays is
// theirs.

// Poisson: cells of the means' integer parts below 2^16. A mean c + d in a
// cell with a table: the table of Poisson(c) (none for c = 0), and for d > 0
// Poisson(d) as the thinned Poisson(1): a draw from its table (all the
// block's such draws first), then one word per event (all the block's
// events next), kept when its u53 is below d. A cell pays at
// 64 + 8 sqrt(c + 1) values.
void poisson_varying(int64_t *x, uint64_t n, recycled lambda, uint64_t at, tessary_rng *rng);

// Geometric: no cells; every value by inversion with one word, as
// tessary_geometric's per-value method (floor(log(1 - u53) / log1p(-p)),
// the own log and log1p), a vector of values at a time with the scalar
// functions' bits. p = 1 and NaN give 0 and take no words.
void geometric_varying(int64_t *x, uint64_t n, recycled prob, uint64_t at, tessary_rng *rng);

// Binomial: for one size m below 2^19 (every element of size equal), cells
// of p' = min(p, 1 - p) of width 2^-s, 2^s the least power of two from 16
// on with 2^s >= 2m; the base law is binomial(m, edge) at the cell's upper
// edge, thinned to p' (thin_one, keep p' / edge, the cell's floor its
// lower edge over its upper) and taken from m for p above 1/2. Other sizes, and the values without a table, take
// the per-value method of one-value tessary_binomial calls. Size 0, p 0 or 1 take no words;
// a NaN p gives 0 and takes none.
void binomial_varying(int64_t *x, uint64_t n, recycled size, recycled prob, uint64_t at, tessary_rng *rng);

// Negative binomial with one size r (mean mu, or p as mean r (1 - p) / p):
// cells of the mean: below 128 by its exponent and the top six bits of its
// fraction (64 cells per octave, from 2^-64 on), from 128 to 8192 of width
// 2 (so that a value loses few events); the base law is the
// negative binomial of size r and the cell's upper edge as mean (an exact
// thinning: a negative binomial thinned with keep t is the one of mean t
// times its mean), thinned to the value's mean (thin_one). Values without a table:
// what a one-value tessary_nbinom_mu (tessary_nbinom) call draws. A mean of
// 0 or p = 1 give 0 and take no words, NaN 0 and no words.
void nbinom_varying(int64_t *x, uint64_t n, double size, recycled value, bool by_mu, uint64_t at, tessary_rng *rng);

}  // namespace tessary_impl
