// Negative binomial, hypergeometric and multinomial variates, and the
// Dirichlet vectors.
//
// Negative binomial (failures before the size-th success, size real): the
// table method for fixed parameters, per value the gamma-Poisson mixture.
// Hypergeometric: the table method, per value inversion for small means and
// Stadlober's ratio of uniforms (1989) beyond, after the symmetries that
// make the white balls and the sample each at most half the urn.
// Multinomial: by size against the number of cells, the counts of draws
// from the weights' alias table, or independent Poisson counts of a total
// mean a little below size and the rest from that table, or one binomial
// per component on what the earlier ones left.
// Dirichlet: gamma variates of the shapes, normalised.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dist/discrete.h"

namespace tessary_impl {

namespace {

constexpr int64_t int64_max = std::numeric_limits<int64_t>::max();
constexpr double max_mean = 0x1p60;
constexpr size_t block_len = 128;

// ---- Negative binomial ---------------------------------------------------------------

const char msg_nbinom[] = "invalid arguments to tessary_nbinom";
const char msg_nbinom_args[] = "tessary_nbinom: size must be finite and > 0, p in (0, 1], and the mean at most 2^60";
const char msg_nbinom_mu[] = "invalid arguments to tessary_nbinom_mu";
const char msg_nbinom_mu_args[] = "tessary_nbinom_mu: size must be finite and > 0, and mu in [0, 2^60]";

struct nbinom_params {
    double size, p, q;  // q = 1 - p, as exact as the caller knows it
    // The mixture's scale q / p as a quotient of the numbers given (q / p,
    // or mu / size for the mean form), for when q / p overflows.
    double top, bottom;
};
nbinom_params nbinom_of_p(double size, double p) { return nbinom_params{size, p, 1.0 - p, 1.0 - p, p}; }
// p = size / (size + mu) and q = mu / (size + mu), each one rounding.
nbinom_params nbinom_of_mu(double size, double mu) {
    const double s = size + mu;
    return nbinom_params{size, size / s, mu / s, mu, size};
}
double nbinom_up(const void *ctx, int64_t k) {
    const nbinom_params &b = *static_cast<const nbinom_params *>(ctx);
    return b.q * (static_cast<double>(k) + b.size) / static_cast<double>(k + 1);
}
double nbinom_down(const void *ctx, int64_t k) {
    const nbinom_params &b = *static_cast<const nbinom_params *>(ctx);
    return static_cast<double>(k) / (b.q * (static_cast<double>(k - 1) + b.size));
}
// Below size 1 the ratios rise towards q: q bounds them.
double nbinom_bound(const void *ctx, int64_t) { return static_cast<const nbinom_params *>(ctx)->q; }

// The gamma fill of a block with the library's own kernels whatever bitexact
// says, so that the counts built on it are the same everywhere.
void own_gamma_batch(double *y, uint64_t m, double shape, double scale, tessary_rng *rng, bool log_tiny = false) {
    const bool keep = rng->bitexact;
    rng->bitexact = true;
    gamma_batch(y, m, shape, scale, rng, log_tiny);
    rng->bitexact = keep;
}

void nbinom_fill(int64_t *x, size_t n, const nbinom_params &b, tessary_rng *rng) {
    word_source ws(rng);
    if (b.q == 0.0) {
        for (size_t i = 0; i < n; i++) x[i] = 0;
        ws.store();
        return;
    }
    const double sd = std::sqrt(b.size * b.q) / b.p;
    if (table_pays(n, sd)) {
        const int64_t mode = b.size > 1.0 ? static_cast<int64_t>(std::floor((b.size - 1.0) * b.q / b.p)) : 0;
        const ratio_law law{0, int64_max, mode, &b, nbinom_up, nbinom_down, b.size < 1.0 ? nbinom_bound : nullptr};
        if (draw_by_table(law, x, n, ws)) {
            ws.store();
            return;
        }
    }
    ws.store();
    // Blocks of 128: the gamma fill of the block's rates, then its Poisson
    // draws in order. A rate above 2^60 gives INT64_MAX.
    //
    // Where the scale q / p overflows (p below 1 / DBL_MAX, which the mean's
    // bound allows only for sizes below 2^-964), the rates are made in logs:
    // the gamma fill at scale 1 (the same words), a variate kept as
    // size * log(G) where it falls below 2^-1022, then rate = exp(log G +
    // log top - log bottom).
    const double scale = b.q / b.p;
    const bool in_logs = !(scale <= std::numeric_limits<double>::max());
    const double log_scale = in_logs ? bitexact_log(b.top) - bitexact_log(b.bottom) : 0.0;
    double lambda[block_len];
    poisson_method m;
    for (size_t done = 0; done < n; done += block_len) {
        const size_t len = n - done < block_len ? n - done : block_len;
        if (!in_logs) {
            own_gamma_batch(lambda, len, b.size, scale, rng);
        } else {
            own_gamma_batch(lambda, len, b.size, 1.0, rng, true);
            for (size_t i = 0; i < len; i++) {
                const double g = lambda[i];
                const double log_g = g < 0 ? g / b.size : bitexact_log(g);
                lambda[i] = bitexact_exp(log_g + log_scale);
            }
        }
        word_source src(rng);
        for (size_t i = 0; i < len; i++) {
            const double l = lambda[i];
            if (l == 0.0) {
                x[done + i] = 0;
            } else if (!(l <= max_mean)) {
                x[done + i] = int64_max;
            } else {
                m.setup(l);
                x[done + i] = m.draw(src);
            }
        }
        src.store();
    }
}

// Negative binomial cells of the mean: below 128 by the exponent and the
// top six bits of the fraction (64 cells per octave, from 2^-64 on), from
// 128 to 8192 of width 2, so that a cell is at most 2 wide and a value loses
// few events in its thinning; larger means draw per value. The edge is the
// cell's upper end, the floor its lower end.
constexpr octave_cells nbinom_octaves{-64, 6};
constexpr size_t nbinom_low_cells = 71 * 64;  // exponents -64..6
constexpr size_t nbinom_cells = nbinom_low_cells + (8192 - 128) / 2;
constexpr double nbinom_cell_top = 8192;
inline uint32_t nbinom_cell(double mu) {
    return mu < 128 ? nbinom_octaves.cell(mu)
                    : static_cast<uint32_t>(nbinom_low_cells) + static_cast<uint32_t>(static_cast<int64_t>((mu - 128) / 2));
}
inline double nbinom_edge(size_t cell) {
    return cell < nbinom_low_cells ? nbinom_octaves.edge(cell)
                                   : 128 + 2 * static_cast<double>(cell - nbinom_low_cells + 1);
}
inline double nbinom_floor(size_t cell) { return cell == 0 ? 0x1p-64 : nbinom_edge(cell - 1); }

// ---- Hypergeometric ----------------------------------------------------------------------

const char msg_hyper[] = "invalid arguments to tessary_hyper";
const char msg_hyper_args[] = "tessary_hyper: m, n and k must be >= 0, m + n at most 2^53 and k at most m + n";

struct hyper_params {
    int64_t m, n, k;  // white, black, drawn
};
double hyper_up(const void *ctx, int64_t x) {
    const hyper_params &h = *static_cast<const hyper_params *>(ctx);
    return static_cast<double>(h.m - x) * static_cast<double>(h.k - x) /
           (static_cast<double>(x + 1) * static_cast<double>(h.n - h.k + x + 1));
}
double hyper_down(const void *ctx, int64_t x) {
    const hyper_params &h = *static_cast<const hyper_params *>(ctx);
    return static_cast<double>(x) * static_cast<double>(h.n - h.k + x) /
           (static_cast<double>(h.m - x + 1) * static_cast<double>(h.k - x + 1));
}

// Per value, for g white balls among total and a sample of k, with
// g <= total / 2 and k <= total / 2: the log-probabilities relative to one
// another by the binomial saddle-point form, f(x) proportional to
// b(x; g, p) b(k - x; total - g, p) for any p (p = k / total here).
struct hyper_method {
    int64_t g = 0, total = 0, k = 0, top = 0;
    double p = 0, q = 0;
    bool inversion = true;
    double f0 = 0;  // inversion: f(0)
    // Ratio of uniforms.
    int64_t whole = 0, mode = 0;
    double frac = 0, h = 0, mode_log = 0;

