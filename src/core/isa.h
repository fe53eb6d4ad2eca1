// Run-time choice of the vector kernels' instruction-set level.
//
// The hot kernels (the lane engines' refills, the chacha20 blocks, the
// uniform and ziggurat conversions, the bulk bounded pass) are compiled once
// per level from one source: the file that owns them includes its kernel
// header through core/isa_each.h, which wraps each copy in a namespace of
// its own (isa_base, isa_avx2, isa_avx512) and, for the wider levels, in
// `#pragma GCC target`. The operations are the same at every level (integer
// vector operations and exactly rounded double operations, never contracted
// into fused multiply-adds: -ffp-contract=off holds for every copy), so the
// words, the values, the buffer and the state never depend on the level.
//
// The level is chosen once, at the first kernel call: the best the CPU and
// the operating system support, capped by the environment variable
// TESSARY_ISA (baseline, avx2 or avx512) for tests and benchmarks. A cap
// above what the CPU has gives the best level it has; an unknown value is
// no cap.
#pragma once

// Wider copies are built with GCC on x86-64; elsewhere (other compilers,
// other architectures, 32-bit x86) only the baseline copy exists.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 8
#define TESSARY_ISA_DISPATCH 1
#else
#define TESSARY_ISA_DISPATCH 0
#endif

namespace tessary_impl {

// The levels, lowest first. A level is an entry here, its name in isa.cpp
// (names) and its CPU check (cpu_level), its copy in core/isa_each.h and
// its namespace in TESSARY_ISA_PICK below; isa_pick checks that a kernel
// comes for every level.
enum isa_level : int { isa_baseline = 0, isa_avx2 = 1, isa_avx512 = 2 };
constexpr int isa_level_count = 3;

// Lanes of the kernels' GNU vectors of 64-bit words in the copy of a level
// (TESSARY_ISA_LEVEL): four (256 bits) where AVX2 is there, in the wider
// copies or in a baseline built for an AVX2 machine, otherwise two. This
// file is included before any `#pragma GCC target`, so __AVX2__ here is the
// build's own.
#ifdef __AVX2__
constexpr int isa_u64_lanes(int) { return 4; }
#else
constexpr int isa_u64_lanes(int level) { return level >= isa_avx2 ? 4 : 2; }
#endif

// The level in force (the first call chooses it, safely for threads).
isa_level isa_active();

// The best level this CPU supports with this build (isa_baseline where
// there are no wider copies).
isa_level isa_supported();

// The level a TESSARY_ISA value asks for: -1 for null or an unknown value.
int isa_parse(const char *name);

// Name of a level: "baseline", "avx2", "avx512".
const char *isa_name(int level);

// For tests: runs the kernels at min(level, isa_supported()) from now on, or
// at the chosen level again with level < 0; returns the level in force.
// Generators in use in other threads must not be drawn from meanwhile.
isa_level isa_override(int level);

// The kernel of the level in force out of one per level, lowest first.
// Every caller takes its kernel this way, through TESSARY_ISA_PICK, which
// lists the copies that core/isa_each.h made of a kernel header (a kernel
// named fn, not overloaded, in each copy; a template's arguments may be
// given, commas included). A copy that should run a lower level's code
// says so in its kernel header (a using-declaration of that level's
// function), so callers never treat one level apart. The level in force is
// already capped by TESSARY_ISA and by what the CPU has.
template <class F, class... Wider>
inline F isa_pick(F baseline, Wider... wider) {
    static_assert(1 + sizeof...(Wider) == isa_level_count, "one kernel per level");
    const F by_level[] = {baseline, wider...};
    return by_level[isa_active()];
}
#if TESSARY_ISA_DISPATCH
#define TESSARY_ISA_PICK(...)                                                                    \
    ::tessary_impl::isa_pick<decltype(&isa_base_ns::__VA_ARGS__)>(                              \
        &isa_base_ns::__VA_ARGS__, &isa_avx2_ns::__VA_ARGS__, &isa_avx512_ns::__VA_ARGS__)
#else
#define TESSARY_ISA_PICK(...) (&isa_base_ns::__VA_ARGS__)
#endif

}  // namespace tessary_impl
