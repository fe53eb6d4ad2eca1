// The known answers of tests/data/golden.txt (its header describes the
// record format): the table from sampler name to library call that both
// tools/make_golden and tests/test_golden.cpp replay records with, and the
// cases make_golden writes. A record carries everything its replay needs (sampler, engine,
// seed and key, count, parameters, modes), so a record written by hand or
// for a new sampler is replayed like the generated ones; the R and
// command-line front ends replay the same file (tests/testthat/test-golden.R,
// tests/cli_golden.sh).
//
// Values are compared as 64-bit patterns: doubles as their IEEE bits,
// integers as the two's-complement bits of their own width, zero-extended
// (an int32 -2 is 0xfffffffe). The hash is FNV-1a over those 64-bit patterns,
// each taken as 8 bytes, least significant first.
#pragma once

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessary.h"
#include "dist/discrete.h"  // the laws with a parameter per value

using namespace tessary_impl;

namespace golden {

// ---- Records ----------------------------------------------------------------

// A line of golden.txt: whitespace-separated key=value fields.
struct record {
    std::vector<std::pair<std::string, std::string>> fields;  // in file order
    std::map<std::string, std::string> named;
    int line = 0;

    bool has(const std::string &key) const { return named.count(key) != 0; }
    const std::string &at(const std::string &key) const {
        const auto it = named.find(key);
        if (it == named.end()) throw std::runtime_error("missing field " + key);
        return it->second;
    }
};

inline record parse_record(const std::string &text, int line = 0) {
    record r;
    r.line = line;
    std::istringstream ss(text);
    for (std::string f; ss >> f;) {
        const size_t eq = f.find('=');
        if (eq == std::string::npos || eq == 0) throw std::runtime_error("field without key=: " + f);
        const std::string key = f.substr(0, eq);
        if (r.named.count(key)) throw std::runtime_error("field given twice: " + key);
        r.fields.emplace_back(key, f.substr(eq + 1));
        r.named[key] = f.substr(eq + 1);
    }
    return r;
}

inline std::vector<std::string> split(const std::string &list, char sep = ',') {
    std::vector<std::string> out;
    if (list == "-" || list.empty()) return out;
    std::stringstream ss(list);
    for (std::string item; std::getline(ss, item, sep);) out.push_back(item);
    return out;
}

inline double to_real(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw std::runtime_error("not a number: " + text);
    return v;
}

inline long long to_int(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno == ERANGE) throw std::runtime_error("not an integer: " + text);
    return v;
}

inline uint64_t to_unsigned(const std::string &text) {
    char *end = nullptr;
    errno = 0;
    const int base = text.compare(0, 2, "0x") == 0 ? 16 : 10;  // decimal, or 0x hexadecimal
    const unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE)
        throw std::runtime_error("not an unsigned integer: " + text);
    return v;
}

inline std::vector<uint64_t> to_words(const std::string &list) {
    std::vector<uint64_t> v;
    for (const std::string &item : split(list)) v.push_back(to_unsigned(item));
    return v;
}

