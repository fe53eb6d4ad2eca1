// The library's own exp, log and log1p (the classic fdlibm algorithms) in
// plain IEEE double arithmetic, and the array kernels that choose between
// them and the platform's exp and log.
//
// Every expression is evaluated in the written order with separately rounded
// double operations (the build forbids FMA contraction), so the results are
// the same bits on every platform. Words of a double are read and written
// through memcpy.
#include <cmath>
#include <cstring>
#include <limits>

#include "dist/dist.h"

namespace tessary_impl {

namespace {

inline double from_bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

inline uint64_t to_bits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Signed high word and unsigned low word of a double.
inline int32_t high_word(double d) { return static_cast<int32_t>(static_cast<uint32_t>(to_bits(d) >> 32)); }
inline uint32_t low_word(double d) { return static_cast<uint32_t>(to_bits(d)); }

// The double with a new high word and the old low word.
inline double with_high_word(double d, int32_t hi) {
    return from_bits((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | low_word(d));
}

using own_log::ln2_hi;
using own_log::ln2_lo;
const double two54 = from_bits(0x4350000000000000ULL);
const double invln2 = from_bits(0x3FF71547652B82FEULL);
const double o_threshold = from_bits(0x40862E42FEFA39EFULL);
const double u_threshold = from_bits(0xC0874910D52D3051ULL);
const double huge = from_bits(0x7E37E43C8800759CULL);
const double twom1000 = from_bits(0x0170000000000000ULL);
const double e_const = from_bits(0x4005BF0A8B145769ULL);

const double P1 = from_bits(0x3FC555555555553EULL);
const double P2 = from_bits(0xBF66C16C16BEBD93ULL);
const double P3 = from_bits(0x3F11566AAF25DE2CULL);
const double P4 = from_bits(0xBEBBBD41C5D26BF1ULL);
const double P5 = from_bits(0x3E66376972BEA4D0ULL);

// log and log1p share the seven coefficients.
using own_log::Lg1;
using own_log::Lg2;
using own_log::Lg3;
using own_log::Lg4;
using own_log::Lg5;
using own_log::Lg6;
using own_log::Lg7;

const double one_third = from_bits(0x3FD5555555555555ULL);
const double two_thirds = from_bits(0x3FE5555555555555ULL);

// -two54 / 0 without a division by a literal zero the compiler would fold
// with a warning: the result is -infinity either way.
inline double minus_infinity() { return -std::numeric_limits<double>::infinity(); }
inline double quiet_nan() { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

double bitexact_exp(double x) {
    const int32_t hx_signed = high_word(x);
    const int xsb = hx_signed < 0 ? 1 : 0;
    const int32_t ax = hx_signed & 0x7FFFFFFF;

    // Overflow, underflow, infinities and NaN.
    if (ax >= 0x40862E42) {
        if (ax >= 0x7FF00000) {
            if (((ax & 0x000FFFFF) | static_cast<int32_t>(low_word(x) != 0)) != 0) return x + x;
            return xsb == 0 ? x : 0.0;
        }
        if (x > o_threshold) return huge * huge;
        if (x < u_threshold) return twom1000 * twom1000;
    }
    // This revision returns e itself for 1.
    if (x == 1.0) return e_const;

    double hi = 0.0, lo = 0.0;
    int k = 0;
    if (ax > 0x3FD62E42) {  // |x| > ln2 / 2
        if (ax < 0x3FF0A2B2) {  // |x| < 1.5 ln2: k = +-1
            if (xsb == 0) {
                hi = x - ln2_hi;
                lo = ln2_lo;
                k = 1;
            } else {
                hi = x + ln2_hi;
                lo = -ln2_lo;
                k = -1;
            }
        } else {
            k = static_cast<int>(invln2 * x + (xsb == 0 ? 0.5 : -0.5));
            const double t = k;
            hi = x - t * ln2_hi;
            lo = t * ln2_lo;
        }
        x = hi - lo;
    } else if (ax < 0x3E300000) {  // |x| < 2^-28
        if (huge + x > 1.0) return 1.0 + x;
    } else {
        k = 0;
    }

    const double t = x * x;
    const double c = x - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
    if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
    const double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);

    if (k >= -1021) {
        if (k == 1024) return y * 2.0 * from_bits(0x7FE0000000000000ULL);  // 2^1023
        return y * from_bits(static_cast<uint64_t>(0x3FF + k) << 52);
    }
    return y * from_bits(static_cast<uint64_t>(0x3FF + k + 1000) << 52) * twom1000;
}

double bitexact_log(double x) {
    int32_t hx = high_word(x);
    const uint32_t lx = low_word(x);
    int k = 0;

    if (hx < 0x00100000) {  // below 2^-1022, zero, negative
        if (((hx & 0x7FFFFFFF) | static_cast<int32_t>(lx != 0)) == 0) return minus_infinity();
        if (hx < 0) return quiet_nan();
        k -= 54;  // subnormal: scale up
        x *= two54;
        hx = high_word(x);
    }
    if (hx >= 0x7FF00000) return x + x;

    k += (hx >> 20) - 1023;
    hx &= 0x000FFFFF;
    int32_t i = (hx + 0x95F64) & 0x100000;
    x = with_high_word(x, hx | (i ^ 0x3FF00000));  // x or x/2 into [sqrt(2)/2, sqrt(2))
    k += i >> 20;
    const double f = x - 1.0;
    const double dk = k;

    if ((0x000FFFFF & (2 + hx)) < 3) {  // |f| < 2^-20
        if (f == 0.0) {
            if (k == 0) return 0.0;
            return dk * ln2_hi + dk * ln2_lo;
        }
        const double R = f * f * (0.5 - one_third * f);
        if (k == 0) return f - R;
        return dk * ln2_hi - ((R - dk * ln2_lo) - f);
    }

    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double R = t2 + t1;
    i = hx - 0x6147A;
    const int32_t j = 0x6B851 - hx;

    if ((i | j) > 0) {
        const double hfsq = 0.5 * f * f;
        if (k == 0) return f - (hfsq - s * (hfsq + R));
        return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    }
    if (k == 0) return f - s * (f - R);
    return dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
}

double bitexact_log1p(double x) {
    const int32_t hx = high_word(x);
    const int32_t ax = hx & 0x7FFFFFFF;
    int k = 1;
    double f = 0.0, c = 0.0;
    int32_t hu = 0;

    if (hx < 0x3FDA827A) {  // x < sqrt(2) - 1
        if (ax >= 0x3FF00000) {  // x <= -1
            if (x == -1.0) return minus_infinity();
            return quiet_nan();
        }
        if (ax < 0x3E200000) {  // |x| < 2^-29
            if (ax < 0x3C900000) return x;  // |x| < 2^-54
            return x - x * x * 0.5;
        }
        if (hx > 0 || hx <= static_cast<int32_t>(0xBFD2BEC4u)) {  // -0.2929 < x < 0.41422
            k = 0;
            f = x;
            hu = 1;
        }
    }
    if (hx >= 0x7FF00000) return x + x;

    if (k != 0) {
        double u;
        if (hx < 0x43400000) {
            u = 1.0 + x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            c = (k > 0) ? 1.0 - (u - x) : x - (u - 1.0);  // rounding error of 1 + x
            c /= u;
        } else {
            u = x;
            hu = high_word(u);
            k = (hu >> 20) - 1023;
            c = 0.0;
        }
        hu &= 0x000FFFFF;
        if (hu < 0x6A09E) {
            u = with_high_word(u, hu | 0x3FF00000);  // u into [1, sqrt(2))
        } else {
            k += 1;
            u = with_high_word(u, hu | 0x3FE00000);  // u/2 into [sqrt(2)/2, 1)
            hu = (0x00100000 - hu) >> 2;
        }
        f = u - 1.0;
    }

    const double hfsq = 0.5 * f * f;
    const double dk = k;
    if (hu == 0) {  // |f| < 2^-20
        if (f == 0.0) {
            if (k == 0) return 0.0;
            c += dk * ln2_lo;
            return dk * ln2_hi + c;
        }
        const double R = hfsq * (1.0 - two_thirds * f);
        if (k == 0) return f - R;
        return dk * ln2_hi - ((R - (dk * ln2_lo + c)) - f);
    }
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double R = z * (Lg1 + z * (Lg2 + z * (Lg3 + z * (Lg4 + z * (Lg5 + z * (Lg6 + z * Lg7))))));
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * ln2_hi - ((hfsq - (s * (hfsq + R) + (dk * ln2_lo + c))) - f);
}

// The flag is tested once; each branch is a plain loop the compiler keeps
// free of the test.
void exp_kernel(double *x, size_t n, bool own) {
    if (own) {
        for (size_t i = 0; i < n; i++) x[i] = bitexact_exp(x[i]);
    } else {
        for (size_t i = 0; i < n; i++) x[i] = std::exp(x[i]);
    }
}

void log_kernel(double *x, size_t n, bool own) {
    if (own) {
        for (size_t i = 0; i < n; i++) x[i] = bitexact_log(x[i]);
    } else {
        for (size_t i = 0; i < n; i++) x[i] = std::log(x[i]);
    }
}

}  // namespace tessary_impl
