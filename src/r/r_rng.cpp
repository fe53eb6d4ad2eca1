// tessary as R's own generator, through R's user-supplied RNG interface:
// RNGkind("user-supplied", normal.kind = "user-supplied") makes R look up
// user_unif_rand, user_unif_init, user_unif_nseed, user_unif_seedloc and
// user_norm_rand among the loaded packages' registered routines (init.cpp
// registers them), and from then on runif(), rnorm(), sample() and every
// package's unif_rand() and norm_rand() draw from the generator held here.
//
// The whole generator lives in the seed words R mirrors into .Random.seed
// (user_unif_seedloc): R copies .Random.seed into them before each of its
// random functions and back out after it, so saving and assigning
// .Random.seed saves and restores the stream exactly, as with R's own
// kinds. The words are
//
//   [0]            header: tag, the two modes and the engine code
//   [1]            next unread uniform of the uniform block, 0..144
//   [2]            next unread normal of the normal block, 0..128
//   [3]            0
//   [4, 68)        the engine state, 32 words, each low half then high half
//   [68, 356)      the uniform block: 144 doubles as bit patterns, low half first
//   [356, 612)     the normal block: 128 doubles, the same way
//
// R's requests are served from the blocks; a block that runs dry is
// refilled from the engine state, in the order the requests come: the
// uniform block with the next 144 words as tessary_u01 converts them (a 0
// is given to R as 2^-54), the normal block with tessary_norm's 128 values
// started on a fresh buffer of words, the rest of its last buffer dropped.
// So a fill starts and ends with the generator's word buffer empty, and the
// engine state with the two blocks is all there is.
#include "binding.h"

#include <R_ext/Random.h>

#include <cstring>
#include <vector>

// R's normal quantile (Rmath.h, whose macros would rename much else here).
extern "C" double Rf_qnorm5(double p, double mu, double sigma, int lower_tail, int log_p);