// The shortest decimal that reads back as the same double: how real
// parameters are written, so that every front end reads them exactly.
inline std::string shortest(double v) {
    char text[40];
    for (int digits = 1; digits <= 17; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

inline std::string hex(uint64_t v, int digits = 16) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*" PRIx64, digits, v);
    return text;
}

// Width of a value type in hexadecimal digits.
inline int hex_digits(const std::string &type) {
    if (type == "u8") return 2;
    if (type == "u16") return 4;
    if (type == "u32" || type == "i32" || type == "f32") return 8;
    return 16;  // u64, i64, f64, mixed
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

inline uint64_t hash_of(const std::vector<uint64_t> &values) {
    hasher h;
    for (uint64_t v : values) h.add(v);
    return h.h;
}

inline uint64_t bits_of(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

inline uint64_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

template <class T>
std::vector<uint64_t> as_bits(const std::vector<T> &v) {
    std::vector<uint64_t> out;
    out.reserve(v.size());
    for (T x : v) {
        if constexpr (std::is_floating_point<T>::value) out.push_back(bits_of(x));
        else out.push_back(static_cast<uint64_t>(static_cast<typename std::make_unsigned<T>::type>(x)));
    }
    return out;
}

// ---- The sampler table ----------------------------------------------------------

enum class param_kind { real, integer, reals, text };

struct param {
    const char *name;
    param_kind kind;
};

// Draws the values of a record (its count n and parameters) as 64-bit
// patterns; false when the library refuses the call.
using draw_fn = std::function<bool(const record &, tessary_rng *, std::vector<uint64_t> &)>;

struct sampler {
    const char *name;
    const char *type;  // u8 u16 u32 u64 i32 i64 f64, or mixed (64-bit patterns)
    std::vector<param> params;
    draw_fn draw;
};

inline uint64_t count_of(const record &r) { return to_unsigned(r.at("n")); }

inline int32_t int32_of(long long v, const char *what) {
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error(std::string(what) + " out of int32 range");
    return static_cast<int32_t>(v);
}

template <class T, bool (*fn)(T *, size_t, T, tessary_rng *)>
draw_fn bounded() {
    return [](const record &r, tessary_rng *g, std::vector<uint64_t> &out) {
        const uint64_t b = to_unsigned(r.at("bound"));
        if (b > static_cast<uint64_t>(static_cast<T>(~T(0)))) throw std::runtime_error("bound out of range");
        std::vector<T> x(count_of(r));
        if (!fn(x.data(), x.size(), static_cast<T>(b), g)) return false;
        out = as_bits(x);
        return true;
    };
}

// A continuous sampler taking the listed real parameters in order.
template <class Call>
draw_fn reals(Call call) {
    return [call](const record &r, tessary_rng *g, std::vector<uint64_t> &out) {
        std::vector<double> x(count_of(r));
        if (!call(r, x.data(), x.size(), g)) return false;
        out = as_bits(x);
        return true;
    };
}

// Single-precision values: (float *x, size_t n, tessary_rng *g).
template <class Call>
draw_fn floats(Call call) {
    return [call](const record &r, tessary_rng *g, std::vector<uint64_t> &out) {
        std::vector<float> x(count_of(r));
        if (!call(x.data(), x.size(), g)) return false;
        out = as_bits(x);
        return true;
    };
}

inline double arg(const record &r, const char *key) { return to_real(r.at(key)); }

// A list of reals; with count above 0 it must have that many.
// first + i * step for i = 0..count.
inline std::vector<double> stepped(double first, double step, size_t count) {
    std::vector<double> v(count);
    for (size_t i = 0; i < count; i++) v[i] = first + static_cast<double>(i) * step;
    return v;
}

inline std::vector<double> reals_of(const record &r, const char *key, size_t count) {
    std::vector<double> v;
    for (const std::string &s : split(r.at(key))) v.push_back(to_real(s));
    if (count && v.size() != count) throw std::runtime_error(std::string(key) + " needs one value per value drawn");
    return v;
}

// A sampler of 64-bit counts.
template <class Call>
draw_fn counts(Call call) {
    return [call](const record &r, tessary_rng *g, std::vector<uint64_t> &out) {
        std::vector<int64_t> x(count_of(r));
        if (!call(r, x.data(), x.size(), g)) return false;
        out = as_bits(x);
        return true;
    };
}

// A law with parameters per value (tessary_<law>_v): each parameter a
// comma-separated list of reals (nan and inf as written), recycled over the
// values; no status array, so a value with a NaN element is NaN.
inline std::vector<double> list_of(const record &r, const char *key) {
    std::vector<double> v = reals_of(r, key, 0);
    if (v.empty()) throw std::runtime_error(std::string(key) + " needs at least one value");
    return v;
}

inline draw_fn per_value1(bool (*fn)(double *, size_t, const double *, size_t, unsigned char *, tessary_rng *),
                          const char *a) {
    return reals([fn, a](const record &r, double *x, size_t n, tessary_rng *g) {
        const std::vector<double> pa = list_of(r, a);
        return fn(x, n, pa.data(), pa.size(), nullptr, g);
    });
}

inline draw_fn per_value2(bool (*fn)(double *, size_t, const double *, size_t, const double *, size_t, unsigned char *,
                                     tessary_rng *),
                          const char *a, const char *b) {
    return reals([fn, a, b](const record &r, double *x, size_t n, tessary_rng *g) {
        const std::vector<double> pa = list_of(r, a), pb = list_of(r, b);
        return fn(x, n, pa.data(), pa.size(), pb.data(), pb.size(), nullptr, g);
    });
}

inline const std::vector<sampler> &samplers() {
    using R = tessary_rng;
    using rec = record;
    constexpr param_kind real = param_kind::real, integer = param_kind::integer, reals_ = param_kind::reals;
    static const std::vector<sampler> table = {
        // Engine words: what tessary_uint64 with bound 0 gives.
        {"words", "u64", {}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             out.resize(count_of(r));
             return tessary_uint64(out.data(), out.size(), 0, g);
         }},
        {"raw", "u8", {}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<unsigned char> x(count_of(r));
             if (!tessary_raw(x.data(), x.size(), g)) return false;
             out = as_bits(x);
             return true;
         }},
        {"uint8", "u8", {{"bound", integer}}, bounded<uint8_t, tessary_uint8>()},
        {"uint16", "u16", {{"bound", integer}}, bounded<uint16_t, tessary_uint16>()},
        {"uint32", "u32", {{"bound", integer}}, bounded<uint32_t, tessary_uint32>()},
        {"uint64", "u64", {{"bound", integer}}, bounded<uint64_t, tessary_uint64>()},
        {"int", "i32", {{"min", integer}, {"max", integer}}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<int32_t> x(count_of(r));
             if (!tessary_int(x.data(), x.size(), int32_of(to_int(r.at("min")), "min"),
                              int32_of(to_int(r.at("max")), "max"), g))
                 return false;
             out = as_bits(x);
             return true;
         }},
        {"long_long", "i64", {{"min", integer}, {"max", integer}}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<long long> x(count_of(r));
             if (!tessary_long_long(x.data(), x.size(), to_int(r.at("min")), to_int(r.at("max")), g)) return false;
             out = as_bits(x);
             return true;
         }},
        // n is the length of the permutation.
        {"perm", "i32", {}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const int32_t n = int32_of(static_cast<long long>(count_of(r)), "n");
             std::vector<int32_t> x(static_cast<size_t>(n));
             if (!tessary_perm(x.data(), n, g)) return false;
             out = as_bits(x);
             return true;
         }},
        // n is the population, k the number of values.
        {"sample", "i32", {{"k", integer}}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const int32_t n = int32_of(static_cast<long long>(count_of(r)), "n");
             const int32_t k = int32_of(to_int(r.at("k")), "k");
             if (k < 0) throw std::runtime_error("negative k");
             std::vector<int32_t> x(static_cast<size_t>(k));
             if (!tessary_sample(x.data(), n, k, g)) return false;
             out = as_bits(x);
             return true;
         }},
        // Samplers of different units sharing one word stream, in this fixed
        // order (n is the number of values, 19): uint8 x3 (full range), uint32
        // x3 below 100, norm x3, raw x5, long_long x2 in -3..3, int x3 in 0..2000.
        {"mixed", "mixed", {}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             if (count_of(r) != 19) throw std::runtime_error("mixed gives 19 values");
             uint8_t a[3];
             uint32_t b[3];
             double c[3];
             unsigned char d[5];
             long long e[2];
             int32_t f[3];
             if (!tessary_uint8(a, 3, 0, g) || !tessary_uint32(b, 3, 100, g) || !tessary_norm(c, 3, g) ||
                 !tessary_raw(d, 5, g) || !tessary_long_long(e, 2, -3, 3, g) || !tessary_int(f, 3, 0, 2000, g))
                 return false;
             out.clear();
             for (uint8_t x : a) out.push_back(x);
             for (uint32_t x : b) out.push_back(x);
             for (double x : c) out.push_back(bits_of(x));
             for (unsigned char x : d) out.push_back(x);
             for (long long x : e) out.push_back(static_cast<uint64_t>(x));
             for (int32_t x : f) out.push_back(static_cast<uint32_t>(x));
             return true;
         }},
        {"u01", "f64", {}, reals([](const rec &, double *x, size_t n, R *g) { return tessary_u01(x, n, g); })},
        {"u01_f32", "f32", {}, floats(tessary_u01_f32)},
        {"norm_f32", "f32", {}, floats(tessary_norm_f32)},
        {"exp_f32", "f32", {}, floats(tessary_exp_f32)},
        {"gamma_f32", "f32", {{"shape", real}, {"scale", real}}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<float> x(count_of(r));
             if (!tessary_gamma_f32(x.data(), x.size(), arg(r, "shape"), arg(r, "scale"), g)) return false;
             out = as_bits(x);
             return true;
         }},
        {"unif", "f64", {{"a", real}, {"b", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_unif(x, n, arg(r, "a"), arg(r, "b"), g);
         })},
        {"norm", "f64", {}, reals([](const rec &, double *x, size_t n, R *g) { return tessary_norm(x, n, g); })},
        {"normal", "f64", {{"mu", real}, {"sigma", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_normal(x, n, arg(r, "mu"), arg(r, "sigma"), g);
         })},
        {"exp", "f64", {{"scale", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_exp(x, n, arg(r, "scale"), g);
         })},
        {"lognormal", "f64", {{"mu", real}, {"sigma", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_lognormal(x, n, arg(r, "mu"), arg(r, "sigma"), g);
         })},
        {"gumbel", "f64", {{"mu", real}, {"beta", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_gumbel(x, n, arg(r, "mu"), arg(r, "beta"), g);
         })},
        {"pareto", "f64", {{"xm", real}, {"alpha", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_pareto(x, n, arg(r, "xm"), arg(r, "alpha"), g);
         })},
        {"weibull", "f64", {{"k", real}, {"lambda", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_weibull(x, n, arg(r, "k"), arg(r, "lambda"), g);
         })},
        {"skew_normal", "f64", {{"xi", real}, {"omega", real}, {"alpha", real}},
         reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_skew_normal(x, n, arg(r, "xi"), arg(r, "omega"), arg(r, "alpha"), g);
         })},
        {"gamma", "f64", {{"shape", real}, {"scale", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_gamma(x, n, arg(r, "shape"), arg(r, "scale"), g);
         })},
        {"chi2", "f64", {{"df", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_chi2(x, n, arg(r, "df"), g);
         })},
        {"beta", "f64", {{"a", real}, {"b", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_beta(x, n, arg(r, "a"), arg(r, "b"), g);
         })},
        {"t", "f64", {{"df", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_t(x, n, arg(r, "df"), g);
         })},
        {"f", "f64", {{"d1", real}, {"d2", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_f(x, n, arg(r, "d1"), arg(r, "d2"), g);
         })},
        {"cauchy", "f64", {{"location", real}, {"scale", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_cauchy(x, n, arg(r, "location"), arg(r, "scale"), g);
         })},
        {"logistic", "f64", {{"location", real}, {"scale", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_logistic(x, n, arg(r, "location"), arg(r, "scale"), g);
         })},
        {"laplace", "f64", {{"location", real}, {"scale", real}}, reals([](const rec &r, double *x, size_t n, R *g) {
             return tessary_laplace(x, n, arg(r, "location"), arg(r, "scale"), g);
         })},
        // Counts: n values of one call.
        {"poisson", "i64", {{"lambda", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_poisson(x, n, arg(r, "lambda"), g);
         })},
        // lambda: one real per value.
        {"poisson_each", "i64", {{"lambda", param_kind::reals}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> l = reals_of(r, "lambda", n);
             return tessary_poisson_each(x, n, l.data(), g);
         })},
        {"geometric", "i64", {{"p", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_geometric(x, n, arg(r, "p"), g);
         })},
        {"binomial", "i64", {{"size", integer}, {"p", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_binomial(x, n, to_int(r.at("size")), arg(r, "p"), g);
         })},
        // size and p: one each per value.
        {"binomial_each", "i64", {{"size", param_kind::text}, {"p", param_kind::reals}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             std::vector<int64_t> s;
             for (const std::string &v : split(r.at("size"))) s.push_back(to_int(v));
             const std::vector<double> p = reals_of(r, "p", n);
             if (s.size() != n) throw std::runtime_error("size needs one integer per value");
             return tessary_binomial_each(x, n, s.data(), p.data(), g);
         })},
        // The laws with a parameter per value behind the R package's long
        // parameter vectors: value i takes first + i * step (lambda, p or mu
        // the first), as R computes first + (0:(n - 1)) * step.
        {"poisson_cells", "i64", {{"lambda", real}, {"step", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> l = stepped(arg(r, "lambda"), arg(r, "step"), n);
             poisson_varying(x, n, recycled{l.data(), n}, 0, g);
             return true;
         })},
        {"geometric_cells", "i64", {{"p", real}, {"step", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> p = stepped(arg(r, "p"), arg(r, "step"), n);
             geometric_varying(x, n, recycled{p.data(), n}, 0, g);
             return true;
         })},
        {"binomial_cells", "i64", {{"size", integer}, {"p", real}, {"step", real}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const double size = static_cast<double>(to_int(r.at("size")));
             const std::vector<double> p = stepped(arg(r, "p"), arg(r, "step"), n);
             binomial_varying(x, n, recycled{&size, 1}, recycled{p.data(), n}, 0, g);
             return true;
         })},
        {"nbinom_cells", "i64", {{"size", real}, {"p", real}, {"step", real}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> p = stepped(arg(r, "p"), arg(r, "step"), n);
             nbinom_varying(x, n, arg(r, "size"), recycled{p.data(), n}, false, 0, g);
             return true;
         })},
        {"nbinom_mu_cells", "i64", {{"size", real}, {"mu", real}, {"step", real}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> mu = stepped(arg(r, "mu"), arg(r, "step"), n);
             nbinom_varying(x, n, arg(r, "size"), recycled{mu.data(), n}, true, 0, g);
             return true;
         })},
        {"nbinom", "i64", {{"size", real}, {"p", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_nbinom(x, n, arg(r, "size"), arg(r, "p"), g);
         })},
        {"nbinom_mu", "i64", {{"size", real}, {"mu", real}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_nbinom_mu(x, n, arg(r, "size"), arg(r, "mu"), g);
         })},
        // m white and nb black balls, k drawn.
        {"hyper", "i64", {{"m", integer}, {"nb", integer}, {"k", integer}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             return tessary_hyper(x, n, to_int(r.at("m")), to_int(r.at("nb")), to_int(r.at("k")), g);
         })},
        // n draws of the counts over the weights p; the values are the draws'
        // counts one after another.
        {"multinomial", "i64", {{"size", integer}, {"p", param_kind::reals}},
         [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const std::vector<double> p = reals_of(r, "p", 0);
             std::vector<int64_t> x(count_of(r) * p.size());
             if (!tessary_multinomial(x.data(), count_of(r), to_int(r.at("size")), p.data(),
                                      static_cast<int32_t>(p.size()), g))
                 return false;
             out = as_bits(x);
             return true;
         }},
        // size: a comma-separated list of integers recycled over the draws.
        {"multinomial_v", "i64", {{"size", param_kind::text}, {"p", param_kind::reals}},
         [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<int64_t> s;
             for (const std::string &v : split(r.at("size"))) s.push_back(to_int(v));
             const std::vector<double> p = reals_of(r, "p", 0);
             std::vector<int64_t> x(count_of(r) * p.size());
             if (!tessary_multinomial_v(x.data(), count_of(r), s.data(), s.size(), p.data(),
                                        static_cast<int32_t>(p.size()), g))
                 return false;
             out = as_bits(x);
             return true;
         }},
        // n draws over the shapes alpha, one after another.
        {"dirichlet", "f64", {{"alpha", param_kind::reals}}, [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const std::vector<double> a = reals_of(r, "alpha", 0);
             std::vector<double> x(count_of(r) * a.size());
             if (!tessary_dirichlet(x.data(), count_of(r), a.data(), static_cast<int32_t>(a.size()), g)) return false;
             out = as_bits(x);
             return true;
         }},
        // n indices of 0..k-1 by the weights w, with replacement or not.
        {"choice", "i32", {{"w", param_kind::reals}, {"replace", integer}},
         [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const std::vector<double> w = reals_of(r, "w", 0);
             std::vector<int32_t> x(count_of(r));
             if (!tessary_choice(x.data(), x.size(), w.data(), static_cast<int32_t>(w.size()),
                                 to_int(r.at("replace")) != 0, g))
                 return false;
             out = as_bits(x);
             return true;
         }},
        // n draws of dimension d: layout N gives X as n x d with leading
        // dimension n (draw i, component j at i + j n), layout T as d x n
        // (at j + i d); the values are X in memory order. mu: d reals or -
        // for zero; sigma: d x d reals by columns.
        {"mvn", "f64", {{"layout", param_kind::text}, {"d", integer}, {"mu", param_kind::reals}, {"sigma", param_kind::reals}},
         [](const rec &r, R *g, std::vector<uint64_t> &out) {
             const std::string layout = r.at("layout");
             if (layout != "N" && layout != "T") throw std::runtime_error("layout must be N or T");
             const int d = int32_of(to_int(r.at("d")), "d");
             const size_t n = count_of(r);
             std::vector<double> mu, sigma;
             for (const std::string &s : split(r.at("mu"))) mu.push_back(to_real(s));
             for (const std::string &s : split(r.at("sigma"))) sigma.push_back(to_real(s));
             if (d < 1 || (!mu.empty() && mu.size() != size_t(d)) || sigma.size() != size_t(d) * size_t(d))
                 throw std::runtime_error("mu or sigma does not match d");
             std::vector<double> X(n * size_t(d));
             const int ld = layout == "N" ? int32_of(static_cast<long long>(n), "n") : d;
             if (!tessary_mvn(layout.c_str(), mu.empty() ? nullptr : mu.data(), sigma.data(), d, n, X.data(), ld,
                              nullptr, g))
                 return false;
             out = as_bits(X);
             return true;
         }},
        // Parameters per value (tessary_<law>_v): every parameter a list,
        // recycled over the n values.
        {"unif_v", "f64", {{"a", reals_}, {"b", reals_}}, per_value2(tessary_unif_v, "a", "b")},
        {"normal_v", "f64", {{"mu", reals_}, {"sigma", reals_}}, per_value2(tessary_normal_v, "mu", "sigma")},
        {"exp_v", "f64", {{"scale", reals_}}, per_value1(tessary_exp_v, "scale")},
        {"lognormal_v", "f64", {{"mu", reals_}, {"sigma", reals_}}, per_value2(tessary_lognormal_v, "mu", "sigma")},
        {"gumbel_v", "f64", {{"mu", reals_}, {"beta", reals_}}, per_value2(tessary_gumbel_v, "mu", "beta")},
        {"pareto_v", "f64", {{"xm", reals_}, {"alpha", reals_}}, per_value2(tessary_pareto_v, "xm", "alpha")},
        {"weibull_v", "f64", {{"k", reals_}, {"lambda", reals_}}, per_value2(tessary_weibull_v, "k", "lambda")},
        {"skew_normal_v", "f64", {{"xi", reals_}, {"omega", reals_}, {"alpha", reals_}},
         reals([](const rec &r, double *x, size_t n, R *g) {
             const std::vector<double> xi = list_of(r, "xi"), om = list_of(r, "omega"), al = list_of(r, "alpha");
             return tessary_skew_normal_v(x, n, xi.data(), xi.size(), om.data(), om.size(), al.data(), al.size(),
                                          nullptr, g);
         })},
        {"cauchy_v", "f64", {{"location", reals_}, {"scale", reals_}}, per_value2(tessary_cauchy_v, "location", "scale")},
        {"logistic_v", "f64", {{"location", reals_}, {"scale", reals_}},
         per_value2(tessary_logistic_v, "location", "scale")},
        {"laplace_v", "f64", {{"location", reals_}, {"scale", reals_}}, per_value2(tessary_laplace_v, "location", "scale")},
        {"gamma_v", "f64", {{"shape", reals_}, {"scale", reals_}}, per_value2(tessary_gamma_v, "shape", "scale")},
        {"chi2_v", "f64", {{"df", reals_}}, per_value1(tessary_chi2_v, "df")},
        {"beta_v", "f64", {{"a", reals_}, {"b", reals_}}, per_value2(tessary_beta_v, "a", "b")},
        {"t_v", "f64", {{"df", reals_}}, per_value1(tessary_t_v, "df")},
        {"f_v", "f64", {{"d1", reals_}, {"d2", reals_}}, per_value2(tessary_f_v, "d1", "d2")},
        {"poisson_v", "i64", {{"lambda", reals_}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> l = list_of(r, "lambda");
             return tessary_poisson_v(x, n, l.data(), l.size(), nullptr, g);
         })},
        // min and max: lists of integers (tessary_int_v's m and n).
        {"int_v", "i32", {{"min", param_kind::text}, {"max", param_kind::text}},
         [](const rec &r, R *g, std::vector<uint64_t> &out) {
             std::vector<int32_t> lo, hi;
             for (const std::string &v : split(r.at("min"))) lo.push_back(int32_of(to_int(v), "min"));
             for (const std::string &v : split(r.at("max"))) hi.push_back(int32_of(to_int(v), "max"));
             if (lo.empty() || hi.empty()) throw std::runtime_error("min and max need at least one value");
             std::vector<int32_t> x(count_of(r));
             if (!tessary_int_v(x.data(), x.size(), lo.data(), lo.size(), hi.data(), hi.size(), nullptr, g))
                 return false;
             out = as_bits(x);
             return true;
         }},
        // The discrete laws per value: counts, a NaN element's value TESSARY_NA_COUNT.
        {"geometric_v", "i64", {{"p", reals_}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> p = list_of(r, "p");
             return tessary_geometric_v(x, n, p.data(), p.size(), nullptr, g);
         })},
        {"binomial_v", "i64", {{"size", reals_}, {"p", reals_}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> s = list_of(r, "size"), p = list_of(r, "p");
             return tessary_binomial_v(x, n, s.data(), s.size(), p.data(), p.size(), nullptr, g);
         })},
        {"nbinom_v", "i64", {{"size", reals_}, {"p", reals_}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> s = list_of(r, "size"), p = list_of(r, "p");
             return tessary_nbinom_v(x, n, s.data(), s.size(), p.data(), p.size(), nullptr, g);
         })},
        {"nbinom_mu_v", "i64", {{"size", reals_}, {"mu", reals_}}, counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> s = list_of(r, "size"), mu = list_of(r, "mu");
             return tessary_nbinom_mu_v(x, n, s.data(), s.size(), mu.data(), mu.size(), nullptr, g);
         })},
        {"hyper_v", "i64", {{"m", reals_}, {"nb", reals_}, {"k", reals_}},
         counts([](const rec &r, int64_t *x, size_t n, R *g) {
             const std::vector<double> m = list_of(r, "m"), nb = list_of(r, "nb"), k = list_of(r, "k");
             return tessary_hyper_v(x, n, m.data(), m.size(), nb.data(), nb.size(), k.data(), k.size(), nullptr, g);
         })},
    };
    return table;
}