    double log_weight(int64_t x) const {
        return log_binomial_pmf(x, g, p, q) + log_binomial_pmf(k - x, total - g, p, q);
    }

    void setup(int64_t white, int64_t all, int64_t sample) {
        g = white;
        total = all;
        k = sample;
        top = g < k ? g : k;
        p = static_cast<double>(k) / static_cast<double>(total);
        q = static_cast<double>(total - k) / static_cast<double>(total);
        const double gd = static_cast<double>(g), td = static_cast<double>(total), kd = static_cast<double>(k);
        const double mean = kd * gd / td;
        inversion = mean < 10.0;
        if (inversion) {
            f0 = bitexact_exp(log_weight(0) - log_binomial_pmf(k, total, p, q));
            return;
        }
        const double var = mean * ((td - gd) / td) * ((td - kd) / (td - 1.0));
        h = 1.7155277699214135 * std::sqrt(var + 0.5) + 0.8989161620588988;  // 2 sqrt(2/e) s + 3 - 2 sqrt(3/e)
        mode = static_cast<int64_t>(std::floor((kd + 1.0) * (gd + 1.0) / (td + 2.0)));
        if (mode > top) mode = top;
        mode_log = log_weight(mode);
        const double c = mean + 0.5;
        const double w = std::floor(c);
        whole = static_cast<int64_t>(w);
        frac = c - w;
    }

