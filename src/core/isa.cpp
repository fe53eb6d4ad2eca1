// The instruction-set level of the vector kernels (core/isa.h).
#include "core/isa.h"

#include <atomic>
#include <cstdlib>

namespace tessary_impl {

namespace {

isa_level cpu_level() {
#if TESSARY_ISA_DISPATCH
    // __builtin_cpu_supports also checks that the operating system saves the
    // wider registers.
    __builtin_cpu_init();
    // The AVX-512 test below requires this set too, because the widest copy is compiled with both
    // groups of instructions.
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512cd"))
        return isa_avx512;
    if (avx2) return isa_avx2;
#endif
    return isa_baseline;
}

// Negative means no cap, which is how the -1 of isa_parse ends up as the best level. With best =
// isa_avx2, wanted 2 gives isa_avx2 and wanted 0 gives isa_baseline.
isa_level cap(int wanted, isa_level best) {
    if (wanted < 0 || wanted > best) return best;
    return static_cast<isa_level>(wanted);
}

struct choice {
    isa_level supported;
    isa_level chosen;
};

// Chosen once, by the first caller; C++ makes the initialisation safe for
// threads.
const choice &initial() {
    // The environment is read only in this initialiser, so changing TESSARY_ISA later has no
    // effect.
    static const choice c = [] {
        const isa_level best = cpu_level();
        return choice{best, cap(isa_parse(std::getenv("TESSARY_ISA")), best)};
    }();
    return c;
}

// -1 means no override; otherwise a level already capped by isa_override, so isa_active can cast
// it unchecked.
std::atomic<int> forced{-1};

}  // namespace

int isa_parse(const char *name) {
    if (!name) return -1;
    struct entry { const char *name; int level; };
    static const entry names[] = {{"baseline", isa_baseline}, {"sse2", isa_baseline}, {"avx2", isa_avx2},
                                  {"avx512", isa_avx512}};
    for (const entry &e : names) {
        const char *a = e.name, *b = name;
        // ASCII capitals folded.
        while (*a && (*b == *a || (*b >= 'A' && *b <= 'Z' && *b - 'A' + 'a' == *a))) a++, b++;
        // Both strings must end together: "AVX2" matches "avx2", but "avx" and "avx2x" do not.
        if (!*a && !*b) return e.level;
    }
    return -1;
}

const char *isa_name(int level) {
    switch (level) {
        case isa_avx512: return "avx512";
        case isa_avx2: return "avx2";
        default: return "baseline";
    }
}

isa_level isa_supported() { return initial().supported; }

isa_level isa_active() {
    const int f = forced.load(std::memory_order_relaxed);
    return f >= 0 ? static_cast<isa_level>(f) : initial().chosen;
}

isa_level isa_override(int level) {
    // Negative levels are handled before cap, which would turn them into the best level. The bound
    // is supported, not chosen, so an override can exceed TESSARY_ISA.
    forced.store(level < 0 ? -1 : cap(level, initial().supported), std::memory_order_relaxed);
    return isa_active();
}

}  // namespace tessary_impl