namespace {

// On little-endian targets a word of the seed vector (low half first) is the
// host's uint64_t, and a block's value the host's double, in place.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool in_place = true;
#else
constexpr bool in_place = false;
#endif

constexpr int unif_block = TESSARY_BUFFER_WORDS;  // 144: one buffer of words
constexpr int norm_block = 128;
constexpr int at_header = 0, at_unif_pos = 1, at_norm_pos = 2, at_state = 4;
constexpr int at_unif = at_state + 2 * TESSARY_STATE_WORDS;
constexpr int at_norm = at_unif + 2 * unif_block;
constexpr int seed_words = at_norm + 2 * norm_block;  // 612; R allows 625
static_assert(seed_words <= 625, "R keeps at most 625 seed words");

constexpr int32_t header_tag = 0x54650000;
constexpr int32_t full_mantissa_bit = 0x100, bitexact_bit = 0x200;

// The sfc64simd lanes share a, b and c after seeding: R's generator drops
// the first 128 words of each lane before it uses one.
constexpr size_t sfc64simd_discard_bytes = 8 * 1024;

// 8-byte aligned with the blocks at even offsets: on little-endian targets
// a block's value is a double in place, which R reads through the pointer.
alignas(8) int32_t seeds[seed_words];
static_assert(at_unif % 2 == 0 && at_norm % 2 == 0, "blocks hold aligned doubles");

int n_seeds = seed_words;

// The generator a fill runs on: the engine state is copied in from the
// seed words before the fill and back after it.
tessary_rng *work = nullptr;

double unif_value, norm_value;

// Set while user_norm_rand asks R's unif_rand() whether R's uniform kind
// is this generator (see there).
bool probing = false;
int32_t probed_pos;

uint64_t get_word(const int32_t *at) {
    if constexpr (in_place) {
        uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    } else {
        return static_cast<uint64_t>(static_cast<uint32_t>(at[0])) |
               static_cast<uint64_t>(static_cast<uint32_t>(at[1])) << 32;
    }
}

void put_word(int32_t *at, uint64_t w) {
    at[0] = static_cast<int32_t>(static_cast<uint32_t>(w));
    at[1] = static_cast<int32_t>(static_cast<uint32_t>(w >> 32));
}

double get_double(const int32_t *at) {
    const uint64_t w = get_word(at);
    double x;
    std::memcpy(&x, &w, sizeof x);
    return x;
}

void put_double(int32_t *at, double x) {
    uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    put_word(at, w);
}

// The bit patterns of the values R may be given: uniforms in (0, 1), and
// normals of magnitude below 64 (the ziggurat's are far smaller). Anything
// else in a block comes from an assigned .Random.seed.
inline bool unif_bits_ok(uint64_t w) { return w - 1 < 0x3ff0000000000000u - 1; }
inline bool norm_bits_ok(uint64_t w) { return (w & 0x7fffffffffffffffu) < 0x4050000000000000u; }

// The value at `at` for R: in place on little-endian targets, else through
// `copy`.
inline double *value_at(int32_t *at, double *copy) {
    if constexpr (in_place) {
        return reinterpret_cast<double *>(at);
    } else {
        *copy = get_double(at);
        return copy;
    }
}

// The engines by the code the header stores, which is the code images store
// (tessary_get_info): read once from generators of every listed engine.
// The first listed is the default engine.
struct engine_codes {
    const char *by_code[256] = {};
    const char *first = nullptr;
};

// Fills t; false when the listing or a generator cannot be had.
bool read_codes(engine_codes &t) {
    int count = 0, name_width = 0, desc_width = 0;
    if (!tessary_engines(nullptr, nullptr, &count, &name_width, &desc_width) || count < 1) return false;
    std::vector<char> names(static_cast<size_t>(count) * name_width), descs(static_cast<size_t>(count) * desc_width);
    if (!tessary_engines(names.data(), descs.data(), &count, &name_width, &desc_width)) return false;
    for (int i = 0; i < count; i++) {
        tessary_rng *rng = tessary_create(names.data() + static_cast<size_t>(i) * name_width);
        tessary_info info;
        const bool ok = rng && tessary_get_info(&info, rng);
        tessary_free(rng);
        if (!ok) return false;
        if (info.engine_code > 0 && info.engine_code <= 0xff) t.by_code[info.engine_code] = info.engine;
        if (i == 0) t.first = info.engine;
    }
    return true;
}

const engine_codes &codes() {
    static engine_codes table;
    if (!table.first) {
        engine_codes made;
        if (!read_codes(made)) Rf_error("tessary: cannot create R's generator (out of memory)");
        table = made;
    }
    return table;
}

// The engine's name the header holds, or null when it holds none.
const char *header_engine(int32_t header) {
    if ((header & ~0x3ff) != header_tag) return nullptr;
    return codes().by_code[header & 0xff];
}

// A generator of the engine with the modes asked for; `work` is kept while
// it fits.
tessary_rng *need_work(const char *engine, bool full_mantissa, bool bitexact) {
    if (!work || std::strcmp(rng_info(work).engine, engine) != 0) {
        tessary_rng *made = tessary_create(engine);
        if (!made) Rf_error("tessary: cannot create R's generator (out of memory)");
        tessary_free(work);
        work = made;
    }
    const tessary_info info = rng_info(work);
    if ((info.full_mantissa != full_mantissa && !tessary_full_mantissa(work, full_mantissa)) ||
        (info.bitexact != bitexact && !tessary_bitexact(work, bitexact)))
        report_failure(work, "tessary: cannot set the modes of R's generator");
    return work;
}

void store_state(tessary_rng *rng) {
    uint64_t state[TESSARY_STATE_WORDS];
    if (!tessary_get_state_area(state, rng)) report_failure(rng, "tessary_get_state_area failed");
    if constexpr (in_place) {
        std::memcpy(seeds + at_state, state, sizeof state);
    } else {
        for (int i = 0; i < TESSARY_STATE_WORDS; i++) put_word(seeds + at_state + 2 * i, state[i]);
    }
}

// The seed words take rng's engine, modes and state; the uniform block holds
// the whole words left in rng's buffer at its end (so R's uniforms continue
// as rng's would), the normal block is empty. rng is used up. Null, or the
// library's message when rng is refused (the seed words are then as they
// were).
const char *take_generator(tessary_rng *rng) {
    tessary_info info;
    if (!tessary_get_info(&info, rng)) return tessary_last_error(rng);
    const int next = info.pos + (info.byte_offset > 0 ? 1 : 0);
    const int left = next >= unif_block ? 0 : unif_block - next;
    double u[unif_block];
    uint64_t state[TESSARY_STATE_WORDS];
    if ((left > 0 && !tessary_u01(u, static_cast<size_t>(left), rng)) || !tessary_get_state_area(state, rng))
        return tessary_last_error(rng);
    const int first = unif_block - left;
    for (int i = 0; i < left; i++) put_double(seeds + at_unif + 2 * (first + i), u[i]);
    seeds[at_header] = header_tag | (info.full_mantissa ? full_mantissa_bit : 0) |
                       (info.bitexact ? bitexact_bit : 0) | info.engine_code;
    seeds[at_unif_pos] = first;
    seeds[at_norm_pos] = norm_block;
    seeds[at_state - 1] = 0;
    for (int i = 0; i < TESSARY_STATE_WORDS; i++) put_word(seeds + at_state + 2 * i, state[i]);
    return nullptr;
}

// Seeds `work` with the engine and modes of the seed words (the default
// engine, bitexact, when they hold none) and makes it R's generator.
void seed_words_from(int32_t seed, bool entropy) {
    const int32_t header = seeds[at_header];
    const char *engine = header_engine(header);
    const bool keep = engine != nullptr;
    if (!engine) engine = codes().first;
    tessary_rng *rng = need_work(engine, keep && (header & full_mantissa_bit), !keep || (header & bitexact_bit));
    if (entropy ? !tessary_randomize(rng) : !tessary_seed(seed, nullptr, 0, rng))
        report_failure(rng, "tessary_seed failed");
    if (std::strcmp(engine, "sfc64simd") == 0) {
        unsigned char drop[sfc64simd_discard_bytes];
        if (!tessary_raw(drop, sizeof drop, rng)) report_failure(rng, "tessary_raw failed");
    }
    if (const char *msg = take_generator(rng)) Rf_error("%s", msg);
}

// The generator of the seed words, its buffer empty, ready for a fill. Seed
// words that do not hold a usable generator (a .Random.seed assigned by
// hand, or cut short: an unknown engine, or a state the library refuses)
// make it start afresh from the system's entropy, as R does with corrupted
// seeds of its own generators.
tessary_rng *load_work() {
    const int32_t header = seeds[at_header];
    if (const char *engine = header_engine(header)) {
        uint64_t state[TESSARY_STATE_WORDS];
        for (int i = 0; i < TESSARY_STATE_WORDS; i++) state[i] = get_word(seeds + at_state + 2 * i);
        tessary_rng *rng = need_work(engine, header & full_mantissa_bit, header & bitexact_bit);
        if (tessary_set_state_area(state, rng)) return rng;
    }
    seed_words_from(0, true);
    return load_work();
}

// A block of n doubles at `at`, filled by fill (which gives false on
// failure): in place on little-endian targets.
template <class Fill>
void fill_block(int32_t *at, int n, Fill fill) {
    tessary_rng *rng = load_work();
    double copy[unif_block];
    double *x = in_place ? reinterpret_cast<double *>(at) : copy;
    if (!fill(x, rng)) report_failure(rng, "tessary: cannot fill R's block");
    store_state(rng);
    if constexpr (!in_place) {
        for (int i = 0; i < n; i++) put_double(at + 2 * i, x[i]);
    }
}

void fill_unif() {
    fill_block(seeds + at_unif, unif_block,
               [](double *x, tessary_rng *rng) { return tessary_u01(x, unif_block, rng); });
    seeds[at_unif_pos] = 0;
}

void fill_norm() {
    fill_block(seeds + at_norm, norm_block,
               [](double *x, tessary_rng *rng) { return tessary_norm(x, norm_block, rng); });
    seeds[at_norm_pos] = 0;
}

double *unif_slow() {
    if (probing) {
        probing = false;
        seeds[at_unif_pos] = probed_pos;
        unif_value = 0.5;
        return &unif_value;
    }
    // An exhausted block, or words that do not hold one (a value outside
    // [0, 1) or a position out of range: an assigned .Random.seed), make a
    // fill; the fast path also comes here for the engine's 0.
    int32_t i = seeds[at_unif_pos];
    if (!(static_cast<uint32_t>(i) < static_cast<uint32_t>(unif_block) &&
          get_word(seeds + at_unif + 2 * i) < 0x3ff0000000000000u)) {
        fill_unif();
        i = 0;
    }
    seeds[at_unif_pos] = i + 1;
    // The engine's 0 (one value in 2^53) stays in the block as it is and is
    // given to R as 2^-54, half the step, as R's own fixup does for its
    // generators.
    if (get_word(seeds + at_unif + 2 * i) == 0) {
        unif_value = 0x1p-54;
        return &unif_value;
    }
    return value_at(seeds + at_unif + 2 * i, &unif_value);
}

}  // namespace

