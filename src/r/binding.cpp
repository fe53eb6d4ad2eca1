// Generator lookup for the tess_*() routines, word conversion, failure
// reporting, result and scratch memory, and the tess_*() routines that
// release, seed, describe and restore generators.
#include "binding.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Symbols live as long as the R session: looked up once (a lookup hashes
// the name, a noticeable part of a call for one value).
static SEXP rng_tag() {
    static SEXP tag = Rf_install("tessary_rng");
    return tag;
}

// The protected value of a pointer that tess_free() released. A pointer
// restored from a saved session also has a null address, but keeps the
// protected value it was saved with (R's NULL for a live generator).
static SEXP released_mark() {
    static SEXP mark = Rf_install("released");
    return mark;
}

extern "C" tessary_rng *tessary_rng_from_R(SEXP obj) {
    if (TYPEOF(obj) != EXTPTRSXP || R_ExternalPtrTag(obj) != rng_tag()) return nullptr;
    return static_cast<tessary_rng *>(R_ExternalPtrAddr(obj));
}

// What is wrong with ptr as a generator, or null.
static const char *rng_problem(SEXP ptr) {
    if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != rng_tag())
        return "'rng' must be a tessary generator, see tess_rng()";
    if (R_ExternalPtrAddr(ptr)) return nullptr;
    if (R_ExternalPtrProtected(ptr) == released_mark()) return "'rng' was released by tess_free()";
    return "'rng' is not usable: generators do not survive saveRDS(), save() or being sent to another "
           "process; carry the state with tess_save() and tess_load(), or make one per task with "
           "tess_stream()";
}

tessary_rng *rng_arg(SEXP ptr) {
    if (const char *msg = rng_problem(ptr)) Rf_error("%s", msg);
    return static_cast<tessary_rng *>(R_ExternalPtrAddr(ptr));
}

extern "C" SEXP tess_rng_problem_R(SEXP ptr) {
    const char *msg = rng_problem(ptr);
    return msg ? Rf_mkString(msg) : R_NilValue;
}

static void finalize_rng(SEXP ptr) {
    tessary_rng *rng = static_cast<tessary_rng *>(R_ExternalPtrAddr(ptr));
    if (rng) {
        tessary_free(rng);
        R_ClearExternalPtr(ptr);
    }
}

// Every generator handed to R, as the weak reference that carries its
// finalizer (a vector kept from collection, the weak references in it do
// not keep their generators alive). When the shared library is unloaded
// while generators are still alive, release_generators() runs their
// finalizers at once: R then holds no finalizer that points into the
// unloaded code, and the pointers left behind have null addresses.
namespace {
SEXP finalizers = nullptr;
R_xlen_t finalizer_count = 0;

void keep_finalizer(SEXP weak) {
    if (!finalizers || finalizer_count == XLENGTH(finalizers)) {
        // Drop the references whose generators R has collected, then grow.
        R_xlen_t live = 0;
        if (finalizers)
            for (R_xlen_t i = 0; i < finalizer_count; i++) {
                SEXP w = VECTOR_ELT(finalizers, i);
                if (R_WeakRefKey(w) != R_NilValue) SET_VECTOR_ELT(finalizers, live++, w);
            }
        if (!finalizers || live > XLENGTH(finalizers) / 2) {
            const R_xlen_t cap = finalizers ? 2 * XLENGTH(finalizers) : 64;
            SEXP bigger = PROTECT(Rf_allocVector(VECSXP, cap));
            for (R_xlen_t i = 0; i < live; i++) SET_VECTOR_ELT(bigger, i, VECTOR_ELT(finalizers, i));
            R_PreserveObject(bigger);
            if (finalizers) R_ReleaseObject(finalizers);
            finalizers = bigger;
            UNPROTECT(1);
        }
        for (R_xlen_t i = live; i < finalizer_count; i++) SET_VECTOR_ELT(finalizers, i, R_NilValue);
        finalizer_count = live;
    }
    SET_VECTOR_ELT(finalizers, finalizer_count++, weak);
}
}  // namespace

SEXP wrap_rng(tessary_rng *rng) {
    SEXP ptr = PROTECT(R_MakeExternalPtr(rng, rng_tag(), R_NilValue));
    keep_finalizer(PROTECT(R_MakeWeakRefC(ptr, R_NilValue, finalize_rng, TRUE)));
    UNPROTECT(2);
    return ptr;
}

