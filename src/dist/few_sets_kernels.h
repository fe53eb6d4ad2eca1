// The set indices of a stretch of values among few distinct ones, compiled
// once per instruction-set level (core/isa_each.h; included by
// per_value_discrete.cpp only). No include guard: each inclusion is one
// level's copy.
namespace {
namespace TESSARY_ISA_NS {

constexpr size_t few_lanes = TESSARY_ISA_LEVEL == 2 ? 8 : static_cast<size_t>(isa_u64_lanes(TESSARY_ISA_LEVEL));
typedef double few_f64 __attribute__((vector_size(8 * few_lanes)));
typedef int64_t few_i64 __attribute__((vector_size(8 * few_lanes)));
typedef uint16_t few_u16 __attribute__((vector_size(2 * few_lanes)));

// Lane by lane conversion (GCC before 9 lacks __builtin_convertvector).
inline few_u16 few_narrow(few_i64 v) {
#if defined(__clang__) || __GNUC__ >= 9
    return __builtin_convertvector(v, few_u16);
#else
    few_u16 r;
    for (size_t l = 0; l < few_lanes; l++) r[l] = static_cast<uint16_t>(v[l]);
    return r;
#endif
}

// group[j] = the q with x[j] == key[q] (== takes -0 as 0), a vector of
// values at a time, for the values before the first vector that has a
// value equal to no key; returns their number. Vectors of two or four
// values gain nothing on the hash: below AVX-512 it finds none.
// Whether few_sets finds any set at this level.
bool few_sets_wide() { return TESSARY_ISA_LEVEL == 2; }

#if TESSARY_ISA_LEVEL < 2
size_t few_sets(const double *, size_t, const double *, size_t, uint16_t *) { return 0; }
#else
size_t few_sets(const double *x, size_t m, const double *key, size_t sets, uint16_t *group) {
    size_t j = 0;
    for (; j + few_lanes <= m; j += few_lanes) {
        few_f64 v;
        std::memcpy(&v, x + j, sizeof v);
        few_i64 g = {}, found = {};
        for (size_t q = 0; q < sets; q++) {
            const few_i64 e = v == key[q];
            g |= e & static_cast<int64_t>(q);
            found |= e;
        }
        // 0xffff in the lanes of no key.
        const few_u16 none = few_narrow(~found);
        uint64_t w[sizeof none / 8];
        std::memcpy(w, &none, sizeof w);
        uint64_t any = 0;
        for (uint64_t b : w) any |= b;
        if (any != 0) break;
        const few_u16 h = few_narrow(g);
        std::memcpy(group + j, &h, sizeof h);
    }
    return j;
}
#endif

}  // namespace TESSARY_ISA_NS
}  // namespace