inline const sampler *find_sampler(const std::string &name) {
    for (const sampler &s : samplers())
        if (name == s.name) return &s;
    return nullptr;
}

// ---- Replaying a record -----------------------------------------------------------

// The fields that describe the call, in file order; the parameters of the
// sampler stand between n and full_mantissa.
inline const std::vector<std::string> &input_keys_before() {
    static const std::vector<std::string> k = {"sampler", "type", "engine", "seed", "key", "n"};
    return k;
}
inline const std::vector<std::string> &input_keys_after() {
    static const std::vector<std::string> k = {"full_mantissa", "bitexact", "platform"};
    return k;
}
// The recorded results, in file order; tail is optional.
inline const std::vector<std::string> &result_keys() {
    static const std::vector<std::string> k = {"words", "head", "tail", "hash", "next"};
    return k;
}

inline bool flag_of(const record &r, const char *key) {
    if (!r.has(key)) return false;
    const std::string &v = r.at(key);
    if (v != "0" && v != "1") throw std::runtime_error(std::string(key) + " must be 0 or 1");
    return v == "1";
}

struct rng_holder {
    tessary_rng *g;
    explicit rng_holder(const char *engine) : g(tessary_create(engine)) {}
    ~rng_holder() { tessary_free(g); }
    rng_holder(const rng_holder &) = delete;
    rng_holder &operator=(const rng_holder &) = delete;
};

