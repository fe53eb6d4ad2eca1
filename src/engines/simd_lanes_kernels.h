// The eight-lane engines' refills, compiled once per instruction-set level
// (core/isa_each.h; included by simd_lanes.cpp only). No include guard: each
// inclusion is one level's copy.
namespace {
namespace TESSARY_ISA_NS {

constexpr int vec_lanes = isa_u64_lanes(TESSARY_ISA_LEVEL);
constexpr int pass_lanes = 2 * vec_lanes;

typedef uint64_t vec __attribute__((vector_size(8 * vec_lanes)));

inline vec load(const uint64_t *p) {
    vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(uint64_t *p, vec v) { std::memcpy(p, &v, sizeof v); }

inline vec rotl_vec(vec x, int k) { return (x << k) | (x >> (64 - k)); }

// One engine's four state rows for vec_lanes lanes (row k of lane L is word
// 8k + L of the state area).
struct lane_rows {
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
};

// The engines' steps on lane rows: the output of the current state, then the
// transition (engines.h).
inline vec x256pp_next(lane_rows &r) {
    const vec out = rotl_vec(r.s0 + r.s3, 23) + r.s0;
    xoshiro256_step(r.s0, r.s1, r.s2, r.s3);
    return out;
}

inline vec x256ss_next(lane_rows &r) {
    const vec x5 = (r.s1 << 2) + r.s1;  // s1 * 5 without a vector multiply
    const vec y = rotl_vec(x5, 7);
    const vec out = (y << 3) + y;       // * 9
    xoshiro256_step(r.s0, r.s1, r.s2, r.s3);
    return out;
}

inline vec sfc64_lanes_next(lane_rows &r) {  // rows a, b, c, counter
    vec out;
    sfc64_step(r.s0, r.s1, r.s2, r.s3, out);
    return out;
}

// One pass over pass_lanes lanes, two vectors of rows at a time. Whole
// groups only: a count that is not a multiple of 8 writes the whole groups
// it holds and nothing beyond count.
template <vec (*next)(lane_rows &)>
inline void lane_pass(uint64_t *out, size_t count, uint64_t *state) {
    lane_rows a, b;
    a.load_from(state);
    b.load_from(state + vec_lanes);
    for (size_t g = 0; g + 8 <= count; g += 8) {
        store(out + g, next(a));
        store(out + g + vec_lanes, next(b));
    }
    a.store_to(state);
    b.store_to(state + vec_lanes);
}

void x256pp_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) lane_pass<x256pp_next>(out + l, count, rng->state + l);
}

void x256ss_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) lane_pass<x256ss_next>(out + l, count, rng->state + l);
}

void sfc64_lanes(uint64_t *out, size_t count, tessary_rng *rng) {
    for (int l = 0; l < 8; l += pass_lanes) lane_pass<sfc64_lanes_next>(out + l, count, rng->state + l);
}

}  // namespace TESSARY_ISA_NS
}  // namespace
