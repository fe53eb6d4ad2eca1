// Includes the kernel header named by TESSARY_KERNELS once per instruction-set
// level (core/isa.h), each copy in namespace TESSARY_ISA_NS of its own inside
// an unnamed namespace, so no copy's code can stand in for another's at link
// time. A kernel header declares no `#pragma once`, includes nothing that is
// not included before this file, and tests TESSARY_ISA_LEVEL (0, 1, 2) for
// the level: GCC's macros of the instruction sets (__AVX2__, __AVX512F__)
// keep the command line's values under the target pragma in C++, so only
// the baseline's (__SSE2__) can be tested.
// Functions defined outside the copies (the word cursor, the slow paths) are
// built for the baseline and inlined into a wider copy, never the reverse.
#include "core/isa.h"

#define TESSARY_ISA_NS isa_base_ns
#define TESSARY_ISA_LEVEL 0
#include TESSARY_KERNELS
#undef TESSARY_ISA_NS
#undef TESSARY_ISA_LEVEL

#if TESSARY_ISA_DISPATCH
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt,lzcnt")
#define TESSARY_ISA_NS isa_avx2_ns
#define TESSARY_ISA_LEVEL 1
#include TESSARY_KERNELS
#undef TESSARY_ISA_NS
#undef TESSARY_ISA_LEVEL
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512vl,avx512bw,avx512dq,avx512cd")
#define TESSARY_ISA_NS isa_avx512_ns
#define TESSARY_ISA_LEVEL 2
#include TESSARY_KERNELS
#undef TESSARY_ISA_NS
#undef TESSARY_ISA_LEVEL
#pragma GCC pop_options
#endif

#undef TESSARY_KERNELS
