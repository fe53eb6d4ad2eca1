// The library's own exp, log and log1p, and the array kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "dist/dist.h"
#include "dist_fixture.h"

using namespace tessary_impl;

namespace {

// Pins scalar results at three levels of strictness. A table of edge cases demands exact bit
// patterns, a seeded random sweep allows a small distance from the platform's result, and the
// array calls must reproduce the scalar function selected by their flag bit for bit. Random
// arguments come from splitmix, whose state each caller owns and passes by reference, so a run
// repeats the same sequence from its fixed seed. ulp_distance measures the sweep's finite, nonzero
// results, while infinities and zeros go through a bit comparison instead.
const double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();

// Distance in units in the last place between two finite doubles of any
// sign, through the ordered integer images of their bit patterns.
int64_t ulp_distance(double a, double b) {
    // Bit patterns of negative doubles grow as the value falls, so they are reflected to make
    // integer order follow numeric order. Both zeros map to 0 and the smallest negative subnormal
    // to -1, which puts it 2 steps from the smallest positive one.
    auto ordered = [](double d) {
        int64_t i = static_cast<int64_t>(bits_of(d));
        return i < 0 ? std::numeric_limits<int64_t>::min() - i : i;
    };
    const int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

struct special_case {
    const char *what;
    double (*f)(double);
    double arg;
    double want;  // compared bit for bit; NaN: any NaN
};

// Advances the caller's state on every call; the additions and multiplications rely on unsigned
// wraparound.
uint64_t splitmix(uint64_t &s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

TEST(OwnKernels, SpecialValues) {
    // For x = 2^-60 the next series term, x*x/2 = 2^-121, is far below half a unit in the last
    // place of x, so the rounded result is x itself.
    const double tiny = std::ldexp(1.0, -60);
    const double denorm_min = std::numeric_limits<double>::denorm_min();
    const special_case cases[] = {
        {"exp(1) is e", bitexact_exp, 1.0, double_of(0x4005BF0A8B145769ULL)},
        {"exp(0)", bitexact_exp, 0.0, 1.0},
        {"exp(-0)", bitexact_exp, -0.0, 1.0},
        {"exp(710) overflows", bitexact_exp, 710.0, inf},
        {"exp(-746) underflows", bitexact_exp, -746.0, 0.0},
        {"exp(-inf)", bitexact_exp, -inf, 0.0},
        {"exp(+inf)", bitexact_exp, inf, inf},
        {"exp(NaN)", bitexact_exp, nan_, nan_},
        {"exp(-1)", bitexact_exp, -1.0, 0.36787944117144233},
        {"exp of the largest finite result", bitexact_exp, 709.782712893384, 1.7976931348622732e308},
        {"exp into the subnormals", bitexact_exp, -740.0, 4.2e-322},
        {"log(1)", bitexact_log, 1.0, 0.0},
        {"log(+0)", bitexact_log, 0.0, -inf},
        {"log(-0)", bitexact_log, -0.0, -inf},
        {"log(-1)", bitexact_log, -1.0, nan_},
        {"log(-inf)", bitexact_log, -inf, nan_},
        {"log(+inf)", bitexact_log, inf, inf},
        {"log(NaN)", bitexact_log, nan_, nan_},
        {"log(e)", bitexact_log, double_of(0x4005BF0A8B145769ULL), 1.0},
        {"log(2)", bitexact_log, 2.0, 0.6931471805599453},
        {"log of the smallest subnormal", bitexact_log, denorm_min, -744.4400719213812},
        {"log of a subnormal", bitexact_log, std::ldexp(1.0, -1050), -727.8045395879426},
        {"log1p(-1)", bitexact_log1p, -1.0, -inf},
        {"log1p(-2)", bitexact_log1p, -2.0, nan_},
        {"log1p(-0) keeps the sign", bitexact_log1p, -0.0, -0.0},
        {"log1p(+0)", bitexact_log1p, 0.0, 0.0},
        {"log1p(+inf)", bitexact_log1p, inf, inf},
        {"log1p(NaN)", bitexact_log1p, nan_, nan_},
        {"log1p below 2^-54 is the argument", bitexact_log1p, tiny, tiny},
        {"log1p below 2^-54, negative", bitexact_log1p, -tiny, -tiny},
        {"log1p(1)", bitexact_log1p, 1.0, 0.6931471805599453},
        {"log1p(e - 1)", bitexact_log1p, 1.718281828459045, 1.0},
    };
    for (const special_case &c : cases) {
        const double got = c.f(c.arg);
        // NaNs can differ in sign and payload, so only NaN-ness is checked. Comparing bits for the
        // rest tells -0 from +0, which == on doubles would not.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << c.what;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.want)) << c.what << ": " << got;
    }
}

// A million arguments per function over the whole range, against the
// platform's functions: never more than one unit in the last place apart.
TEST(OwnKernels, AgreeWithThePlatformWithinOneUlp) {
    struct fn {
        const char *name;
        double (*own)(double);
        double (*platform)(double);
        double (*arg)(uint64_t &);
    };
    const fn fns[] = {
        {"exp", bitexact_exp, [](double v) { return std::exp(v); },
         [](uint64_t &s) {
             // Half uniform over [-745, 709.8], half random magnitudes near 0.
             const double u = static_cast<double>(splitmix(s) >> 11) * 0x1p-53;
             if (splitmix(s) & 1) return -745.0 + u * (709.78 + 745.0);
             return std::ldexp(u, -static_cast<int>(splitmix(s) % 60)) * ((splitmix(s) & 1) ? 1 : -1);
         }},
        {"log", bitexact_log, [](double v) { return std::log(v); },
         [](uint64_t &s) {
             // Any positive finite double, subnormals included.
             for (;;) {
                 // The shift clears the sign bit, so the draw is uniform over bit patterns and
                 // hence spreads over all exponents. Infinity, NaN and zero are drawn again.
                 const double d = double_of(splitmix(s) >> 1);
                 if (std::isfinite(d) && d > 0) return d;
             }
         }},
        {"log1p", bitexact_log1p, [](double v) { return std::log1p(v); },
         [](uint64_t &s) {
             const uint64_t r = splitmix(s);
             const double u = static_cast<double>(r >> 11) * 0x1p-53;
             // The low bits of r choose the range and the sign, while u uses only bits 11 and up,
             // so the choice does not skew u. As u is at most 1 - 2^-53, case 0 stays above the
             // pole at -1.
             switch (r & 3) {
             case 0: return -u;  // (-1, 0]
             case 1: return u * 2.0 - 0.5;
             // Shifts of 0 to 69 reach magnitudes below 2^-54, where the result is the argument.
             case 2: return std::ldexp(u, -static_cast<int>(splitmix(s) % 70)) * ((r & 4) ? 1 : -1);
             default:
                 for (;;) {  // any positive finite double
                     const double d = double_of(splitmix(s) >> 1);
                     if (std::isfinite(d)) return d;
                 }
             }
         }},
    };
    for (const fn &f : fns) {
        // Reseeding here keeps each function's arguments independent of the table's order.
        uint64_t s = 12345;
        int exact = 0, worst = 0;
        const int n = 1000000;
        for (int i = 0; i < n; i++) {
            const double a = f.arg(s);
            const double own = f.own(a), ref = f.platform(a);
            // ulp_distance takes finite values and sees both zeros as equal, so these references
            // are compared by bits, sign included.
            if (std::isinf(ref) || ref == 0) {
                EXPECT_EQ(bits_of(own), bits_of(ref)) << f.name << "(" << a << ")";
                exact++;
                continue;
            }
            const int64_t d = ulp_distance(own, ref);
            if (d == 0) exact++;
            // Capped before narrowing: a distance of 2^32 cast straight to int would typically
            // become 0 and hide the error.
            worst = std::max<int>(worst, static_cast<int>(std::min<int64_t>(d, 1000)));
            if (d > 1) ADD_FAILURE() << f.name << "(" << a << ") = " << own << " vs " << ref;
        }
        std::printf("[ info     ] %s: %.4f%% of %d arguments match the platform exactly, worst %d ulp\n",
                    f.name, 100.0 * exact / n, n, worst);
        EXPECT_LE(worst, 1);
    }
}

TEST(ArrayKernels, FlagChoosesOwnOrPlatformFunctions) {
    std::vector<double> args;
    uint64_t s = 7;
    for (int i = 0; i < 2000; i++) args.push_back(static_cast<double>(splitmix(s) >> 11) * 0x1p-53 * 40.0 - 20.0);
    for (bool own : {true, false}) {
        std::vector<double> e = args, l = args;
        for (double &v : l) v = std::fabs(v);
        // The kernels overwrite their input, so the arguments of log are kept here; args still
        // holds those of exp.
        std::vector<double> labs = l;
        exp_kernel(e.data(), e.size(), own);
        log_kernel(l.data(), l.size(), own);
        for (size_t i = 0; i < args.size(); i++) {
            // Exact bits are needed to tell the two settings apart, since both functions may agree
            // to within one unit in the last place.
            EXPECT_EQ(bits_of(e[i]), bits_of(own ? bitexact_exp(args[i]) : std::exp(args[i])));
            EXPECT_EQ(bits_of(l[i]), bits_of(own ? bitexact_log(labs[i]) : std::log(labs[i])));
        }
    }
    // A length of zero must write nothing under either flag; a stray exp or log would change 3.0
    // visibly.
    double untouched = 3.0;
    exp_kernel(&untouched, 0, true);
    log_kernel(&untouched, 0, false);
    EXPECT_EQ(untouched, 3.0);
}
