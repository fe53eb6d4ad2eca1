// The .Call routines that change or save a generator's state. Multi-word
// values arrive as R vectors of 32-bit words, lowest word first.
#include "binding.h"

#include <cmath>
#include <cstring>

namespace {

// Checks a multi-word argument (numeric, length in 1..max_len) and packs its
// 32-bit words into 64-bit words, lowest first; words not given are zero.
void words64_arg(SEXP v, const char *name, R_xlen_t max_len, uint64_t *out, int out_words) {
    // Rf_error does not return: it jumps back into R and skips C++ destructors, so the routines
    // here hold only plain locals and memory that R manages.
    if (!Rf_isNumeric(v)) Rf_error("%s must be a numeric vector", name);
    R_xlen_t len = XLENGTH(v);
    // This bound also keeps out[i / 2] inside the array: callers pass a max_len of twice
    // out_words, so with 4 and 2 the last index is 3 / 2 = 1.
    if (len < 1 || len > max_len) Rf_error("%s must have length between 1 and %d", name, static_cast<int>(max_len));
    // The loop below ORs halves into place, so the words must start at zero; this also supplies
    // the words not given.
    for (int i = 0; i < out_words; i++) out[i] = 0;
    // Even positions fill the low half and odd ones the high half: c(1, 2, 3) gives out[0] =
    // 0x200000001 and out[1] = 3.
    for (R_xlen_t i = 0; i < len; i++)
        out[i / 2] |= static_cast<uint64_t>(word_from_R(v, i, name)) << (32 * (i % 2));
}

// The frame of the parameter routines: generator, the multi-word argument,
// one call, the failure reported with the routine's fallback text.
template <int Words, typename Call>
SEXP set_words(SEXP ptr, SEXP v, const char *name, R_xlen_t max_len, const char *fallback, Call call) {
    tessary_rng *rng = rng_arg(ptr);
    uint64_t w[Words];
    words64_arg(v, name, max_len, w, Words);
    if (!call(w, rng)) report_failure(rng, fallback);
    return R_NilValue;
}

}  // namespace