void release_generators() {
    if (!finalizers) return;
    for (R_xlen_t i = 0; i < finalizer_count; i++) {
        SEXP w = VECTOR_ELT(finalizers, i);
        if (R_WeakRefKey(w) != R_NilValue) R_RunWeakRefFinalizer(w);
    }
    R_ReleaseObject(finalizers);
    finalizers = nullptr;
    finalizer_count = 0;
}

uint32_t word_from_R(SEXP v, R_xlen_t i, const char *name) {
    switch (TYPEOF(v)) {
    case INTSXP: {
        int x = INTEGER(v)[i];
        if (x == NA_INTEGER) Rf_error("%s must not contain NA", name);
        if (x < 0) Rf_error("%s entries must be in [0, 2^32-1]", name);
        return static_cast<uint32_t>(x);
    }
    case REALSXP: {
        double d = REAL(v)[i];
        if (!R_FINITE(d)) Rf_error("%s must contain finite values", name);
        if (d < 0 || d > 4294967295.0) Rf_error("%s entries must be in [0, 2^32-1]", name);
        uint32_t w = static_cast<uint32_t>(d);  // truncation toward zero
        if (static_cast<double>(w) != d) Rf_error("%s entries must be whole numbers", name);
        return w;
    }
    default:
        Rf_error("%s must be a numeric vector", name);
    }
}

void report_failure(const tessary_rng *rng, const char *fallback) {
    const char *msg = tessary_last_error(rng);
    Rf_error("%s", msg ? msg : fallback);
}

tessary_info rng_info(tessary_rng *rng) {
    tessary_info info;
    if (!tessary_get_info(&info, rng)) report_failure(rng, "tessary_get_info failed");
    return info;
}

#if defined(__linux__) && defined(MADV_HUGEPAGE)
#if defined(MADV_POPULATE_WRITE)
constexpr int populate_write = MADV_POPULATE_WRITE;
#else
constexpr int populate_write = 23;  // the Linux value, for older headers
#endif

namespace {

constexpr size_t huge_page = size_t(2) << 20;

inline size_t round_up(size_t x, size_t to) { return (x + to - 1) / to * to; }

// Working buffers live in mappings of their own, aligned to huge pages and
// prefaulted in one call (on some virtual machines each 4 KB trap costs
// microseconds). They belong to this library, never to R: results are R's
// vectors (alloc_result).
struct mapping_head {
    void *base;
    size_t len;
    unsigned char pad[48];
};

}  // namespace

