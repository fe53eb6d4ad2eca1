// The reproducibility pins: every case that tests/data/golden.txt records,
// computed from the library. tools/make_golden writes them once; the test
// recomputes them and compares bit for bit, so any change of output of any
// engine or sampler shows up as a changed line.
//
// A case is an id and a list of 64-bit patterns (doubles as their IEEE bits,
// integers as their unsigned bits). Sampler cases draw count values from a
// freshly seeded generator and record the first few values, an FNV-1a hash
// of all values' bit patterns (which covers the rare slow paths), and the
// next full-range 64-bit word after the call (which pins how many words the
// call consumed).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "tessary.h"

namespace golden {

struct entry {
    std::string id;
    std::vector<uint64_t> values;
    // Whose arithmetic besides the library's own the values depend on:
    // "" none; "libm" the platform's exp/log (bitexact off); "blas" the
    // platform's BLAS and LAPACK.
    std::string platform;
};

constexpr int32_t engine_seed = 12345;
constexpr uint32_t engine_key[2] = {7, 11};
constexpr int32_t sampler_seed = 2024;
constexpr int head_values = 6;

inline uint64_t bits_of(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

struct hasher {
    uint64_t h = 0xcbf29ce484222325ULL;
    void add(uint64_t v) {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    }
};

struct rng_holder {
    tessary_rng *g;
    explicit rng_holder(const char *engine) : g(tessary_create(engine)) {}
    ~rng_holder() { tessary_free(g); }
    rng_holder(const rng_holder &) = delete;
    rng_holder &operator=(const rng_holder &) = delete;
};

// Values of one sampler call, as 64-bit patterns; empty when the call fails.
using draw_fn = std::function<std::vector<uint64_t>(tessary_rng *)>;

inline entry sampler_entry(const std::string &id, bool full_mantissa, bool bitexact, const draw_fn &draw,
                           const std::string &platform = "") {
    rng_holder r("pcg64");
    tessary_seed(sampler_seed, nullptr, 0, r.g);
    tessary_full_mantissa(r.g, full_mantissa);
    tessary_bitexact(r.g, bitexact);
    const std::vector<uint64_t> all = draw(r.g);
    entry e;
    e.id = id + "/fm" + (full_mantissa ? "1" : "0") + "bx" + (bitexact ? "1" : "0");
    e.platform = platform;
    hasher h;
    for (size_t i = 0; i < all.size(); i++) {
        if (i < head_values) e.values.push_back(all[i]);
        h.add(all[i]);
    }
    e.values.push_back(h.h);
    uint64_t next = 0;
    tessary_uint64(&next, 1, 0, r.g);
    e.values.push_back(next);
    return e;
}

template <class T>
std::vector<uint64_t> as_bits(const std::vector<T> &v) {
    std::vector<uint64_t> out;
    for (T x : v) {
        if constexpr (std::is_same<T, double>::value) out.push_back(bits_of(x));
        else out.push_back(static_cast<uint64_t>(static_cast<typename std::make_unsigned<T>::type>(x)));
    }
    return out;
}

template <class T, class F>
draw_fn ints(size_t n, F call) {
    return [n, call](tessary_rng *g) {
        std::vector<T> x(n);
        if (!call(x.data(), n, g)) return std::vector<uint64_t>{};
        return as_bits(x);
    };
}

template <class F>
draw_fn reals(size_t n, F call) {
    return [n, call](tessary_rng *g) {
        std::vector<double> x(n);
        if (!call(x.data(), n, g)) return std::vector<uint64_t>{};
        return as_bits(x);
    };
}

inline std::vector<entry> compute() {
    std::vector<entry> out;

    // Engines: the first words after seeding, and words of the third refill.
    int count = 0, nw = 0, dw = 0;
    tessary_engines(nullptr, nullptr, &count, &nw, &dw);
    std::vector<char> names(static_cast<size_t>(count * nw)), desc(static_cast<size_t>(count * dw));
    tessary_engines(names.data(), desc.data(), &count, &nw, &dw);
    for (int i = 0; i < count; i++) {
        const char *name = names.data() + i * nw;
        for (int keyed = 0; keyed < 2; keyed++) {
            rng_holder r(name);
            tessary_seed(engine_seed, keyed ? engine_key : nullptr, keyed ? 2 : 0, r.g);
            std::vector<uint64_t> w(292);
            tessary_uint64(w.data(), w.size(), 0, r.g);
            entry e;
            e.id = std::string("engine/") + name + "/seed=12345/key=" + (keyed ? "7,11" : "-");
            e.values.assign(w.begin(), w.begin() + 8);
            e.values.insert(e.values.end(), w.begin() + 288, w.end());
            out.push_back(e);
        }
    }

    // Integer samplers do not look at the two flags.
    auto add_int = [&](const std::string &id, const draw_fn &f) { out.push_back(sampler_entry(id, false, false, f)); };
    add_int("raw/n=1000", ints<unsigned char>(1000, [](unsigned char *x, size_t n, tessary_rng *g) {
                return tessary_raw(x, n, g);
            }));
    for (uint8_t b : {0, 7, 200})
        add_int("uint8/b=" + std::to_string(b), ints<uint8_t>(1000, [b](uint8_t *x, size_t n, tessary_rng *g) {
                    return tessary_uint8(x, n, b, g);
                }));
    for (uint16_t b : {0, 1000, 40000})
        add_int("uint16/b=" + std::to_string(b), ints<uint16_t>(1000, [b](uint16_t *x, size_t n, tessary_rng *g) {
                    return tessary_uint16(x, n, b, g);
                }));
    for (uint32_t b : {0u, 6u, 3000000000u})
        add_int("uint32/b=" + std::to_string(b), ints<uint32_t>(1000, [b](uint32_t *x, size_t n, tessary_rng *g) {
                    return tessary_uint32(x, n, b, g);
                }));
    for (uint64_t b : {0ULL, 10ULL, 0x8000000000000001ULL})
        add_int("uint64/b=" + std::to_string(b), ints<uint64_t>(1000, [b](uint64_t *x, size_t n, tessary_rng *g) {
                    return tessary_uint64(x, n, b, g);
                }));
    const struct { int32_t m, n; } int_ranges[] = {{1, 6}, {-500, 499}, {-1000, 1000}, {INT32_MIN, INT32_MAX},
                                                   {INT32_MIN, INT32_MAX - 1}};
    for (auto rg : int_ranges)
        add_int("int/" + std::to_string(rg.m) + ".." + std::to_string(rg.n),
                ints<int32_t>(1000, [rg](int32_t *x, size_t n, tessary_rng *g) { return tessary_int(x, n, rg.m, rg.n, g); }));
    const struct { long long m, n; } ll_ranges[] = {{1, 10000}, {0, 10000}, {-(1LL << 40), 1LL << 40},
                                                    {INT64_MIN, INT64_MAX}};
    for (auto rg : ll_ranges)
        add_int("long_long/" + std::to_string(rg.m) + ".." + std::to_string(rg.n),
                ints<long long>(1000, [rg](long long *x, size_t n, tessary_rng *g) {
                    return tessary_long_long(x, n, rg.m, rg.n, g);
                }));
    for (int32_t n : {10, 2000})
        add_int("perm/n=" + std::to_string(n), ints<int32_t>(static_cast<size_t>(n), [n](int32_t *x, size_t, tessary_rng *g) {
                    return tessary_perm(x, n, g);
                }));
    // The hash-set method (k < n / 2) and the reservoir method.
    const struct { int32_t n, k; } samples[] = {{100000, 50}, {10, 4}, {10, 5}, {3000, 2500}};
    for (auto s : samples)
        add_int("sample/n=" + std::to_string(s.n) + "/k=" + std::to_string(s.k),
                ints<int32_t>(static_cast<size_t>(s.k), [s](int32_t *x, size_t, tessary_rng *g) {
                    return tessary_sample(x, s.n, s.k, g);
                }));
    // Samplers of different units sharing one word stream.
    add_int("mixed", [](tessary_rng *g) {
        std::vector<uint64_t> v;
        uint8_t a[3];
        uint32_t b[3];
        double c[3];
        unsigned char d[5];
        long long e[2];
        int32_t f[3];
        tessary_uint8(a, 3, 0, g);
        tessary_uint32(b, 3, 100, g);
        tessary_norm(c, 3, g);
        tessary_raw(d, 5, g);
        tessary_long_long(e, 2, -3, 3, g);
        tessary_int(f, 3, 0, 2000, g);
        for (uint8_t x : a) v.push_back(x);
        for (uint32_t x : b) v.push_back(x);
        for (double x : c) v.push_back(bits_of(x));
        for (unsigned char x : d) v.push_back(x);
        for (long long x : e) v.push_back(static_cast<uint64_t>(x));
        for (int32_t x : f) v.push_back(static_cast<uint32_t>(x));
        return v;
    });

    // Continuous samplers, under both conversions and both kernel choices.
    // libm: the value depends on the platform's exp/log unless bitexact is set.
    struct real_case {
        std::string id;
        draw_fn f;
        bool uses_libm;
    };
    const size_t n = 1000;
    using R = tessary_rng;
    const std::vector<real_case> reals_cases = {
        {"u01", reals(n, [](double *x, size_t k, R *g) { return tessary_u01(x, k, g); }), false},
        {"unif/-2,3", reals(n, [](double *x, size_t k, R *g) { return tessary_unif(x, k, -2, 3, g); }), false},
        {"norm", reals(n, [](double *x, size_t k, R *g) { return tessary_norm(x, k, g); }), false},
        {"normal/1.5,2", reals(n, [](double *x, size_t k, R *g) { return tessary_normal(x, k, 1.5, 2, g); }), false},
        {"exp/1", reals(n, [](double *x, size_t k, R *g) { return tessary_exp(x, k, 1, g); }), false},
        {"exp/0.25", reals(n, [](double *x, size_t k, R *g) { return tessary_exp(x, k, 0.25, g); }), false},
        {"lognormal/0.5,0.75", reals(n, [](double *x, size_t k, R *g) { return tessary_lognormal(x, k, 0.5, 0.75, g); }), true},
        {"gumbel/1,2", reals(n, [](double *x, size_t k, R *g) { return tessary_gumbel(x, k, 1, 2, g); }), true},
        {"pareto/1.5,3", reals(n, [](double *x, size_t k, R *g) { return tessary_pareto(x, k, 1.5, 3, g); }), true},
        {"weibull/1,2", reals(n, [](double *x, size_t k, R *g) { return tessary_weibull(x, k, 1, 2, g); }), false},
        {"weibull/2,2", reals(n, [](double *x, size_t k, R *g) { return tessary_weibull(x, k, 2, 2, g); }), false},
        {"weibull/0.7,2", reals(n, [](double *x, size_t k, R *g) { return tessary_weibull(x, k, 0.7, 2, g); }), true},
        {"skew_normal/0,1,3", reals(n, [](double *x, size_t k, R *g) { return tessary_skew_normal(x, k, 0, 1, 3, g); }), false},
        {"skew_normal/1,2,-0.5", reals(n, [](double *x, size_t k, R *g) { return tessary_skew_normal(x, k, 1, 2, -0.5, g); }), false},
        {"gamma/0.4,1", reals(n, [](double *x, size_t k, R *g) { return tessary_gamma(x, k, 0.4, 1, g); }), true},
        {"gamma/1,2", reals(n, [](double *x, size_t k, R *g) { return tessary_gamma(x, k, 1, 2, g); }), false},
        {"gamma/3.5,0.5", reals(n, [](double *x, size_t k, R *g) { return tessary_gamma(x, k, 3.5, 0.5, g); }), false},
        {"chi2/1", reals(n, [](double *x, size_t k, R *g) { return tessary_chi2(x, k, 1, g); }), true},
        {"chi2/5", reals(n, [](double *x, size_t k, R *g) { return tessary_chi2(x, k, 5, g); }), false},
        {"beta/0.5,0.7", reals(n, [](double *x, size_t k, R *g) { return tessary_beta(x, k, 0.5, 0.7, g); }), true},
        {"beta/2,3", reals(n, [](double *x, size_t k, R *g) { return tessary_beta(x, k, 2, 3, g); }), false},
        {"t/1.5", reals(n, [](double *x, size_t k, R *g) { return tessary_t(x, k, 1.5, g); }), true},
        {"t/5", reals(n, [](double *x, size_t k, R *g) { return tessary_t(x, k, 5, g); }), false},
        {"f/1.2,3", reals(n, [](double *x, size_t k, R *g) { return tessary_f(x, k, 1.2, 3, g); }), true},
        {"f/4,7", reals(n, [](double *x, size_t k, R *g) { return tessary_f(x, k, 4, 7, g); }), false},
        // 129 values: a full block of 128 and a block of 1.
        {"beta/2,3/n=129", reals(129, [](double *x, size_t k, R *g) { return tessary_beta(x, k, 2, 3, g); }), false},
    };
    for (const real_case &c : reals_cases)
        for (int mode = 0; mode < 4; mode++) {
            const bool fm = mode & 1, bx = (mode & 2) != 0;
            out.push_back(sampler_entry(c.id, fm, bx, c.f, c.uses_libm && !bx ? "libm" : ""));
        }

    // Multivariate normal, definite and singular covariance, both layouts.
    const double definite[9] = {4, 1, 0.5, 1, 3, 0.25, 0.5, 0.25, 2};
    const double singular[9] = {1, 1, 2, 1, 1, 2, 2, 2, 4};
    const double mu[3] = {1, -2, 0.5};
    for (int which = 0; which < 2; which++)
        for (const char *t : {"N", "T"}) {
            const double *sigma = which ? singular : definite;
            draw_fn f = [sigma, &mu, t](tessary_rng *g) {
                std::vector<double> X(3 * 200);
                const int ld = *t == 'N' ? 200 : 3;
                if (!tessary_mvn(t, mu, sigma, 3, 200, X.data(), ld, nullptr, g)) return std::vector<uint64_t>{};
                return as_bits(X);
            };
            const std::string id = std::string("mvn/") + (which ? "singular" : "definite") + "/" + t;
            out.push_back(sampler_entry(id, false, false, f, "blas"));
        }
    return out;
}

// ---- Committed state images ------------------------------------------------

struct image_case {
    const char *file;
    const char *engine;
    int32_t seed;
    // Brings the generator to the saved position.
    std::function<void(tessary_rng *)> prepare;
};

inline std::vector<image_case> image_cases() {
    return {
        {"pcg64-partial-word.img", "pcg64", 101, [](tessary_rng *g) {
             unsigned char b[3];
             tessary_raw(b, 3, g);  // byte offset 3
         }},
        {"x256ppsimd-mid-buffer.img", "x256++simd", 102, [](tessary_rng *g) {
             double u[200];
             tessary_u01(u, 200, g);  // second buffer, position 56
         }},
        {"sfc64simd-partial-word.img", "sfc64simd", 103, [](tessary_rng *g) {
             uint16_t v[301];
             tessary_uint16(v, 301, 1000, g);
         }},
        {"chacha20-nonce.img", "chacha20", 104, [](tessary_rng *g) {
             const uint32_t nonce[3] = {1, 2, 3};
             tessary_chacha_set_nonce(nonce, g);
             double x[10];
             tessary_norm(x, 10, g);
         }},
        {"ranluxpp-fresh.img", "ranlux++", 105, [](tessary_rng *) {}},
        {"x128p-jumped.img", "x128+", 106, [](tessary_rng *g) {
             tessary_jump(64, g);
             uint64_t w[5];
             tessary_uint64(w, 5, 0, g);
         }},
        {"philox-keyed.img", "philox", 107, [](tessary_rng *g) {
             const uint64_t key[2] = {0x0123456789abcdefULL, 42};
             tessary_philox_set_key(key, g);
             uint8_t b[13];
             tessary_uint8(b, 13, 0, g);
         }},
    };
}

// What a restored image continues with: 96 raw bytes from its cursor, then
// four full-range 64-bit words (which first skip a partly used word).
constexpr int continued_bytes = 96;
constexpr int continued_words = 4;

}  // namespace golden