extern "C" {

// One uniform in (0, 1) from the block: R takes user_unif_rand's value as it
// is (no fixup for user-supplied generators), and its code relies on
// 0 < u < 1.
double *user_unif_rand(void) {
    const int32_t i = seeds[at_unif_pos];
    if (static_cast<uint32_t>(i) < static_cast<uint32_t>(unif_block)) {
        int32_t *at = seeds + at_unif + 2 * i;
        if (unif_bits_ok(get_word(at))) {
            seeds[at_unif_pos] = i + 1;
            return value_at(at, &unif_value);
        }
    }
    return unif_slow();
}

// set.seed(s) arrives here with R's scrambled seed; the engine and the
// modes stay, both blocks start empty.
void user_unif_init(Int32 seed) { seed_words_from(static_cast<int32_t>(seed), false); }

int *user_unif_nseed(void) { return &n_seeds; }

int *user_unif_seedloc(void) { return seeds; }

// One standard normal. R keeps normal.kind = "user-supplied" when the
// uniform kind changes, so this first asks R's unif_rand() whether the
// uniform kind is still this generator: the block's position is marked, and
// user_unif_rand, finding the mark, answers without drawing. When it is,
// the normal comes from the normal block (the library's ziggurat). When it
// is not, the normal is drawn as R's "Inversion" kind draws it, from R's
// uniforms (the one just drawn and the next), so that set.seed() seeds it
// and the numbers are R's own.
double *user_norm_rand(void) {
    probing = true;
    probed_pos = seeds[at_unif_pos];
    seeds[at_unif_pos] = -1;
    double u = unif_rand();
    if (probing) {
        probing = false;
        seeds[at_unif_pos] = probed_pos;
        constexpr double big = 134217728;  // 2^27, as R's inversion
        u = static_cast<int>(big * u) + unif_rand();
        norm_value = Rf_qnorm5(u / big, 0.0, 1.0, 1, 0);
        return &norm_value;
    }
    int32_t i = seeds[at_norm_pos];
    if (!(static_cast<uint32_t>(i) < static_cast<uint32_t>(norm_block) &&
          norm_bits_ok(get_word(seeds + at_norm + 2 * i)))) {
        fill_norm();
        i = 0;
    }
    seeds[at_norm_pos] = i + 1;
    return value_at(seeds + at_norm + 2 * i, &norm_value);
}

// R's generator becomes a copy of ptr's generator (state and modes): R's
// uniforms continue as ptr's would. Called with R's kind user-supplied.
SEXP tess_r_rng_set_R(SEXP ptr) {
    tessary_rng *copy = tessary_duplicate(rng_arg(ptr));
    if (!copy) Rf_error("tessary: cannot copy the generator (out of memory)");
    GetRNGstate();
    const char *msg = take_generator(copy);
    tessary_free(copy);
    if (msg) Rf_error("%s", msg);
    PutRNGstate();
    return R_NilValue;
}

// A copy of R's generator's engine as a new tessary_rng, or NULL when R's
// seed words hold none. The values left in R's blocks are dropped, so that
// R continues as the copy does.
SEXP tess_r_rng_get_R(void) {
    GetRNGstate();
    if (!header_engine(seeds[at_header])) {
        PutRNGstate();
        return R_NilValue;
    }
    tessary_rng *rng = load_work();
    tessary_rng *copy = tessary_duplicate(rng);
    if (!copy) Rf_error("tessary: cannot copy the generator (out of memory)");
    seeds[at_unif_pos] = unif_block;
    seeds[at_norm_pos] = norm_block;
    SEXP out = PROTECT(wrap_rng(copy));
    PutRNGstate();
    UNPROTECT(1);
    return out;
}

}  // extern "C"

// At unload R's kinds must not point here any more: the namespace's unload
// hook gives R its previous kinds back; when the library goes without it
// (dyn.unload), any kind still user-supplied becomes R's default.
void release_r_rng() {
    SEXP kinds = PROTECT(Rf_lang1(Rf_install("RNGkind")));
    int failed = 0;
    SEXP now = R_tryEvalSilent(kinds, R_BaseEnv, &failed);
    if (!failed && TYPEOF(now) == STRSXP && XLENGTH(now) >= 2) {
        PROTECT(now);
        const bool unif = std::strcmp(CHAR(STRING_ELT(now, 0)), "user-supplied") == 0;
        const bool norm = std::strcmp(CHAR(STRING_ELT(now, 1)), "user-supplied") == 0;
        if (unif || norm) {
            SEXP def = PROTECT(Rf_mkString("default"));
            SEXP reset = PROTECT(Rf_lang3(Rf_install("RNGkind"), unif ? def : R_NilValue, norm ? def : R_NilValue));
            R_tryEvalSilent(reset, R_BaseEnv, &failed);
            UNPROTECT(2);
        }
        UNPROTECT(1);
    }
    UNPROTECT(1);
    tessary_free(work);
    work = nullptr;
}