// A generator of the record's engine, seeded with its seed and key, with its
// two modes set; throws when any step is refused.
inline void prepare(const record &r, rng_holder &h) {
    tessary_rng *g = h.g;
    if (!g) throw std::runtime_error("out of memory");
    std::vector<uint32_t> key;
    for (const std::string &s : split(r.at("key"))) {
        const uint64_t w = to_unsigned(s);
        if (w > UINT32_MAX) throw std::runtime_error("key word above 2^32 - 1");
        key.push_back(static_cast<uint32_t>(w));
    }
    const long long seed = to_int(r.at("seed"));
    if (seed < INT32_MIN || seed > int64_t(UINT32_MAX)) throw std::runtime_error("seed out of range");
    if (!tessary_seed(static_cast<int32_t>(static_cast<uint32_t>(seed)), key.data(), static_cast<int>(key.size()), g) ||
        !tessary_full_mantissa(g, flag_of(r, "full_mantissa")) || !tessary_bitexact(g, flag_of(r, "bitexact")))
        throw std::runtime_error(tessary_last_error(g) ? tessary_last_error(g) : "setup refused");
}

struct outcome {
    std::vector<uint64_t> values;
    uint64_t next = 0;  // the full-range word drawn right after the call
};

// Replays a record's call; throws on an unknown sampler, a malformed field or
// a refused call.
inline outcome replay(const record &r) {
    const sampler *s = find_sampler(r.at("sampler"));
    if (!s) throw std::runtime_error("unknown sampler " + r.at("sampler"));
    rng_holder h(r.at("engine").c_str());
    prepare(r, h);
    outcome o;
    if (!s->draw(r, h.g, o.values) || !tessary_uint64(&o.next, 1, 0, h.g))
        throw std::runtime_error(std::string("refused: ") + tessary_last_error(h.g));
    return o;
}