    int64_t draw(word_source &ws) const {
        if (inversion) {
            for (;;) {
                double u = ws.u53(), f = f0;
                for (int64_t x = 0;; x++) {
                    if (u < f) return x;
                    u -= f;
                    if (x == top) break;
                    f = f * (static_cast<double>(g - x) * static_cast<double>(k - x)) /
                        (static_cast<double>(x + 1) * static_cast<double>(total - g - k + x + 1));
                    if (f == 0.0) break;  // rounding left u beyond every probability: next word
                }
            }
        }
        const double span = static_cast<double>(top + 1 - whole);
        for (;;) {
            const double X = 1.0 - ws.u53();  // (0, 1]
            const double Y = ws.u53();
            const double t = frac + h * (Y - 0.5) / X;
            if (!(t >= -static_cast<double>(whole) && t < span)) continue;
            const int64_t z = whole + static_cast<int64_t>(std::floor(t));
            if (z > top) continue;
            const double T = log_weight(z) - mode_log;
            if (X * (4.0 - X) - 3.0 <= T) return z;
            if (X * (X - T) >= 1.0) continue;
            if (2.0 * bitexact_log(X) <= T) return z;
        }
    }
};

// ---- Multinomial and Dirichlet -----------------------------------------------------------

const char msg_multinomial[] = "invalid arguments to tessary_multinomial";
const char msg_multinomial_args[] =
    "tessary_multinomial: size must lie in [0, 2^53], and the probabilities be finite, >= 0 and not all 0";
const char msg_dirichlet[] = "invalid arguments to tessary_dirichlet";
const char msg_dirichlet_args[] = "tessary_dirichlet: every alpha must be finite and > 0";
const char msg_memory[] = "tessary: out of memory";

bool weights_ok(const double *p, int32_t k) {
    if (!p || k < 1) return false;
    bool ok = true, positive = false;
    for (int32_t j = 0; j < k; j++) {
        ok &= p[j] >= 0.0 && p[j] <= std::numeric_limits<double>::max();
        positive |= p[j] > 0.0;
    }
    return ok && positive;
}

// The multinomial's methods by size against the number of cells k: up to
// multinomial_counting k the counts of size draws from the weights' alias
// table; up to multinomial_poisson k^2 independent Poisson counts of a total
// mean a little below size, then that table for what they leave; beyond,
// the chain of binomials. Each throws std::bad_alloc when memory runs out,
// before it takes a word.
constexpr double multinomial_counting = 16;
constexpr double multinomial_poisson = 16;

// Adds m draws from the alias table (entry, bits; only >= 0: that cell
// every time) to row, one word each.
void count_draws(int64_t *row, int64_t m, const uint64_t *entry, int bits, int32_t only, word_source &ws) {
    if (only >= 0) {
        row[only] += m;
        return;
    }
    while (m > 0) {
        size_t run = static_cast<size_t>(m);
        const uint64_t *w = ws.cur.run(run);
        for (size_t t = 0; t < run; t++) row[alias_pick(entry, bits, w[t])]++;
        m -= static_cast<int64_t>(run);
    }
}

// The weights' alias table, built when a method first needs it (once for
// all the runs of a call with a size per draw).
struct weight_table {
    const double *p;
    int32_t k;
    std::vector<uint64_t> entry;
    int bits = 1;
    int32_t only = -1;
    bool built = false;

