// The uniform conversions and their fill, compiled once per instruction-set
// level (core/isa_each.h; included by uniform.cpp only). No include guard:
// each inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

// Written with GNU vectors so that it is vectorised at any optimisation
// level (R compiles packages with -O2, where GCC 12 leaves the plain loop
// scalar). Each lane does exactly the scalar operations.
constexpr size_t conv_lanes = isa_u64_lanes(TESSARY_ISA_LEVEL);
typedef uint64_t conv_u64 __attribute__((vector_size(8 * conv_lanes)));
typedef double conv_f64 __attribute__((vector_size(8 * conv_lanes)));

void convert52(const uint64_t *__restrict w, double *__restrict x, size_t n) {
    size_t i = 0;
    for (; i + conv_lanes <= n; i += conv_lanes) {
        conv_u64 v;
        std::memcpy(&v, w + i, sizeof v);
        v = (v >> 12) | 0x3FF0000000000000ULL;
        conv_f64 d;
        std::memcpy(&d, &v, sizeof d);
        d = d - 1.0;
        std::memcpy(x + i, &d, sizeof d);
    }
    for (; i < n; i++) {
        uint64_t b = (w[i] >> 12) | 0x3FF0000000000000ULL;
        double d;
        std::memcpy(&d, &b, sizeof d);
        x[i] = d - 1.0;
    }
}

void convert53(const uint64_t *__restrict w, double *__restrict x, size_t n) {
    const double scale = 1.0 / 9007199254740992.0;  // 2^-53
    for (size_t i = 0; i < n; i++) x[i] = static_cast<double>(w[i] >> 11) * scale;
}

void u01_fill(double *x, size_t len, tessary_rng *rng) {
    word_cursor cur(rng);
    cur.align<uint64_t>();
    for (size_t done = 0; done < len;) {
        size_t n = len - done;
        const uint64_t *w = cur.run(n);
        if (rng->full_mantissa)
            convert53(w, x + done, n);
        else
            convert52(w, x + done, n);
        done += n;
    }
    cur.store();
}

}  // namespace TESSARY_ISA_NS
}  // namespace