// Word i (from 0) of the stream of the record's freshly prepared generator.
inline uint64_t stream_word(const record &r, uint64_t i) {
    rng_holder h(r.at("engine").c_str());
    prepare(r, h);
    std::vector<uint64_t> w(4096);
    for (uint64_t done = 0;; done += w.size()) {
        tessary_uint64(w.data(), w.size(), 0, h.g);
        if (i < done + w.size()) return w[i - done];
    }
}

// The words a record's call used: the place of the word that followed it in
// the fresh stream (searched among the first 2^22 words).
inline uint64_t words_used(const record &r, uint64_t next) {
    rng_holder h(r.at("engine").c_str());
    prepare(r, h);
    std::vector<uint64_t> w(4096);
    for (uint64_t done = 0; done < (uint64_t(1) << 22); done += w.size()) {
        tessary_uint64(w.data(), w.size(), 0, h.g);
        for (size_t i = 0; i < w.size(); i++)
            if (w[i] == next) return done + i;
    }
    throw std::runtime_error("the next word is not among the first 2^22 words");
}

// The record's inputs in the order and form the file writes them, with the
// defaults filled in (type from the table, modes 0, platform -). Throws on a
// missing or unknown field, and on a real parameter not written in its
// shortest round-trip form.
inline std::string canonical_inputs(const record &r) {
    const sampler *s = find_sampler(r.at("sampler"));
    if (!s) throw std::runtime_error("unknown sampler " + r.at("sampler"));
    if (r.has("type") && r.at("type") != s->type)
        throw std::runtime_error("type " + r.at("type") + " is not the sampler's " + s->type);
    std::string out = std::string("sampler=") + s->name + " type=" + s->type;
    for (const char *k : {"engine", "seed", "key", "n"}) out += std::string(" ") + k + "=" + r.at(k);
    for (const param &p : s->params) {
        const std::string &v = r.at(p.name);
        if (p.kind == param_kind::real || p.kind == param_kind::reals)
            for (const std::string &x : split(v))
                if (shortest(to_real(x)) != x)
                    throw std::runtime_error(std::string(p.name) + "=" + x + " is not written as " + shortest(to_real(x)));
        out += std::string(" ") + p.name + "=" + v;
    }
    out += std::string(" full_mantissa=") + (flag_of(r, "full_mantissa") ? "1" : "0");
    out += std::string(" bitexact=") + (flag_of(r, "bitexact") ? "1" : "0");
    const std::string platform = r.has("platform") ? r.at("platform") : "-";
    if (platform != "-" && platform != "libm" && platform != "blas") throw std::runtime_error("platform " + platform);
    out += " platform=" + platform;
    for (const auto &kv : r.fields) {
        bool listed = false;
        for (const auto *keys : {&input_keys_before(), &input_keys_after(), &result_keys()})
            for (const std::string &k : *keys) listed = listed || kv.first == k;
        for (const param &p : s->params) listed = listed || kv.first == p.name;
        if (!listed) throw std::runtime_error("unknown field " + kv.first + " for sampler " + s->name);
    }
    return out;
}

// ---- The generated cases ------------------------------------------------------------

