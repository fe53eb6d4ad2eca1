// The eight-lane engines' refills, compiled once per instruction-set level
// (core/isa_each.h; included by simd_lanes.cpp only). No include guard: each
// inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

#if defined(__AVX2__) || TESSARY_ISA_LEVEL >= 1
constexpr int vec_lanes = 4;
#else
constexpr int vec_lanes = 2;
#endif
constexpr int pass_lanes = 2 * vec_lanes;

typedef uint64_t vec __attribute__((vector_size(8 * vec_lanes)));

inline vec load(const uint64_t *p) {
    vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(uint64_t *p, vec v) { std::memcpy(p, &v, sizeof v); }

inline vec rotl_vec(vec x, int k) { return (x << k) | (x >> (64 - k)); }

struct xoshiro_vec {
    vec s0, s1, s2, s3;
    void load_from(const uint64_t *st) {
        s0 = load(st);
        s1 = load(st + 8);
        s2 = load(st + 16);
        s3 = load(st + 24);
    }
    void store_to(uint64_t *st) const {
        store(st, s0);
        store(st + 8, s1);
        store(st + 16, s2);
        store(st + 24, s3);
    }
    template <bool starstar>
    vec output() const {
        if (starstar) {
            vec x5 = (s1 << 2) + s1;  // s1 * 5 without a vector multiply
            vec y = rotl_vec(x5, 7);
            return (y << 3) + y;      // * 9
        }
        return rotl_vec(s0 + s3, 23) + s0;
    }
    void transition() {
        vec t = s1 << 17;
        s2 ^= s0;
        s3 ^= s1;
        s1 ^= s2;
        s0 ^= s3;
        s2 ^= t;
        s3 = rotl_vec(s3, 45);
    }
};

// Whole groups only: a count that is not a multiple of 8 writes the whole
// groups it holds and nothing beyond count.
template <bool starstar>
inline void xoshiro_pass(uint64_t *out, size_t count, uint64_t *state) {
    xoshiro_vec a, b;
    a.load_from(state);
    b.load_from(state + vec_lanes);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        store(out + g, a.output<starstar>());
        store(out + g + vec_lanes, b.output<starstar>());
        a.transition();
        b.transition();
    }
    a.store_to(state);
    b.store_to(state + vec_lanes);
}

struct sfc64_vec {
    vec a, b, c, ctr;
    void load_from(const uint64_t *st) {
        a = load(st);
        b = load(st + 8);
        c = load(st + 16);
        ctr = load(st + 24);
    }
    void store_to(uint64_t *st) const {
        store(st, a);
        store(st + 8, b);
        store(st + 16, c);
        store(st + 24, ctr);
    }
    vec step() {
        vec tmp = a + b + ctr;
        ctr += 1;
        a = b ^ (b >> 11);
        b = c + (c << 3);
        c = rotl_vec(c, 24) + tmp;
        return tmp;
    }
};

inline void sfc64_pass(uint64_t *out, size_t count, uint64_t *state) {
    sfc64_vec x, y;
    x.load_from(state);
    y.load_from(state + vec_lanes);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        store(out + g, x.step());
        store(out + g + vec_lanes, y.step());
    }
    x.store_to(state);
    y.store_to(state + vec_lanes);
}

void x256pp_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) xoshiro_pass<false>(out + l, count, rng->state + l);
}

void x256ss_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) xoshiro_pass<true>(out + l, count, rng->state + l);
}

void sfc64_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) sfc64_pass(out + l, count, rng->state + l);
}

}  // namespace TESSARY_ISA_NS
}  // namespace
