// The squares64 refill, compiled once per instruction-set level
// (core/isa_each.h; included by sfc64_squares_cwg.cpp only). No include
// guard: each inclusion is one level's copy. Every copy gives squares64's
// word for each counter.
namespace {
namespace TESSARY_ISA_NS {

inline uint64_t half_swap(uint64_t x) { return (x >> 32) | (x << 32); }

// Words for counters t, t + 1, ... into out[0..count); returns the next
// counter. The counter wraps modulo 2^64.
#if TESSARY_ISA_LEVEL == 2
// With AVX-512's 64-bit multiplies: eight counters through the rounds side
// by side, each step written for all eight, so that they stay in one vector
// register.
__attribute__((target("prefer-vector-width=512")))
inline uint64_t squares_words(uint64_t *out, size_t count, uint64_t t, uint64_t key) {
    constexpr int lanes = 8;
    size_t i = 0;
    for (; i + lanes <= count; i += lanes, t += lanes) {
        uint64_t y[lanes], z[lanes], x[lanes];
        for (int j = 0; j < lanes; j++) {
            y[j] = (t + uint64_t(j)) * key;
            z[j] = y[j] + key;
        }
        for (int j = 0; j < lanes; j++) x[j] = half_swap(y[j] * y[j] + y[j]);
        for (int j = 0; j < lanes; j++) x[j] = half_swap(x[j] * x[j] + z[j]);
        for (int j = 0; j < lanes; j++) x[j] = half_swap(x[j] * x[j] + y[j]);
        for (int j = 0; j < lanes; j++) {
            const uint64_t u = x[j] * x[j] + z[j];
            const uint64_t v = half_swap(u);
            out[i + j] = u ^ ((v * v + y[j]) >> 32);
        }
    }
    for (; i < count; i++, t++) out[i] = squares64_word(t, key);
    return t;
}
#elif TESSARY_ISA_LEVEL == 1
// AVX2 has no 64-bit vector multiply, and the compiler's emulation of it
// made an AVX2 copy slower than the scalar code: this level runs the
// baseline's.
using isa_base_ns::squares_words;
#else
// Without 64-bit vector multiplies (emulating them costs more than it
// saves): four independent counters per round in scalar registers.
inline uint64_t squares_words(uint64_t *out, size_t count, uint64_t t, uint64_t key) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4, t += 4) {
        out[i] = squares64_word(t, key);
        out[i + 1] = squares64_word(t + 1, key);
        out[i + 2] = squares64_word(t + 2, key);
        out[i + 3] = squares64_word(t + 3, key);
    }
    for (; i < count; i++, t++) out[i] = squares64_word(t, key);
    return t;
}
#endif

}  // namespace TESSARY_ISA_NS
}  // namespace