    weight_table(const double *p_, int32_t k_) : p(p_), k(k_) {}
    void build() {
        if (built) return;
        if (!weight_alias(p, k, entry, bits, only)) throw std::bad_alloc();
        built = true;
    }
};

void multinomial_by_counting(int64_t *x, size_t n, int64_t size, weight_table &t, tessary_rng *rng) {
    t.build();
    const size_t kk = static_cast<size_t>(t.k);
    word_source ws(rng);
    for (size_t i = 0; i < n; i++) {
        int64_t *row = x + i * kk;
        for (size_t j = 0; j < kk; j++) row[j] = 0;
        count_draws(row, size, t.entry.data(), t.bits, t.only, ws);
    }
    ws.store();
}

// Independent Poisson counts of means lambda p_j / W, lambda = size -
// 2 sqrt(size): given their sum S, the counts are multinomial(S, p). A draw
// whose running sum passes size starts over; the size - S left are draws
// from the weights' alias table.
void multinomial_by_poisson(int64_t *x, size_t n, int64_t size, weight_table &t, tessary_rng *rng) {
    t.build();
    const double *p = t.p;
    const int32_t k = t.k;
    const size_t kk = static_cast<size_t>(k);
    std::vector<poisson_method> cell(kk);
    double scale;
    const double total = weight_sum(p, k, scale);
    const double sd = static_cast<double>(size);
    const double per = (sd - 2.0 * std::sqrt(sd)) / total;
    for (size_t j = 0; j < kk; j++) cell[j].setup(p[j] * scale * per);
    word_source ws(rng);
    for (size_t i = 0; i < n; i++) {
        int64_t *row = x + i * kk;
        int64_t sum;
        for (;;) {
            sum = 0;
            size_t j = 0;
            for (; j < kk; j++) {
                const int64_t v = cell[j].lambda > 0.0 ? cell[j].draw(ws) : 0;
                row[j] = v;
                sum += v;
                if (sum > size) break;
            }
            if (j == kk) break;
        }
        count_draws(row, size - sum, t.entry.data(), t.bits, t.only, ws);
    }
    ws.store();
}

// Component j a binomial of what the earlier ones left, with its share of
// the weights from j on; the last takes the rest.
void multinomial_by_binomials(int64_t *x, size_t n, int64_t size, const double *p, int32_t k, tessary_rng *rng) {
    // Component j's share of what is left, p_j / (p_j + ... + p_{k-1}), and
    // its complement from the later components' sum (no cancellation); the
    // sums are taken from the end. Where a sum overflows, the shares of the
    // weights times 2^-64 (exact for every weight that matters).
    std::vector<double> share(2 * static_cast<size_t>(k)), rest(static_cast<size_t>(k) + 1);
    rest[k] = 0.0;
    for (int32_t j = k; j-- > 0;) rest[j] = p[j] + rest[j + 1];
    double low = 0.0;  // the sums of the weights times 2^-64, from the end
    for (int32_t j = k; j-- > 0;) {
        const double sum = p[j] * 0x1p-64 + low;
        double pj, qj;
        if (!std::isinf(rest[j])) {
            pj = p[j] / rest[j];
            qj = rest[j + 1] / rest[j];
        } else {
            pj = p[j] * 0x1p-64 / sum;
            qj = low / sum;
        }
        share[2 * j] = pj > 1.0 ? 1.0 : pj;
        share[2 * j + 1] = qj;
        low = sum;
    }
    // The first component's size is the same in every draw: its set-up once.
    binomial_method first;
    const bool first_drawn = share[0] > 0.0 && share[1] > 0.0;
    if (first_drawn) first.setup(size, share[0], share[1]);
    word_source ws(rng);
    for (size_t i = 0; i < n; i++) {
        int64_t *row = x + i * static_cast<size_t>(k);
        int64_t left = size;
        for (int32_t j = 0; j < k; j++) {
            if (j == k - 1 || left == 0) {
                row[j] = left;
                left = 0;
                continue;
            }
            const int64_t v = j > 0 ? binomial_one(left, share[2 * j], share[2 * j + 1], ws)
                              : first_drawn ? first.draw(ws)
                                            : share[0] > 0.0 ? size : 0;
            row[j] = v;
            left -= v;
        }
    }
    ws.store();
}

bool size_ok(int64_t size) { return size >= 0 && size <= (int64_t(1) << 53); }

// n draws of one size by the method its size calls for (the weights checked).
void multinomial_draws(int64_t *x, size_t n, int64_t size, weight_table &t, tessary_rng *rng) {
    const double *p = t.p;
    const int32_t k = t.k;
    const size_t kk = static_cast<size_t>(k);
    int32_t positive = 0, last = 0;
    for (int32_t j = 0; j < k; j++)
        if (p[j] > 0.0) positive++, last = j;
    if (positive == 1 || size == 0) {
        // Every draw the same: no words (a partly used word is dropped, as
        // by every method).
        word_source ws(rng);
        for (size_t i = 0; i < n; i++) {
            int64_t *row = x + i * kk;
            for (size_t j = 0; j < kk; j++) row[j] = 0;
            row[last] = size;
        }
        ws.store();
        return;
    }
    const double sd = static_cast<double>(size), kd = static_cast<double>(k);
    if (sd <= multinomial_counting * kd) {
        multinomial_by_counting(x, n, size, t, rng);
    } else if (sd <= multinomial_poisson * kd * kd) {
        multinomial_by_poisson(x, n, size, t, rng);
    } else {
        multinomial_by_binomials(x, n, size, p, k, rng);
    }
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_nbinom(int64_t *x, size_t n, double size, double p, tessary_rng *rng) {
    const bool ok = size > 0.0 && size <= std::numeric_limits<double>::max() && p > 0.0 && p <= 1.0 &&
                    size * (1.0 - p) / p <= max_mean;
    if (!sampler_entry(x, true, msg_nbinom, rng) || !check_args(ok, msg_nbinom_args, rng)) return false;
    nbinom_fill(x, n, nbinom_of_p(size, p), rng);
    return true;
}

bool tessary_nbinom_mu(int64_t *x, size_t n, double size, double mu, tessary_rng *rng) {
    const bool ok = size > 0.0 && size <= std::numeric_limits<double>::max() && mu >= 0.0 && mu <= max_mean;
    if (!sampler_entry(x, true, msg_nbinom_mu, rng) || !check_args(ok, msg_nbinom_mu_args, rng)) return false;
    nbinom_fill(x, n, nbinom_of_mu(size, mu), rng);
    return true;
}

bool tessary_hyper(int64_t *x, size_t n, int64_t m, int64_t nb, int64_t k, tessary_rng *rng) {
    const bool ok = m >= 0 && nb >= 0 && k >= 0 && m <= (int64_t(1) << 53) - nb && k <= m + nb;
    if (!sampler_entry(x, true, msg_hyper, rng) || !check_args(ok, msg_hyper_args, rng)) return false;
    word_source ws(rng);
    const int64_t total = m + nb;
    if (k == 0 || m == 0 || nb == 0 || k == total) {
        const int64_t v = m == 0 || k == 0 ? 0 : nb == 0 ? k : m;
        for (size_t i = 0; i < n; i++) x[i] = v;
        ws.store();
        return true;
    }
    const double td = static_cast<double>(total), kd = static_cast<double>(k);
    const double sd = std::sqrt(kd * (static_cast<double>(m) / td) * (static_cast<double>(nb) / td) *
                                ((td - kd) / (td - 1.0)));
    if (table_pays(n, sd)) {
        const hyper_params hp{m, nb, k};
        const int64_t lo = k - nb > 0 ? k - nb : 0, hi = k < m ? k : m;
        int64_t mode = static_cast<int64_t>(std::floor((kd + 1.0) * (static_cast<double>(m) + 1.0) / (td + 2.0)));
        mode = mode < lo ? lo : mode > hi ? hi : mode;
        const ratio_law law{lo, hi, mode, &hp, hyper_up, hyper_down, nullptr};
        if (draw_by_table(law, x, n, ws)) {
            ws.store();
            return true;
        }
    }
    // White balls among a sample of at most half the urn, from the smaller
    // of the two colours: a sample of k is the urn less a sample of total - k.
    const int64_t g = m < nb ? m : nb;
    const int64_t kk = k < total - k ? k : total - k;
    hyper_method h;
    h.setup(g, total, kk);
    for (size_t i = 0; i < n; i++) {
        int64_t y = h.draw(ws);
        if (kk != k) y = g - y;
        x[i] = g != m ? k - y : y;
    }
    ws.store();
    return true;
}

bool tessary_multinomial(int64_t *x, size_t n, int64_t size, const double *p, int32_t k, tessary_rng *rng) {
    const bool ok = size_ok(size) && weights_ok(p, k);
    if (!sampler_entry(x, true, msg_multinomial, rng) || !check_args(ok, msg_multinomial_args, rng)) return false;
    try {
        weight_table t(p, k);
        multinomial_draws(x, n, size, t, rng);
    } catch (const std::bad_alloc &) {
        return check_args(false, msg_memory, rng);
    }
    return true;
}

bool tessary_multinomial_v(int64_t *x, size_t n, const int64_t *size, size_t size_len, const double *p, int32_t k,
                           tessary_rng *rng) {
    bool ok = weights_ok(p, k) && (n == 0 || (size && size_len > 0));
    for (size_t i = 0; ok && i < size_len && i < n; i++) ok = size_ok(size[i]);
    if (!sampler_entry(x, true, msg_multinomial, rng) || !check_args(ok, msg_multinomial_args, rng)) return false;
    // A run of equal sizes is one call of the fixed-size methods, whose draws
    // follow one another in the stream as one-draw calls would; the alias
    // table serves every run.
    const size_t kk = static_cast<size_t>(k);
    const tessary_rng before = *rng;
    try {
        weight_table t(p, k);
        for (size_t i = 0; i < n;) {
            const int64_t s = size[i % size_len];
            size_t j = i + 1;
            while (j < n && size[j % size_len] == s) j++;
            multinomial_draws(x + i * kk, j - i, s, t, rng);
            i = j;
        }
    } catch (const std::bad_alloc &) {
        *rng = before;
        return check_args(false, msg_memory, rng);
    }
    return true;
}

bool tessary_dirichlet(double *x, size_t n, const double *alpha, int32_t k, tessary_rng *rng) {
    bool ok = alpha && k >= 1;
    for (int32_t j = 0; ok && j < k; j++) ok = alpha[j] > 0.0 && alpha[j] <= std::numeric_limits<double>::max();
    if (!sampler_entry(x, true, msg_dirichlet, rng) || !check_args(ok, msg_dirichlet_args, rng)) return false;
    const bool own = rng->bitexact;
    const size_t kk = static_cast<size_t>(k);
    double y[block_len];
    for (size_t done = 0; done < n; done += block_len) {
        const size_t len = n - done < block_len ? n - done : block_len;
        double *rows = x + done * kk;
        // The block's gamma variates, component by component; one below the
        // normal range comes as shape times its log (a negative number).
        for (size_t j = 0; j < kk; j++) {
            gamma_batch(y, len, alpha[j], 1.0, rng, true);
            for (size_t i = 0; i < len; i++) rows[i * kk + j] = y[i];
        }
        for (size_t i = 0; i < len; i++) {
            double *v = rows + i * kk;
            bool logs = false;
            double s = 0;
            for (size_t j = 0; j < kk; j++) {
                logs |= v[j] < 0;
                s += v[j];
            }
            if (!logs && s > 0 && s <= std::numeric_limits<double>::max()) {
                for (size_t j = 0; j < kk; j++) v[j] = v[j] / s;
            } else if (!logs && s > 0) {
                // The sum overflows: the same ratios at 2^-64.
                s = 0;
                for (size_t j = 0; j < kk; j++) s += v[j] * 0x1p-64;
                for (size_t j = 0; j < kk; j++) v[j] = (v[j] * 0x1p-64) / s;
            } else {
                // Some variate lies below the normal range: shares from the
                // logs, largest first.
                double top = -std::numeric_limits<double>::infinity();
                for (size_t j = 0; j < kk; j++) {
                    double l = v[j];
                    if (l < 0) l = l / alpha[j];
                    else log_kernel(&l, 1, own);
                    v[j] = l;
                    if (l > top) top = l;
                }
                if (top == -std::numeric_limits<double>::infinity()) {
                    for (size_t j = 0; j < kk; j++) v[j] = 1.0 / static_cast<double>(kk);
                    continue;
                }
                s = 0;
                for (size_t j = 0; j < kk; j++) {
                    double e = v[j] - top;
                    exp_kernel(&e, 1, own);
                    v[j] = e;
                    s += e;
                }
                for (size_t j = 0; j < kk; j++) v[j] = v[j] / s;
            }
        }
    }
    return true;
}

}  // extern "C"

namespace tessary_impl {

void nbinom_varying(int64_t *x, uint64_t n, double size, recycled value, bool by_mu, uint64_t at, tessary_rng *rng) {
    // The law of a value as the scalar entry points take it, and its mean.
    auto params = [&](double v) { return by_mu ? nbinom_of_mu(size, v) : nbinom_of_p(size, v); };
    auto mean = [&](double v) { return by_mu ? v : size * (1.0 - v) / v; };
    auto in_cells = [](double mu) { return mu >= 0x1p-64 && mu < nbinom_cell_top; };
    // (Fewer than 64 values: no cell could pay for a table.)
    std::vector<uint32_t> count(n >= 64 ? nbinom_cells : 0, 0);
    if (n >= 64) {
        cycle l(value, at);
        for (uint64_t i = 0; i < n; i++) {
            const double mu = mean(l.next());
            if (in_cells(mu)) count[nbinom_cell(mu)]++;
        }
    }
    cell_tables<nbinom_params> cells;
    cells.build(
        count,
        [&](size_t c, uint32_t k) {
            const double e = nbinom_edge(c);
            return table_pays(k, std::sqrt(e * (1.0 + e / size)));
        },
        [&](size_t c, nbinom_params &b, ratio_law &law) {
            b = nbinom_of_mu(size, nbinom_edge(c));
            const int64_t mode = b.size > 1.0 ? static_cast<int64_t>(std::floor((b.size - 1.0) * b.q / b.p)) : 0;
            law = ratio_law{0, int64_max, mode, &b, nbinom_up, nbinom_down, b.size < 1.0 ? nbinom_bound : nullptr};
            return true;
        });

    cycle l(value, at);
    cell_pool pool(cells);
    std::vector<double> vs(pool.block);
    // The cells' least keeps: the lower end over the upper one.
    const std::vector<thin_cell> thin = thin_cells(cells, [](uint32_t c) { return nbinom_floor(c) / nbinom_edge(c); });
    // Each block: the pool's stream, then in order the thinning of its
    // values in cells (keep mean / edge), then the values without a table,
    // in order, each as a one-value call.
    for (uint64_t b = 0; b < n; b += pool.block) {
        const size_t len = static_cast<size_t>(n - b < pool.block ? n - b : pool.block);
        pool.any_none = false;
        for (size_t i = 0; i < len; i++) {
            const double v = l.next();
            vs[i] = v;
            const double mu = mean(v);
            const uint32_t c = in_cells(mu) ? nbinom_cell(mu) : cell_pool::none;
            pool.put(i, c != cell_pool::none && cells.drawn(c) ? c : cell_pool::none);
        }
        if (!cells.live.empty()) {
            word_source ws(rng);
            pool.draw(cells, ws);
            for (size_t i = 0; i < len; i++) {
                const uint32_t c = pool.cell[i];
                if (c == cell_pool::none) continue;
                x[b + i] = thin_one(pool.take(i), mean(vs[i]) / nbinom_edge(c), thin[size_t(cells.of[c])], ws);
            }
            ws.store();
        }
        if (!pool.any_none) continue;
        for (size_t i = 0; i < len; i++) {
            if (pool.cell[i] != cell_pool::none) continue;
            const double v = vs[i];
            if (v != v || mean(v) == 0.0) x[b + i] = 0;
            else nbinom_fill(x + b + i, 1, params(v), rng);
        }
    }
}

}  // namespace tessary_impl