extern "C" {

SEXP tessary_full_mantissa_R(SEXP ptr, SEXP enable) {
    tessary_rng *rng = rng_arg(ptr);
    int e = Rf_asLogical(enable);
    // NA_LOGICAL is a nonzero int, so without this test NA would count as TRUE below.
    if (e == NA_LOGICAL) Rf_error("'enable' must be TRUE or FALSE");
    if (!tessary_full_mantissa(rng, e != 0)) report_failure(rng, "tessary_full_mantissa failed");
    return R_NilValue;
}

SEXP tessary_jump_R(SEXP ptr, SEXP p) {
    tessary_rng *rng = rng_arg(ptr);
    // One whole number: R's integer coercion would take 64.9 as 64, "64" as
    // 64 and c(32, 64) as 32, and jump a distance that was not asked for.
    const double d = (TYPEOF(p) == INTSXP || TYPEOF(p) == REALSXP) && XLENGTH(p) == 1 ? Rf_asReal(p) : NA_REAL;
    // The range test is negated so that NaN and NA, for which each comparison is false, are
    // refused too. The bounds make the cast to int exact, and trunc refuses 64.9 since 64 != 64.9.
    // Negative whole numbers pass.
    if (!(d >= -2147483647.0 && d <= 2147483647.0) || d != std::trunc(d)) Rf_error("p must be a single integer");
    const int e = static_cast<int>(d);
    if (!tessary_jump(e, rng)) report_failure(rng, "tessary_jump failed");
    return R_NilValue;
}

SEXP tessary_advance_R(SEXP ptr, SEXP delta) {
    return set_words<2>(ptr, delta, "delta", 4, "tessary_advance failed", tessary_advance);
}

SEXP tessary_set_state_R(SEXP ptr, SEXP state) {
    tessary_rng *rng = rng_arg(ptr);
    if (!Rf_isNumeric(state)) Rf_error("state must be a numeric vector");
    R_xlen_t len = XLENGTH(state);
    // Unlike the parameter routines, nothing is padded with zeros here: two R words must exist for
    // each 64-bit word.
    if (len == 0 || len % 2 != 0) Rf_error("state must have even length (32-bit words)");
    // An even length below 2^31 gives n of at most 1073741823, so the cast of n to int further
    // down cannot overflow.
    if (len >= 2147483648.0) Rf_error("state too long");
    const R_xlen_t n = len / 2;
    // R reclaims R_alloc memory when the .Call ends, also when an error jumps out of the loop
    // below.
    uint64_t *words = reinterpret_cast<uint64_t *>(R_alloc(static_cast<size_t>(n), sizeof(uint64_t)));
    for (R_xlen_t j = 0; j < n; j++)
        words[j] = static_cast<uint64_t>(word_from_R(state, 2 * j, "state")) |
                   static_cast<uint64_t>(word_from_R(state, 2 * j + 1, "state")) << 32;
    if (!tessary_set_state(words, static_cast<int>(n), rng)) report_failure(rng, "tessary_set_state failed");
    return R_NilValue;
}

SEXP tessary_pcg64_set_inc_R(SEXP ptr, SEXP inc) {
    return set_words<2>(ptr, inc, "inc", 4, "tessary_pcg64_set_inc failed", tessary_pcg64_set_inc);
}

SEXP tessary_cwg128_set_weyl_R(SEXP ptr, SEXP weyl) {
    return set_words<2>(ptr, weyl, "weyl", 4, "tessary_cwg128_set_weyl failed", tessary_cwg128_set_weyl);
}

SEXP tessary_sfc64_set_abc_R(SEXP ptr, SEXP abc) {
    return set_words<3>(ptr, abc, "abc", 6, "tessary_sfc64_set_abc failed", tessary_sfc64_set_abc);
}

SEXP tessary_chacha_set_nonce_R(SEXP ptr, SEXP nonce) {
    // The library call takes 32-bit words, so this does not go through set_words, which packs
    // pairs. A nonce of 7 becomes {7, 0, 0}.
    tessary_rng *rng = rng_arg(ptr);
    if (!Rf_isNumeric(nonce)) Rf_error("nonce must be a numeric vector");
    R_xlen_t len = XLENGTH(nonce);
    if (len < 1 || len > 3) Rf_error("nonce must have length between 1 and 3");
    uint32_t w[3] = {0, 0, 0};
    for (R_xlen_t i = 0; i < len; i++) w[i] = word_from_R(nonce, i, "nonce");
    if (!tessary_chacha_set_nonce(w, rng)) report_failure(rng, "tessary_chacha_set_nonce failed");
    return R_NilValue;
}

SEXP tessary_philox_set_key_R(SEXP ptr, SEXP key) {
    return set_words<2>(ptr, key, "key", 4, "tessary_philox_set_key failed", tessary_philox_set_key);
}

SEXP tessary_squares_set_key_R(SEXP ptr, SEXP key) {
    // The key is passed by value, not as an array, so a lambda unpacks the single packed word.
    return set_words<1>(ptr, key, "key", 2, "tessary_squares_set_key failed",
                        [](const uint64_t *w, tessary_rng *rng) { return tessary_squares_set_key(w[0], rng); });
}

SEXP tessary_serialize_R(SEXP ptr) {
    tessary_rng *rng = rng_arg(ptr);
    int len = 0;
    // The call with a null buffer only obtains the length, which sizes the raw vector for the
    // second call.
    if (!tessary_serialize(nullptr, &len, rng)) report_failure(rng, "tessary_serialize failed");
    if (len < 0) Rf_error("serialization length is negative");
    SEXP raw = PROTECT(Rf_allocVector(RAWSXP, len));
    // A length of zero skips the second call and returns an empty raw vector.
    if (len > 0 && !tessary_serialize(RAW(raw), &len, rng)) {
        UNPROTECT(1);
        report_failure(rng, "tessary_serialize failed");
    }
    UNPROTECT(1);
    return raw;
}

SEXP tessary_deserialize_R(SEXP ptr, SEXP raw_state) {
    tessary_rng *rng = rng_arg(ptr);
    // RAW() below is valid only for a raw vector, so the type is checked first.
    if (TYPEOF(raw_state) != RAWSXP) Rf_error("'image' must be a raw vector from tess_save()");
    R_xlen_t len = XLENGTH(raw_state);
    // Clamped because a bare cast could wrap: a length of 2^32 + 100 would become 100 and pass for
    // a short image.
    int n = len > 2147483647 ? 2147483647 : static_cast<int>(len);
    if (!tessary_deserialize(RAW(raw_state), n, rng)) report_failure(rng, "tessary_deserialize failed");
    return R_NilValue;
}

}  // extern "C"