// A case: the inputs of a record, and how many of the first and last values
// the record lists (every value is in its hash).
struct case_spec {
    std::string inputs;
    size_t head = 6;
    size_t tail = 0;
};

inline std::vector<case_spec> cases() {
    std::vector<case_spec> out;
    auto add = [&](const std::string &inputs, size_t head = 6, size_t tail = 0) { out.push_back({inputs, head, tail}); };

    // Engines: words 0-7 and 288-291 (the third refill of a 144-word buffer)
    // after seeding, without and with a spawn key.
    int count = 0, nw = 0, dw = 0;
    tessary_engines(nullptr, nullptr, &count, &nw, &dw);
    std::vector<char> names(static_cast<size_t>(count * nw)), desc(static_cast<size_t>(count * dw));
    tessary_engines(names.data(), desc.data(), &count, &nw, &dw);
    std::vector<std::string> engines;
    for (int i = 0; i < count; i++) engines.push_back(names.data() + i * nw);
    for (const std::string &e : engines)
        for (const char *key : {"-", "7,11"}) add("sampler=words engine=" + e + " seed=12345 key=" + key + " n=292", 8, 4);
    // The first words of every engine for seeds across the 32-bit range and
    // keys up to 2^32 - 1.
    for (const std::string &e : engines)
        for (const char *sk : {"seed=42 key=-", "seed=7 key=1,2", "seed=-1 key=4294967295"})
            add("sampler=words engine=" + e + " " + sk + " n=6");

    // Samplers: a freshly seeded pcg64 and 1000 values unless said otherwise.
    const std::string base = " engine=pcg64 seed=2024 key=- ";
    auto add_pcg = [&](const std::string &name, const std::string &rest) { add("sampler=" + name + base + rest); };
    add_pcg("raw", "n=1000");
    for (const char *b : {"0", "7", "200"}) add_pcg("uint8", std::string("n=1000 bound=") + b);
    for (const char *b : {"0", "1000", "40000"}) add_pcg("uint16", std::string("n=1000 bound=") + b);
    for (const char *b : {"0", "6", "3000000000"}) add_pcg("uint32", std::string("n=1000 bound=") + b);
    for (const char *b : {"0", "10", "9223372036854775809"}) add_pcg("uint64", std::string("n=1000 bound=") + b);
    for (const char *mm : {"min=1 max=6", "min=-500 max=499", "min=-1000 max=1000", "min=-2147483648 max=2147483647",
                           "min=-2147483648 max=2147483646"})
        add_pcg("int", std::string("n=1000 ") + mm);
    for (const char *mm : {"min=1 max=10000", "min=0 max=10000", "min=-1099511627776 max=1099511627776",
                           "min=-9223372036854775808 max=9223372036854775807"})
        add_pcg("long_long", std::string("n=1000 ") + mm);
    // perm across the 16/32-bit switch; sample by the hash-set method
    // (k < n / 2) and the reservoir method.
    for (const char *n : {"10", "2000"}) add_pcg("perm", std::string("n=") + n);
    for (const char *nk : {"n=100000 k=50", "n=10 k=4", "n=10 k=5", "n=3000 k=2500"}) add_pcg("sample", nk);
    add_pcg("mixed", "n=19");

    // Continuous samplers under both conversions and both kernel choices;
    // libm: the values depend on the platform's exp/log unless bitexact is set.
    const struct {
        const char *name, *rest;
        bool libm;
    } reals_cases[] = {
        {"u01", "n=1000", false},
        {"unif", "n=1000 a=-2 b=3", false},
        {"norm", "n=1000", false},
        {"normal", "n=1000 mu=1.5 sigma=2", false},
        {"exp", "n=1000 scale=1", false},
        {"exp", "n=1000 scale=0.25", false},
        {"lognormal", "n=1000 mu=0.5 sigma=0.75", true},
        {"gumbel", "n=1000 mu=1 beta=2", true},
        {"pareto", "n=1000 xm=1.5 alpha=3", true},
        {"weibull", "n=1000 k=1 lambda=2", false},
        {"weibull", "n=1000 k=2 lambda=2", false},
        {"weibull", "n=1000 k=0.7 lambda=2", true},
        {"skew_normal", "n=1000 xi=0 omega=1 alpha=3", false},
        {"skew_normal", "n=1000 xi=1 omega=2 alpha=-0.5", false},
        {"gamma", "n=1000 shape=0.4 scale=1", true},
        {"gamma", "n=1000 shape=1 scale=2", false},
        {"gamma", "n=1000 shape=3.5 scale=0.5", false},
        {"chi2", "n=1000 df=1", true},
        {"chi2", "n=1000 df=5", false},
        {"beta", "n=1000 a=0.5 b=0.7", true},
        {"beta", "n=1000 a=2 b=3", false},
        {"t", "n=1000 df=1.5", true},
        {"t", "n=1000 df=5", false},
        {"f", "n=1000 d1=1.2 d2=3", true},
        {"f", "n=1000 d1=4 d2=7", false},
        // A full block of 128 and a block of 1.
        {"beta", "n=129 a=2 b=3", false},
    };
    for (const auto &c : reals_cases)
        for (int mode = 0; mode < 4; mode++) {
            const bool fm = mode & 1, bx = (mode & 2) != 0;
            add_pcg(c.name, std::string(c.rest) + " full_mantissa=" + (fm ? "1" : "0") + " bitexact=" +
                                (bx ? "1" : "0") + " platform=" + (c.libm && !bx ? "libm" : "-"));
        }

    // Location-scale laws; the logistic's log follows bitexact.
    for (int mode = 0; mode < 4; mode++) {
        const bool fm = mode & 1, bx = (mode & 2) != 0;
        const std::string modes = std::string(" full_mantissa=") + (fm ? "1" : "0") + " bitexact=" + (bx ? "1" : "0");
        add_pcg("cauchy", "n=300 location=1 scale=2" + modes);
        add_pcg("laplace", "n=300 location=-1 scale=0.5" + modes);
        add_pcg("logistic", "n=300 location=0.5 scale=3" + modes + " platform=" + (bx ? "-" : "libm"));
    }
    // Counts: every method of each (the table from 64 + 8 sd values on;
    // fewer values draw per value), the boundaries between them, extreme
    // parameters; none depends on the platform or the modes.
    for (const char *c : {"n=1000 lambda=4", "n=50 lambda=4", "n=50 lambda=9.5", "n=50 lambda=1e+01", "n=1000 lambda=1e+02",
                          "n=50 lambda=1e+02", "n=100 lambda=1e+12", "n=1000 lambda=0.001"})
        add_pcg("poisson", c);
    add_pcg("poisson_each", "n=8 lambda=0.5,3,0,1e+01,1e+02,1e+06,4,1e+15");
    for (const char *c : {"n=1000 p=0.1", "n=50 p=0.1", "n=100 p=1e-06"}) add_pcg("geometric", c);
    // Parameters per value: cells with tables (thinning, Poisson means below
    // 1, p above 1/2) and cells without; the geometric law's inversion per
    // value (records named for the cells it had).
    for (const char *c : {"n=4000 lambda=0.25 step=0.004", "n=300 lambda=5 step=0.5"}) add_pcg("poisson_cells", c);
    for (const char *c : {"n=3000 p=0.3 step=5e-05", "n=300 p=0.01 step=0.003"}) add_pcg("geometric_cells", c);
    add_pcg("binomial_cells", "n=6000 size=40 p=0.2 step=0.0001");
    add_pcg("nbinom_cells", "n=4000 size=3 p=0.4 step=2e-06");
    add_pcg("nbinom_mu_cells", "n=4000 size=2.5 mu=3 step=2e-05");

    for (const char *c : {"n=1000 size=20 p=0.3", "n=50 size=20 p=0.3", "n=50 size=1000 p=0.5", "n=50 size=200 p=0.95",
                          "n=100 size=1000000000000 p=0.3", "n=1000 size=1000000 p=0.4"})
        add_pcg("binomial", c);
    add_pcg("binomial_each", "n=5 size=10,1000,0,40,1000000000000 p=0.5,0.3,0.5,1,1e-12");
    for (const char *c : {"n=1000 size=3 p=0.4", "n=50 size=3 p=0.4", "n=50 size=0.5 p=0.2"}) add_pcg("nbinom", c);
    add_pcg("nbinom_mu", "n=50 size=2 mu=5");
    for (const char *c : {"n=1000 m=50 nb=50 k=30", "n=20 m=50 nb=50 k=30", "n=20 m=1000 nb=9000 k=99",
                          "n=20 m=70 nb=30 k=80"})
        add_pcg("hyper", c);
    // The three methods by size against the cells: counting, Poisson counts, binomials.
    add_pcg("multinomial", "n=40 size=30 p=1,2,0,3");
    add_pcg("multinomial", "n=40 size=100 p=1,2,0,3");
    add_pcg("multinomial", "n=10 size=1000000000 p=0.2,0.3,0.5");
    // A size per draw, across the three methods and runs of equal sizes.
    add_pcg("multinomial_v", "n=12 size=30,30,100,0,1000000000,30 p=1,2,0,3");
    add_pcg("multinomial_v", "n=8 size=5,5,200,1000000000 p=0.2,0.3,0.5");
    // Single precision: within a block, across blocks, and what the exponential's
    // and normal's slow paths take (1024 + 1000 values).
    // The modes change none of the three (full_mantissa=1: the same values).
    for (const char *f : {"u01_f32", "norm_f32", "exp_f32"}) {
        add_pcg(f, "n=1000");
        add_pcg(f, "n=1000 full_mantissa=1");
        add(std::string("sampler=") + f + base + "n=2024", 6, 4);
    }
    // The gamma's boost (shape below 1) calls the platform's exp and log
    // unless bitexact: that case with bitexact only, so that every f32
    // record is exact everywhere.
    add_pcg("gamma_f32", "n=2024 shape=2.5 scale=1");
    add_pcg("gamma_f32", "n=1000 shape=0.3 scale=2 bitexact=1");
    for (int bx = 0; bx < 2; bx++) {
        add_pcg("dirichlet", std::string("n=130 alpha=2,3 bitexact=") + (bx ? "1" : "0"));
        add_pcg("dirichlet", std::string("n=60 alpha=0.5,2,0.001 bitexact=") + (bx ? "1" : "0") +
                                 " platform=" + (bx ? "-" : "libm"));
    }
    add_pcg("choice", "n=1000 w=1,2,3,0,4 replace=1");
    add_pcg("choice", "n=4 w=1,2,3,0,4 replace=0");
    add_pcg("choice", "n=60 w=" + [] {
        std::string w;
        for (int i = 1; i <= 150; i++) w += (i > 1 ? "," : "") + shortest(i % 7 == 0 ? 0 : i);
        return w;
    }() + " replace=0");

    // Parameters per value, every path of the planner: equal elements (one
    // scalar call); a short period and few distinct sets (grouped laws: one
    // scalar call per position or per set); per value; a request in two
    // pieces (2^20 + 5 values); NaN elements (values not drawn). bitexact=1:
    // no record depends on the platform's exp/log.
    {
        const std::string bx = " bitexact=1";
        add_pcg("normal_v", "n=1000 mu=1.5,1.5,1.5 sigma=2" + bx);
        add_pcg("int_v", "n=1000 min=1,-10 max=6,100" + bx);
        add_pcg("poisson_v", "n=1000 lambda=4,1e+02,0.5" + bx);
        std::string few, many_lo, many_hi;
        for (int i = 0; i < 100; i++) {
            few += (i ? "," : "") + shortest(i % 3 == 0 ? 20 : i % 7 == 0 ? 0.5 : 5);
            many_lo += (i ? "," : "") + std::to_string(-i * 37);
            many_hi += (i ? "," : "") + std::to_string(i * i);
        }
        add_pcg("poisson_v", "n=3000 lambda=" + few + bx);
        add_pcg("int_v", "n=1000 min=" + many_lo + " max=" + many_hi + bx);
        add("sampler=unif_v" + base + "n=1048581 a=0,1 b=1,3" + bx, 6, 6);
        add_pcg("normal_v", "n=100 mu=0,nan,1e+01 sigma=1,2" + bx);
        add_pcg("gamma_v", "n=300 shape=0.5,nan,3,0 scale=1,2,0.5" + bx);
        // Each continuous law per value, degenerate elements among them.
        const struct {
            const char *name, *rest;
        } laws[] = {
            {"unif_v", "a=0,-5,2 b=1,5,2"},
            {"normal_v", "mu=0,1e+01,-3 sigma=1,2,0,0.5"},
            {"exp_v", "scale=1,0.25,0,4"},
            {"lognormal_v", "mu=0,1,-inf sigma=1,0.5,0,2"},
            {"gumbel_v", "mu=0,3 beta=1,2,0"},
            {"pareto_v", "xm=1,0,2.5 alpha=3,0.5"},
            {"weibull_v", "k=1,2,0.7,3.5 lambda=1,2,0"},
            {"skew_normal_v", "xi=0,1,-2 omega=1,2,0,0.5 alpha=3,-0.5,inf,-inf,0"},
            {"cauchy_v", "location=0,5,inf scale=1,0.5,0,2"},
            {"logistic_v", "location=0,5 scale=1,3,0"},
            {"laplace_v", "location=-1,2 scale=0.5,1,0"},
            {"gamma_v", "shape=0.4,1,3.5,0,inf scale=1,2,0.5"},
            {"chi2_v", "df=1,5,0,0.5"},
            {"beta_v", "a=0.5,2,0,inf,0 b=0.7,3,0,inf,1"},
            {"t_v", "df=1.5,5,inf,0.3"},
            {"f_v", "d1=1.2,4,inf,inf d2=3,7,inf,2,9"},
        };
        for (const auto &c : laws) add_pcg(c.name, std::string("n=1000 ") + c.rest + bx);
    }

    // Multivariate normal, definite and singular covariance, both layouts.
    for (const char *sigma : {"4,1,0.5,1,3,0.25,0.5,0.25,2", "1,1,2,1,1,2,2,2,4"})
        for (const char *layout : {"N", "T"})
            add_pcg("mvn", std::string("n=200 layout=") + layout + " d=3 mu=1,-2,0.5 sigma=" + sigma + " platform=blas");

    // Integer draws of other engines and seeds, every value listed.
    const struct {
        const char *inputs;
        size_t values;
    } listed[] = {
        {"raw engine=x256++ seed=42 key=- n=20", 20},
        {"uint32 engine=x256++ seed=42 key=- n=8 bound=0", 8},
        {"uint32 engine=x256++ seed=42 key=- n=12 bound=100", 12},
        {"uint32 engine=x256++simd seed=7 key=- n=12 bound=1000", 12},
        {"uint32 engine=x256++ seed=42 key=- n=8 bound=1001", 8},
        {"uint32 engine=xoro++ seed=3 key=- n=8 bound=3000000000", 8},
        {"uint64 engine=x256++ seed=42 key=- n=4 bound=0", 4},
        {"uint64 engine=x256**simd seed=9 key=- n=12 bound=10000", 12},
        {"uint64 engine=x256++ seed=42 key=- n=6 bound=10001", 6},
        {"uint64 engine=x128+ seed=5 key=- n=6 bound=12345678901234567890", 6},
        {"int engine=x256++ seed=42 key=- n=16 min=-5 max=5", 16},
        {"int engine=x256++ seed=11 key=- n=6 min=-2147483648 max=2147483647", 6},
        {"int engine=x256** seed=4 key=- n=6 min=-1000000000 max=1000000000", 6},
        {"perm engine=x256++ seed=42 key=- n=10", 10},
        {"perm engine=x256++simd seed=1 key=- n=1003", 1003},
        {"sample engine=x256++ seed=42 key=- n=10 k=4", 4},
        {"sample engine=x256++ seed=42 key=- n=10 k=10", 10},
        {"sample engine=x256++ seed=42 key=- n=10 k=5", 5},
        {"sample engine=x256++simd seed=2 key=- n=1000000 k=20", 20},
    };
    for (const auto &c : listed) add(std::string("sampler=") + c.inputs, c.values);

    // The discrete laws per value, each path: equal elements (one scalar
    // call), a period of 3 (one call per position), few distinct sets among
    // 100 elements (one call per set), many distinct elements (the cells,
    // or runs of equal parameters for the negative binomial with sizes per
    // value and the hypergeometric law), degenerate and NaN elements; and
    // the _each calls with equal parameters (one scalar call).
    {
        const std::string bx = " bitexact=1";
        auto list = [](int len, const std::function<double(int)> &f) {
            std::string s;
            for (int i = 0; i < len; i++) s += (i ? "," : "") + shortest(f(i));
            return s;
        };
        auto few = [&](double a, double b, double c) {
            return list(100, [=](int i) { return i % 3 == 0 ? a : i % 7 == 0 ? b : c; });
        };
        auto spread = [&](double lo, double step) { return list(100, [=](int i) { return lo + step * i; }); };
        auto runs = [&](double lo, double step) { return list(100, [=](int i) { return lo + step * (i / 4); }); };
        const struct {
            const char *name, *constant, *period, *degenerate;
            std::string distinct, many;
        } laws[] = {
            {"poisson_v", "lambda=3,3", "lambda=3,4e+01,0.7", "lambda=0,2,nan,5", "lambda=" + few(30, 0.2, 7),
             "lambda=" + spread(3, 0.01)},
            {"geometric_v", "p=0.2,0.2", "p=0.5,0.05,1", "p=1,0.3,nan", "p=" + few(0.2, 0.9, 0.05),
             "p=" + spread(0.2, 0.0004)},
            {"binomial_v", "size=2e+01 p=0.3", "size=1e+01,1e+03 p=0.5,0.3,0.9", "size=0,8,8,nan,8 p=0.5,0,1,0.5",
             "size=4e+01 p=" + few(0.5, 0.1, 0.97), "size=5e+01 p=" + spread(0.1, 0.0002)},
            {"nbinom_v", "size=2.5 p=0.4", "size=2.5,0.5 p=0.4,0.9,0.05", "size=3 p=1,0.5,nan",
             "size=2 p=" + few(0.3, 0.8, 0.5), "size=2 p=" + spread(0.5, 0.0001)},
            {"nbinom_mu_v", "size=0.8 mu=3e+01", "size=0.8,1e+01 mu=3e+01,1,4e+02", "size=3 mu=0,5,nan",
             "size=4 mu=" + few(10, 0.5, 90),
             "size=" + list(100, [](int i) { return (i / 4) % 2 ? 5.0 : 0.8; }) + " mu=" + runs(2, 0.5)},
            {"hyper_v", "m=2e+01 nb=3e+01 k=1e+01", "m=2e+01,5e+02 nb=3e+01,2e+02 k=1e+01,3e+01,5",
             "m=0,5,5,nan nb=5,0,5,5 k=3,3,1e+01,1",
             "m=" + few(20, 5, 300) + " nb=4e+01 k=12", "m=" + runs(10, 1) + " nb=3e+01 k=8"},
        };
        for (const auto &c : laws) {
            add_pcg(c.name, std::string("n=1000 ") + c.constant + bx);
            add_pcg(c.name, std::string("n=1000 ") + c.period + bx);
            add_pcg(c.name, std::string("n=12 ") + c.degenerate + bx);
            add_pcg(c.name, "n=3000 " + c.distinct + bx);
            add_pcg(c.name, "n=1000 " + c.many + bx);
        }
        // The binomial law with sizes per value: few distinct sizes, then
        // sizes of their own (per value).
        add_pcg("binomial_v", "n=3000 size=" + few(5, 60, 200) + " p=0.4" + bx);
        add_pcg("binomial_v", "n=1000 size=" + spread(5, 1) + " p=0.3,0.6" + bx);
        add_pcg("poisson_each", "n=200 lambda=" + list(200, [](int) { return 2.0; }) + bx);
        std::string sizes;
        for (int i = 0; i < 200; i++) sizes += i ? ",30" : "30";
        add_pcg("binomial_each", "n=200 size=" + sizes + " p=" + list(200, [](int) { return 0.4; }) + bx);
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