void *map_block(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t need = size + sizeof(mapping_head);
    // Whole huge pages unless that adds more than an eighth: the rest in
    // small pages.
    size_t len = round_up(need, huge_page);
    if (len - need > need / 8) len = round_up(need, page);
    void *raw = mmap(nullptr, len + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t lo = reinterpret_cast<uintptr_t>(raw), at = round_up(lo, huge_page);
    if (at > lo) munmap(raw, at - lo);
    if (lo + huge_page > at) munmap(reinterpret_cast<void *>(at + len), lo + huge_page - at);
    void *base = reinterpret_cast<void *>(at);
    madvise(base, len, MADV_HUGEPAGE);   // a hint only
    madvise(base, len, populate_write);  // Linux 5.14 and later; older kernels refuse it harmlessly
    mapping_head *h = static_cast<mapping_head *>(base);
    h->base = base;
    h->len = len;
    return h + 1;
}

void unmap_block(void *p) {
    if (!p) return;
    const mapping_head *h = static_cast<const mapping_head *>(p) - 1;
    munmap(h->base, h->len);
}
#else
void *map_block(size_t size) { return std::malloc(size); }
void unmap_block(void *p) { std::free(p); }
#endif

int r_code_depth = 0;

namespace {

struct kept_block {
    void *p = nullptr;
    size_t cap = 0;
};
kept_block kept[scratch_uses];

}  // namespace

void *kept_scratch(scratch_use use, size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (r_code_depth > 0) return R_alloc(bytes, 1);
    kept_block &k = kept[use];
    // Grown as needed; a large block left by a call that ended in an error
    // goes when a request fits under keep_bytes.
    if (bytes > k.cap || (k.cap > keep_bytes && bytes <= keep_bytes)) {
        unmap_block(k.p);
        k.p = nullptr;
        k.cap = 0;
        if (!(k.p = map_block(bytes))) Rf_error("cannot allocate a buffer of %.0f bytes", double(bytes));
        k.cap = bytes;
    }
    return k.p;
}

void release_scratch() {
    for (kept_block &k : kept) {
        unmap_block(k.p);
        k.p = nullptr;
        k.cap = 0;
    }
}

void trim_scratch(scratch_use use) {
    kept_block &k = kept[use];
    if (r_code_depth > 0 || k.cap <= keep_bytes) return;
    unmap_block(k.p);
    k.p = nullptr;
    k.cap = 0;
}

SEXP alloc_result(SEXPTYPE type, R_xlen_t n) {
    SEXP x = Rf_allocVector(type, n);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // R's own memory, counted and collected as R's. Prefaulting the pages of
    // a large vector in one call still saves a trap per page.
    const size_t unit = type == REALSXP ? sizeof(double) : type == INTSXP ? sizeof(int) : 1;
    const size_t bytes = static_cast<size_t>(n) * unit;
    if (bytes >= (256u << 10)) {
        void *data = type == REALSXP ? static_cast<void *>(REAL(x))
                     : type == INTSXP ? static_cast<void *>(INTEGER(x))
                                      : static_cast<void *>(RAW(x));
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t lo = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
        const uintptr_t hi = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
        if (hi > lo) madvise(reinterpret_cast<void *>(lo), hi - lo, populate_write);
    }
#endif
    return x;
}

bool numeric_arg(SEXP v) {
    const int type = TYPEOF(v);
    if (type != REALSXP && type != INTSXP && type != LGLSXP) return false;
    if (type == LGLSXP || !OBJECT(v)) return true;
    // A classed vector: R's is.numeric() decides (false for factors, dates,
    // times and differences of times).
    SEXP call = PROTECT(Rf_lang2(Rf_install("is.numeric"), v));
    const bool numeric = Rf_asLogical(Rf_eval(call, R_BaseEnv)) == 1;
    UNPROTECT(1);
    return numeric;
}

R_xlen_t count_arg(SEXP n, const char *name, double max, const char *too_large) {
    double d = NA_REAL;
    const R_xlen_t len = Rf_xlength(n);
    if (len > 1) {
        d = static_cast<double>(len);  // a vector stands for its length
    } else if (len == 1 && numeric_arg(n)) {
        const int v = TYPEOF(n) == INTSXP ? INTEGER(n)[0] : TYPEOF(n) == LGLSXP ? LOGICAL(n)[0] : 0;
        d = TYPEOF(n) == REALSXP ? REAL(n)[0] : v == NA_INTEGER ? NA_REAL : v;
    }
    if (!(d >= 0)) Rf_error("invalid '%s' argument", name);  // NA and NaN too
    d = std::trunc(d);
    if (d > max) Rf_error("'%s' is too large: %s", name, too_large);
    return static_cast<R_xlen_t>(d);
}

// A 32-bit word from one element that R checked: a whole number from -2^31
// to 2^32 - 1, taken as its 32-bit pattern.
static bool word_pattern(SEXP v, R_xlen_t i, uint32_t *out) {
    if (TYPEOF(v) == INTSXP) {
        int x = INTEGER(v)[i];
        if (x == NA_INTEGER) return false;
        *out = static_cast<uint32_t>(x);
        return true;
    }
    if (TYPEOF(v) != REALSXP) return false;
    double d = REAL(v)[i];
    if (!(d >= -2147483648.0 && d <= 4294967295.0) || d != std::trunc(d)) return false;
    *out = static_cast<uint32_t>(static_cast<int64_t>(d));  // two's complement pattern for d < 0
    return true;
}

extern "C" {

SEXP tess_free_R(SEXP ptr) {
    tessary_rng *rng = tessary_rng_from_R(ptr);
    if (rng) {
        tessary_free(rng);
        R_ClearExternalPtr(ptr);
        R_SetExternalPtrProtected(ptr, released_mark());
    }
    return R_NilValue;
}

// What print() shows: c(state, full_mantissa, bitexact), state 0 usable,
// 1 released, 2 restored from a saved session or another process, 3 not a
// generator. Never raises.
SEXP tess_info_R(SEXP ptr) {
    SEXP out = PROTECT(Rf_allocVector(INTSXP, 3));
    int *v = INTEGER(out);
    v[1] = v[2] = 0;
    if (TYPEOF(ptr) != EXTPTRSXP || R_ExternalPtrTag(ptr) != rng_tag()) {
        v[0] = 3;
    } else if (tessary_rng *rng = static_cast<tessary_rng *>(R_ExternalPtrAddr(ptr))) {
        tessary_info info;
        v[0] = 0;
        if (tessary_get_info(&info, rng)) {
            v[1] = info.full_mantissa;
            v[2] = info.bitexact;
        }
    } else {
        v[0] = R_ExternalPtrProtected(ptr) == released_mark() ? 1 : 2;
    }
    UNPROTECT(1);
    return out;
}

SEXP tess_bitexact_R(SEXP ptr, SEXP enable) {
    tessary_rng *rng = rng_arg(ptr);
    int e = Rf_asLogical(enable);
    if (e == NA_LOGICAL) Rf_error("'bitexact' must be TRUE or FALSE");
    if (!tessary_bitexact(rng, e != 0)) report_failure(rng, "tessary_bitexact failed");
    return R_NilValue;
}

// The generator's thread count for bulk fills (1 for one that never had
// one set); with n not NULL, sets it first (n is checked in R: a whole
// number from 0 to 1024, 0 for as many as the machine has). Returns the
// count it had.
SEXP tess_threads_R(SEXP ptr, SEXP n) {
    tessary_rng *rng = rng_arg(ptr);
    const int old = rng_info(rng).threads;
    if (n != R_NilValue && !tessary_threads(rng, Rf_asInteger(n))) report_failure(rng, "tessary_threads failed");
    return Rf_ScalarInteger(old);
}

// The seed and the key words are whole numbers from -2^31 to 2^32 - 1
// (integers or doubles), each taken as its 32-bit pattern, as the
// command-line tool takes them.
SEXP tess_seed_R(SEXP ptr, SEXP seed, SEXP spawn_key) {
    tessary_rng *rng = rng_arg(ptr);
    uint32_t s = 0;
    if (XLENGTH(seed) != 1 || !word_pattern(seed, 0, &s))
        Rf_error("invalid 'seed' argument: a whole number from -2^31 to 2^32 - 1");
    if (spawn_key != R_NilValue && TYPEOF(spawn_key) != INTSXP && TYPEOF(spawn_key) != REALSXP)
        Rf_error("invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1");
    R_xlen_t len = spawn_key == R_NilValue ? 0 : XLENGTH(spawn_key);
    if (len > INT32_MAX) Rf_error("invalid 'spawn_key' argument: too long");
    uint32_t *key = nullptr;
    if (len > 0) {
        key = reinterpret_cast<uint32_t *>(R_alloc(static_cast<size_t>(len), sizeof(uint32_t)));
        for (R_xlen_t i = 0; i < len; i++)
            if (!word_pattern(spawn_key, i, key + i))
                Rf_error("invalid 'spawn_key' argument: whole numbers from -2^31 to 2^32 - 1");
    }
    if (!tessary_seed(static_cast<int32_t>(s), key, static_cast<int>(len), rng))
        report_failure(rng, "tessary_seed failed");
    return R_NilValue;
}

// The engine of a generator by its name in the library's listing ("" for
// an invalid one): R keeps no copy of the engine table.
SEXP tess_engine_R(SEXP ptr) {
    tessary_info info;
    return Rf_mkString(tessary_get_info(&info, rng_arg(ptr)) ? info.engine : "");
}

// A new generator restored from an image: it takes the image's engine,
// which the library reads from the image itself.
SEXP tess_load_R(SEXP raw_state) {
    if (TYPEOF(raw_state) != RAWSXP) Rf_error("'image' must be a raw vector from tess_save()");
    tessary_rng *rng = tessary_create("");
    if (!rng) Rf_error("tessary: out of memory");
    R_xlen_t len = XLENGTH(raw_state);
    int n = len > 2147483647 ? 2147483647 : static_cast<int>(len);
    if (!tessary_deserialize(RAW(raw_state), n, rng)) {
        const char *msg = tessary_last_error(rng);  // a constant text of the library
        tessary_free(rng);
        Rf_error("%s", msg ? msg : "tessary_deserialize failed");
    }
    return wrap_rng(rng);
}

}  // extern "C"
