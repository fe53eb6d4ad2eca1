// The geometric law's inversion for a block of values with a p each,
// floor(log(u) / log1p(-p)), compiled once per instruction-set level
// (core/isa_each.h; included by poisson.cpp only). No include guard: each
// inclusion is one level's copy.
//
// log and log1p are the library's own (bitexact_log, bitexact_log1p in
// kernels.cpp) lane by lane: every lane does the scalar function's
// operations in its order, each correctly rounded, the branches taken as
// selections between the results of both sides; the rare inputs of the
// scalar functions' short cuts (log near 1, log1p of |x| below 2^-29 or
// of a 1 + x near a power of two) are given to the scalar functions
// themselves. So every level and width gives the bits of the scalar
// inversion.
namespace {
namespace TESSARY_ISA_NS {

using namespace own_log;

constexpr size_t geo_lanes = TESSARY_ISA_LEVEL == 2 ? 8 : static_cast<size_t>(isa_u64_lanes(TESSARY_ISA_LEVEL));
typedef uint64_t geo_u64 __attribute__((vector_size(8 * geo_lanes)));
typedef int64_t geo_i64 __attribute__((vector_size(8 * geo_lanes)));
typedef double geo_f64 __attribute__((vector_size(8 * geo_lanes)));

inline geo_f64 geo_real(geo_i64 v) {
    geo_f64 d;
    std::memcpy(&d, &v, sizeof d);
    return d;
}
inline geo_i64 geo_bits(geo_f64 d) {
    geo_i64 v;
    std::memcpy(&v, &d, sizeof v);
    return v;
}
// a where the mask (all ones or zero per lane) is set, else b.
inline geo_f64 geo_pick(geo_i64 mask, geo_f64 a, geo_f64 b) { return geo_real((geo_bits(a) & mask) | (geo_bits(b) & ~mask)); }
// Lane by lane conversion (GCC before 9 lacks __builtin_convertvector).
template <class To, class From>
inline To geo_convert(From v) {
#if defined(__clang__) || __GNUC__ >= 9
    return __builtin_convertvector(v, To);
#else
    To r;
    for (size_t l = 0; l < geo_lanes; l++) r[l] = v[l];
    return r;
#endif
}
inline bool geo_any(geo_i64 mask) {
    int64_t any = 0;
    for (size_t l = 0; l < geo_lanes; l++) any |= mask[l];
    return any != 0;
}

// bitexact_log of x in [2^-1022, 2^1024) (positive normal numbers); lanes
// whose mask is set in `rare` are left for the scalar function.
inline geo_f64 geo_log(geo_f64 x, geo_i64 &rare) {
    const geo_i64 bits = geo_bits(x);
    const geo_i64 hx0 = bits >> 32;
    geo_i64 k = (hx0 >> 20) - 1023;
    const geo_i64 hx = hx0 & 0x000FFFFF;
    const geo_i64 i = (hx + 0x95F64) & 0x100000;
    const geo_i64 high = hx | (i ^ 0x3FF00000);
    const geo_f64 xr = geo_real((high << 32) | (bits & 0xFFFFFFFF));
    k += i >> 20;
    const geo_f64 f = xr - 1.0;
    const geo_f64 dk = geo_convert<geo_f64>(k);
    rare = ((2 + hx) & 0x000FFFFF) < 3;

    const geo_f64 s = f / (2.0 + f);
    const geo_f64 z = s * s;
    const geo_f64 w = z * z;
    const geo_f64 t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const geo_f64 t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const geo_f64 R = t2 + t1;
    const geo_i64 far = ((hx - 0x6147A) | (0x6B851 - hx)) > 0;
    const geo_i64 k0 = k == 0;
    const geo_f64 hfsq = 0.5 * f * f;
    const geo_f64 far0 = f - (hfsq - s * (hfsq + R));
    const geo_f64 fark = dk * ln2_hi - ((hfsq - (s * (hfsq + R) + dk * ln2_lo)) - f);
    const geo_f64 near0 = f - s * (f - R);
    const geo_f64 neark = dk * ln2_hi - ((s * (f - R) - dk * ln2_lo) - f);
    return geo_pick(far, geo_pick(k0, far0, fark), geo_pick(k0, near0, neark));
}

// bitexact_log1p of x in (-1, 0]; rare lanes as above.
inline geo_f64 geo_log1p_neg(geo_f64 x, geo_i64 &rare) {
    const geo_i64 ax = (geo_bits(x) >> 32) & 0x7FFFFFFF;
    // From about -0.2929 on: f = x, k = 0; below, 1 + x split into 2^k u.
    const geo_i64 direct = ax <= 0x3FD2BEC4;
    const geo_f64 u0 = 1.0 + x;
    const geo_i64 hu0 = geo_bits(u0) >> 32;
    geo_i64 k = (hu0 >> 20) - 1023;  // at most -1: u0 < 1
    geo_f64 c = x - (u0 - 1.0);
    c /= u0;
    const geo_i64 hm = hu0 & 0x000FFFFF;
    const geo_i64 low = hm < 0x6A09E;
    k += ~low & 1;
    const geo_i64 ubits = geo_bits(u0) & 0xFFFFFFFF;
    const geo_i64 uhigh = (hm | (low & 0x3FF00000)) | (~low & 0x3FE00000);
    const geo_f64 ur = geo_real((uhigh << 32) | ubits);
    const geo_i64 hu = (low & hm) | (~low & ((0x00100000 - hm) >> 2));
    rare = (ax < 0x3E200000) | (~direct & (hu == 0));

    k = k & ~direct;
    const geo_f64 f = geo_pick(direct, x, ur - 1.0);
    c = geo_pick(direct, geo_f64{} + 0.0, c);
    const geo_f64 hfsq = 0.5 * f * f;
    const geo_f64 dk = geo_convert<geo_f64>(k);
    const geo_f64 s = f / (2.0 + f);
    const geo_f64 z = s * s;
    const geo_f64 R = z * (Lg1 + z * (Lg2 + z * (Lg3 + z * (Lg4 + z * (Lg5 + z * (Lg6 + z * Lg7))))));
    const geo_f64 at0 = f - (hfsq - s * (hfsq + R));
    const geo_f64 atk = dk * ln2_hi - ((hfsq - (s * (hfsq + R) + (dk * ln2_lo + c))) - f);
    return geo_pick(k == 0, at0, atk);
}

// x[i] = floor(log(u) / log1p(-p[i])) with u = 1 - (w[i] >> 11) 2^-53, for
// p[i] in [2^-57, 1).
void geometric_inverse(const double *p, const uint64_t *w, int64_t *x, size_t n) {
    size_t i = 0;
    for (; i + geo_lanes <= n; i += geo_lanes) {
        geo_f64 pv;
        geo_u64 wv;
        std::memcpy(&pv, p + i, sizeof pv);
        std::memcpy(&wv, w + i, sizeof wv);
        const geo_f64 u = 1.0 - geo_convert<geo_f64>(geo_convert<geo_i64>(wv >> 11)) * 0x1p-53;
        geo_i64 rare_u, rare_q;
        geo_f64 lu = geo_log(u, rare_u);
        geo_f64 lq = geo_log1p_neg(-pv, rare_q);
        if (geo_any(rare_u | rare_q)) {
            for (size_t l = 0; l < geo_lanes; l++) {
                if (rare_u[l]) lu[l] = bitexact_log(u[l]);
                if (rare_q[l]) lq[l] = bitexact_log1p(-pv[l]);
            }
        }
        // The quotient is at least 0 and below 2^63: its floor is its
        // truncation.
        const geo_i64 v = geo_convert<geo_i64>(lu / lq);
        std::memcpy(x + i, &v, sizeof v);
    }
    for (; i < n; i++) {
        const double u = 1.0 - static_cast<double>(w[i] >> 11) * 0x1p-53;
        x[i] = static_cast<int64_t>(std::floor(bitexact_log(u) / bitexact_log1p(-p[i])));
    }
}

}  // namespace TESSARY_ISA_NS
}  // namespace
