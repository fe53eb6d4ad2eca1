/*
 * tessary: fast, reproducible random numbers.
 *
 * One generator object, tessary_rng, drives every bit-generator engine
 * (tessary_engines() lists them) and every sampler. The same generator
 * state yields the same numbers on every platform: samplers consume the
 * engine's 64-bit words in a fixed order and compute with separately
 * rounded double operations.
 *
 * Conventions
 *   - Every operation on a generator returns true on success. On failure it
 *     returns false, leaves state, buffer and buffer position as they were and
 *     stores a constant message text that tessary_last_error() returns; a
 *     success clears the message. With a null generator an operation returns
 *     false and no message exists.
 *   - Data arguments come first and the generator last (the two mode switches
 *     take the generator first). Samplers take the output array, the count,
 *     their parameters, then the generator.
 *   - A generator is used by one thread at a time; distinct generators are
 *     independent. The library keeps no mutable global state.
 *   - A generator made with an unknown engine name is invalid: every operation
 *     that needs an engine refuses it with its own message, samplers with their
 *     "invalid arguments" message. tessary_deserialize() can make it valid.
 */
#ifndef TESSARY_H
#define TESSARY_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(_WIN32)
#  define TESSARY_API __declspec(dllexport)
#elif defined(__GNUC__)
#  define TESSARY_API __attribute__((visibility("default")))
#else
#  define TESSARY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, written here only: the build, the packages and
   the command-line tool take it from these lines, and the R package's
   DESCRIPTION is checked against them. tessary_version() gives the version
   of the library actually linked as a static string "MAJOR.MINOR.PATCH". */
#define TESSARY_VERSION_MAJOR 0
#define TESSARY_VERSION_MINOR 1
#define TESSARY_VERSION_PATCH 0
TESSARY_API const char *tessary_version(void);

#define TESSARY_STATE_WORDS 32
#define TESSARY_BUFFER_WORDS 144
#define TESSARY_IMAGE_BYTES 1432

typedef struct tessary_rng tessary_rng;

/* Engine refill: writes count words to out and advances the engine as many
   steps. The third argument is the generator, whose first member is the
   state area. */
typedef void (*tessary_refill_fn)(uint64_t *out, size_t count, tessary_rng *rng);

/* The generator object: one zero-filled heap block, 16-byte aligned. Copying
   the block copies the generator. Treat the fields as read-only. */
struct tessary_rng {
    uint64_t state[TESSARY_STATE_WORDS]; /* engine state; layout per engine   */
    int32_t engine_id;                   /* engine code; 0: an invalid rng   */
    int32_t pos;                         /* next unread buffer word, 0..144  */
    int32_t byte_offset;                 /* bytes used of word pos, 0..7     */
    const char *msg;                     /* last failure text, or NULL       */
    tessary_refill_fn refill;            /* NULL in an invalid generator     */
    bool full_mantissa;                  /* 53-bit instead of 52-bit doubles */
    bool bitexact;                       /* own exp/log instead of libm's    */
    uint64_t buf[TESSARY_BUFFER_WORDS];  /* engine output not yet handed out */
    int32_t threads;                     /* tessary_threads; 0 and 1: one    */
};

/* ---- Life cycle and engine listing --------------------------------------
 * Engine names are those tessary_engines() lists (case-insensitive; at most
 * 63 characters are compared); tessary_create(NULL) gives the default
 * engine, the first listed. The new generator is seeded from
 * operating-system entropy. NULL is returned only when memory runs out; an
 * unknown name yields an invalid generator (check tessary_last_error). */
TESSARY_API tessary_rng *tessary_create(const char *engine);
TESSARY_API void tessary_free(tessary_rng *rng);
TESSARY_API tessary_rng *tessary_duplicate(const tessary_rng *rng);
/* Size query with names == NULL: stores the number of engines in count and
   the field widths. Otherwise writes each name and description
   NUL-terminated into fields of name_width and desc_width bytes (count
   fields each), in listing order, the default engine first. */
TESSARY_API bool tessary_engines(char *names, char *descriptions, int *count,
                                 int *name_width, int *desc_width);
TESSARY_API const char *tessary_last_error(const tessary_rng *rng);

/* ---- Seeding ------------------------------------------------------------
 * Same seed and spawn key give the same state on every platform. The spawn
 * key may be NULL when its length is 0. */
TESSARY_API bool tessary_seed(int32_t seed, const uint32_t *spawn_key,
                              int spawn_key_len, tessary_rng *rng);
TESSARY_API bool tessary_randomize(tessary_rng *rng);

/* ---- Engine parameters, explicit state, mode switches -------------------
 * tessary_set_state takes the engine's state words (lane 0's four for the
 * eight-lane engines). It refuses the states an engine cannot run from, on
 * which the stream would be constant or repeat within a few words and
 * bounded draws would never finish: an all-zero xor-family or ranlux++
 * state, a ranlux++ state that is a multiple of its modulus 2^576 - 2^240 + 1
 * (0 and the modulus itself), an even pcg64 or cwg128 increment, and a
 * squares key of 0 or a multiple of 2^57 (tessary_squares_set_key refuses
 * those keys too). An image holding such a state is corrupt; seeding and
 * randomizing never leave one. */
TESSARY_API bool tessary_pcg64_set_inc(const uint64_t inc[2], tessary_rng *rng);
TESSARY_API bool tessary_cwg128_set_weyl(const uint64_t weyl[2], tessary_rng *rng);
TESSARY_API bool tessary_chacha_set_nonce(const uint32_t nonce[3], tessary_rng *rng);
TESSARY_API bool tessary_philox_set_key(const uint64_t key[2], tessary_rng *rng);
TESSARY_API bool tessary_squares_set_key(uint64_t key, tessary_rng *rng);
TESSARY_API bool tessary_sfc64_set_abc(const uint64_t abc[3], tessary_rng *rng);
TESSARY_API bool tessary_set_state(const uint64_t *words, int n, tessary_rng *rng);
/* The whole state area: TESSARY_STATE_WORDS words laid out as the engine
   keeps them (every lane of the eight-lane engines, parameters included),
   the words an image holds. tessary_get_state_area copies them into words;
   tessary_set_state_area loads such words as they are (no lanes derived,
   no steps run) and empties the buffer, as every state setter does. The
   buffered words are not part of the state: a generator loaded with the
   words read from another continues with the words that other one gives
   once its buffer is used up. A state the engine cannot run from is refused
   on any lane, as images are, with tessary_set_state's message for it
   ("tessary set_state: all-zero state is invalid", ...). Both keep the
   engine, the modes and the thread count. Refused: null words
   ("tessary get_state_area: invalid arguments", "tessary set_state_area:
   invalid arguments") and an invalid generator ("tessary get_state_area:
   invalid rng", "tessary set_state_area: invalid rng"). */
TESSARY_API bool tessary_get_state_area(uint64_t *words, tessary_rng *rng);
TESSARY_API bool tessary_set_state_area(const uint64_t *words, tessary_rng *rng);
TESSARY_API bool tessary_full_mantissa(tessary_rng *rng, bool enable);
TESSARY_API bool tessary_bitexact(tessary_rng *rng, bool enable);

/* ---- Threads for bulk fills ------------------------------------------------
 * tessary_threads lets the bulk samplers below split a large request over
 * up to `threads` threads (1, the default: the calling thread only; 0: as
 * many as std::thread::hardware_concurrency() reports, 1 when it reports
 * nothing; at most 1024). The count is kept in the generator: tessary_duplicate
 * copies it; seeding, state setting, jumps and images neither store nor
 * change it (an image loaded into a generator keeps that generator's count).
 * The numbers never depend on it: the values AND the generator afterwards
 * (state, buffer, buffer position, byte offset, images) are bit for bit those
 * of the one-thread call, for every count. A request is split only where
 * each thread gets at least TESSARY_THREAD_MIN_WORDS words of engine output
 * (2^22 values of the samplers with one word per value: starting a thread
 * and moving a copy of the generator cost about as much as drawing a million
 * uniforms, so smaller requests are faster on one thread), into parts of
 * equal size in order; each part runs on a copy of the generator moved to
 * the part's first word by tessary_advance_words, the calling thread taking
 * the first part, and the threads are created and joined within the call
 * (none keeps running). Engines that cannot advance (sfc64, sfc64simd,
 * cwg128) always draw on the calling thread, as does a request whose copies
 * or threads cannot be had (then on fewer threads, or one).
 * Samplers that use the threads: tessary_raw, tessary_uint8/16/32/64 (with
 * or without a bound), tessary_int, tessary_long_long, tessary_u01,
 * tessary_unif, tessary_norm, tessary_normal, tessary_exp (the ziggurats'
 * fast pass on the threads, then the slow elements in their one-thread
 * order), the transforms of those fills: tessary_lognormal, tessary_gumbel,
 * tessary_pareto, tessary_weibull, tessary_logistic, and the first stage of
 * tessary_skew_normal, tessary_cauchy and tessary_laplace; in the gamma
 * family (tessary_gamma, tessary_chi2, tessary_beta, tessary_t, tessary_f)
 * the normals and the boost of shapes below 1 (the rejection loop and the
 * second stages draw on the calling thread); weighted sampling with
 * replacement (tessary_alias_draw, tessary_choice with replace). Every other
 * sampler (the
 * discrete laws, the multivariate normal, the per-value functions) draws on
 * one thread.
 * Refused: a negative count or one above 1024 ("tessary threads: count must
 * be between 0 and 1024"); a null generator gives false. */
#define TESSARY_THREAD_MIN_WORDS 4194304
#define TESSARY_THREADS_MAX 1024
TESSARY_API bool tessary_threads(tessary_rng *rng, int threads);

/* ---- What a generator is -------------------------------------------------
 * tessary_get_info fills a tessary_info record: the engine by its name as
 * tessary_engines() lists it (a static text of the library) and by its code,
 * the number images store for it (from 1; a code never changes and is never
 * reused); the two mode switches; the thread count for bulk fills (1 for a
 * generator that never had one above 1 set; 0 given to tessary_threads was
 * stored as the machine's count); and the read cursor, as images store it:
 * pos, the next unread buffer word (0 to TESSARY_BUFFER_WORDS, which means
 * the buffer is used up and the next draw refills), and byte_offset, the
 * bytes already taken of that word (0 to 7; samplers of whole words drop
 * them). So TESSARY_BUFFER_WORDS - pos - (byte_offset > 0) whole words
 * remain to be handed out before the engine runs again. Refused: a null
 * record ("tessary get_info: info is null") and an invalid generator
 * ("tessary get_info: invalid rng"). */
typedef struct tessary_info {
    const char *engine;
    int32_t engine_code;
    int32_t threads;
    int32_t pos;
    int32_t byte_offset;
    bool full_mantissa;
    bool bitexact;
} tessary_info;
TESSARY_API bool tessary_get_info(tessary_info *info, tessary_rng *rng);

/* ---- Images: 1432 bytes, little-endian, version 1 ------------------------
 * tessary_serialize(NULL, &len, rng) stores the image size in len. */
TESSARY_API bool tessary_serialize(unsigned char *buffer, int *len, tessary_rng *rng);
TESSARY_API bool tessary_deserialize(const unsigned char *image, int len, tessary_rng *rng);

/* ---- Jump and advance ---------------------------------------------------- */
TESSARY_API bool tessary_jump(int p, tessary_rng *rng);
TESSARY_API bool tessary_advance(const uint64_t delta[2], tessary_rng *rng);
/* Moves the generator k = k[0] + 2^64 k[1] words ahead in its stream, to
   exactly where drawing and discarding k whole words would leave it (k calls
   of tessary_uint64(&w, 1, 0, rng)): same state, buffer, buffer position and
   byte offset, the same words and images afterwards. A partly used word
   (byte_offset != 0) is dropped first, as every sampler of whole words drops
   it, and is not counted in k; so k = 0 only drops such a word. Takes time
   O(log k) plus at most one refill of the buffer. Engines: the xor family
   (x256++simd, x256**simd, x256++, x256**, x128+, xoro++), pcg64, squares,
   philox, ranlux++ and chacha20. The counter engines wrap as their streams
   do: squares and philox modulo 2^64 counters or blocks, chacha20 modulo
   2^32 blocks (its nonce never changes). sfc64, sfc64simd and cwg128 are
   refused with "tessary advance_words: engine <name> cannot advance"; a null
   k with "tessary advance_words: k is null", an invalid generator with
   "tessary advance_words: invalid rng"; the generator is then unchanged. */
TESSARY_API bool tessary_advance_words(const uint64_t k[2], tessary_rng *rng);
/* Raw pcg64 arithmetic on state words 0-1: no checks, no message. */
TESSARY_API void pcg_jump(int p, tessary_rng *rng);
TESSARY_API void pcg_advance(const uint64_t delta[2], tessary_rng *rng);

/* ---- Raw bytes and integers ----------------------------------------------
 * bound 0 asks for the full range; bound b >= 1 for values in 0..b-1. */
TESSARY_API bool tessary_raw(unsigned char *out, size_t n, tessary_rng *rng);
TESSARY_API bool tessary_uint8(uint8_t *out, size_t n, uint8_t bound, tessary_rng *rng);
TESSARY_API bool tessary_uint16(uint16_t *out, size_t n, uint16_t bound, tessary_rng *rng);
TESSARY_API bool tessary_uint32(uint32_t *out, size_t n, uint32_t bound, tessary_rng *rng);
TESSARY_API bool tessary_uint64(uint64_t *out, size_t n, uint64_t bound, tessary_rng *rng);
/* Values in the closed range m..n. */
TESSARY_API bool tessary_int(int32_t *out, size_t len, int32_t m, int32_t n, tessary_rng *rng);
TESSARY_API bool tessary_long_long(long long *out, size_t len, long long m, long long n,
                                   tessary_rng *rng);
/* A permutation of 0..n-1 (nothing for n <= 0). */
TESSARY_API bool tessary_perm(int32_t *out, int32_t n, tessary_rng *rng);
/* k distinct values of 0..n-1, written in the order the method chooses them.
   Every set of k values is equally likely, but the order is not a uniform
   shuffle when k < n/2 (Floyd's method): the value at position i is drawn
   from 0..n-k+i (or is n-k+i itself), so it never exceeds n-k+i and the
   largest values come late; e.g. a sample of 3 from 10 never starts with 8
   or 9. For k >= n/2 (the reservoir method, also the fallback when Floyd's
   table cannot be allocated) the order is uniform. Shuffle the result when
   the order matters. */
TESSARY_API bool tessary_sample(int32_t *out, int32_t n, int32_t k, tessary_rng *rng);
/* k distinct values of 0..n-1 (0 <= k <= n, n up to 2^63 - 1) in a
   uniformly random order: every ordered k-tuple is equally likely. Each
   candidate is the value that tessary_long_long(&c, 1, 0, n - 1, rng) would
   draw at that point; a candidate already taken is dropped and the next one
   drawn, so the expected number of candidates is about n * ln(n / (n - k))
   (k of them when k is much smaller than n; for k near n prefer
   tessary_perm or tessary_sample where n fits an int32_t). A table of 2k to
   4k entries of 8 bytes is allocated first: "tessary sample_long: out of
   memory" when it cannot be, with the generator unchanged. */
TESSARY_API bool tessary_sample_long(long long *out, long long n, long long k, tessary_rng *rng);

/* ---- Continuous distributions --------------------------------------------
 * Parameters are refused when "parameter <= 0" holds, so NaN parameters pass
 * the checks and give NaN values. */
TESSARY_API bool tessary_u01(double *x, size_t len, tessary_rng *rng);
/* u * (b - a) + a for each uniform u, refused for a >= b. With finite bounds
   the values lie in [a, b): when b - a overflows the same map is taken at
   half scale and doubled, and a value that rounding makes b (an interval
   only a few doubles wide for its position, such as [1e15, 1e15 + 1)) is a
   instead, so that evenly spaced doubles all keep the same share. */
TESSARY_API bool tessary_unif(double *x, size_t len, double a, double b, tessary_rng *rng);
TESSARY_API bool tessary_norm(double *x, size_t len, tessary_rng *rng);
TESSARY_API bool tessary_normal(double *x, size_t len, double mu, double sigma,
                                tessary_rng *rng);
TESSARY_API bool tessary_exp(double *x, size_t len, double scale, tessary_rng *rng);
/* Single precision, for programs that keep floats. tessary_u01_f32: value i
   is (u >> 8) * 2^-24 for the i-th 32-bit value u that tessary_uint32 with
   bound 0 would hand out (the low half of a word, then its high half), so a
   multiple of 2^-24 in [0, 1); the generator is left as that call leaves it.
   tessary_norm_f32 and tessary_exp_f32: in blocks of TESSARY_F32_BLOCK
   values (the last one shorter), each block the values tessary_norm (or
   tessary_exp with scale 1) gives for that many values, rounded to the
   nearest float; the generator is left as those calls leave it. Neither
   full_mantissa nor bitexact changes these three; they draw on one thread.
   tessary_gamma_f32: the same with tessary_gamma's blocks (the same
   parameters, refused where tessary_gamma refuses them, and its modes;
   values beyond the float range become inf, values below it 0 or
   subnormal, as rounding gives). Messages: "invalid arguments to
   tessary_<name>" with the function's own name. */
#define TESSARY_F32_BLOCK 1024
TESSARY_API bool tessary_u01_f32(float *x, size_t len, tessary_rng *rng);
TESSARY_API bool tessary_norm_f32(float *x, size_t len, tessary_rng *rng);
TESSARY_API bool tessary_exp_f32(float *x, size_t len, tessary_rng *rng);
TESSARY_API bool tessary_gamma_f32(float *x, size_t len, double shape, double scale,
                                   tessary_rng *rng);
TESSARY_API bool tessary_lognormal(double *x, size_t len, double mu, double sigma,
                                   tessary_rng *rng);
TESSARY_API bool tessary_gumbel(double *x, size_t len, double mu, double beta,
                                tessary_rng *rng);
TESSARY_API bool tessary_pareto(double *x, size_t len, double xm, double alpha,
                                tessary_rng *rng);
TESSARY_API bool tessary_weibull(double *x, size_t len, double k, double lambda,
                                 tessary_rng *rng);
/* xi + omega * (delta |Z1| + c Z0), delta = alpha / sqrt(1 + alpha^2),
   c = 1 / sqrt(1 + alpha^2); where alpha^2 overflows, delta = sign(alpha)
   and c = 1 / |alpha|, their values to double precision. */
TESSARY_API bool tessary_skew_normal(double *x, size_t len, double xi, double omega,
                                     double alpha, tessary_rng *rng);
/* Streams: the values of one call of n of a ziggurat law, handed out a
   part at a time, for draws too large to hold. The values and the generator
   afterwards are bit for bit those of the call tessary_<law>(x, n, params...,
   rng): law "norm" (no parameters), "normal" (mu, sigma), "exp" (scale),
   "lognormal" (mu, sigma), "pareto" (xm, alpha) or "weibull" (k, lambda),
   params[0..n_params) in the function's order. Such a call finishes the
   elements whose first word fails the ziggurat's fast test after its whole
   block of n words, so its first values are not those of a shorter call,
   and consecutive shorter calls do not give its values.
   tessary_stream_open draws from the generator exactly what the call
   draws (the block, then the slow elements' words) and leaves it where the
   call leaves it; it keeps the values of the slow elements (8 bytes each,
   about 1.5 % of the normals and 2.2 % of the exponentials) and a duplicate
   of the generator as it was. It takes about the time of the call, on the
   calling thread whatever tessary_threads says. The mode switches are read
   there (bitexact for lognormal, pareto and weibull); the generator may
   then be used, changed or freed without changing the stream's values.
   Refused, with NULL and the generator unchanged: a null law ("tessary
   stream_open: law is null"), a name not listed ("tessary stream_open:
   unknown law"), n_params not the law's count ("tessary stream_open: wrong
   number of parameters"), null params with n_params > 0 ("tessary
   stream_open: params is null"), parameters or a generator the law's
   function refuses (its message: "invalid arguments to tessary_normal",
   ...), no memory ("tessary stream_open: out of memory"); a null generator
   gives NULL and no message. On success the message is cleared.
   tessary_stream_next writes the next len values (any len, 0 included; the
   values of one call whatever the parts) and takes no words of any
   generator; false, nothing written, for a null stream, a null x with
   len > 0 or len above the values left. tessary_stream_close frees the
   stream (NULL: nothing); closed before its end, it leaves the generator
   as open left it, after the whole call. A stream is used by one thread at
   a time. */
typedef struct tessary_stream tessary_stream;
TESSARY_API tessary_stream *tessary_stream_open(const char *law, const double *params, int n_params,
                                                uint64_t n, tessary_rng *rng);
TESSARY_API bool tessary_stream_next(double *x, size_t len, tessary_stream *s);
TESSARY_API void tessary_stream_close(tessary_stream *s);
/* Gamma family. A NaN shape, df, a, b, d1 or d2 never hangs: the call draws
   the normals of its first stage (what tessary_norm draws for n values) and
   returns true with every value NaN. Infinite parameters keep the
   arithmetic's results (gamma and chi2 give +inf; t, F and beta with a = inf
   give inf/inf = NaN). With a scale near the top of the range a gamma value
   is infinite only where the true value lies beyond it.
   Beta, t and F are the ratios X / (X + Y) (clamped to [2^-1022, 1 - 2^-52]),
   Z / sqrt(W / df) and (X d2) / (Y d1). A ratio with a gamma variate below
   2^-1022 (tiny shapes, where it has lost its digits or become 0) is taken
   in log space from the same words; an F ratio whose products leave the
   normal range (huge or tiny degrees of freedom) is taken on mantissas and
   exponents apart, a beta sum X + Y that overflows at half scale. Every
   other value is the plain formula's. So finite parameters never give a NaN
   beta or F value, beta(0.001, 0.001) is about half 2^-1022 and half
   1 - 2^-52, and a t or F value is infinite or 0 only where the true value
   lies beyond the double range. */
TESSARY_API bool tessary_gamma(double *x, uint64_t n, double shape, double scale,
                               tessary_rng *rng);
TESSARY_API bool tessary_chi2(double *x, uint64_t n, double df, tessary_rng *rng);
TESSARY_API bool tessary_beta(double *x, uint64_t n, double a, double b, tessary_rng *rng);
TESSARY_API bool tessary_t(double *x, uint64_t n, double df, tessary_rng *rng);
TESSARY_API bool tessary_f(double *x, uint64_t n, double d1, double d2, tessary_rng *rng);

/* Location-scale laws: a finite location and a positive finite scale, else
   refused (invalid arguments). Cauchy: location + scale * Z0 / Z1, all Z0
   of the call first, then the Z1 in blocks of 128 (no exp or log: the same
   bits everywhere). Logistic: location + scale * log(u / (1 - u)), one
   uniform per value (52- or 53-bit as full_mantissa says), log as bitexact
   says. Laplace: location + scale * (+-E): all exponentials E first, then
   one whole word per 64 values whose bit j (least significant first) makes
   value 64 w + j negative (no exp or log: the same bits everywhere). */
TESSARY_API bool tessary_cauchy(double *x, size_t len, double location, double scale,
                                tessary_rng *rng);
TESSARY_API bool tessary_logistic(double *x, size_t len, double location, double scale,
                                  tessary_rng *rng);
TESSARY_API bool tessary_laplace(double *x, size_t len, double location, double scale,
                                 tessary_rng *rng);

/* Multivariate normal: n draws of dimension d from mean mu (NULL: zero) and
   covariance Sigma (lower triangle read), or from a factor L when Sigma is
   NULL. transp "N": X is n x d, row i is draw i; "T": X is d x n. A NaN or
   infinite entry in Sigma's lower triangle is refused (invalid arguments).
   A Sigma that is not positive definite is factorised with pivoting, which
   stops at the first pivot not above 1e-14 times the largest diagonal entry
   when that entry is below 1, and not above 1e-14 otherwise; an indefinite
   Sigma draws from the factor found up to there. */
TESSARY_API bool tessary_mvn(const char *transp, const double *mu, const double *Sigma,
                             int d, size_t n, double *X, int ldX, double *L,
                             tessary_rng *rng);

/* ---- Discrete distributions and weighted sampling ------------------------
 * Counts are int64_t. Every integer result is the same on every platform
 * whatever bitexact and full_mantissa say: the algorithms take whole 64-bit
 * words (a partly used word is dropped first) and use the library's own exp
 * and log. Uniforms u are the top 53 bits of a word times 2^-53, in [0, 1).
 * Like the other samplers of whole words, every call first drops a partly
 * used word, even one that then draws nothing. Degenerate parameters (lambda
 * 0, p 0 or 1, size 0, ...) give their one value and take no words. docs/discrete.md states each method, when it is
 * chosen and the words it takes.
 *
 * Fixed-parameter calls choose per call: the table method when the call
 * asks for at least 64 + 8 sd values (sd the law's standard deviation) and
 * sd <= 2048, otherwise a per-value algorithm. The values therefore depend
 * on n: one call for 2n values is not two calls for n.
 *
 * Table method: an alias table over the bulk (the values whose probability
 * is at least 2^-40 of the mode's), one word per value, each probability an
 * integer multiple of 2^-64 within 2^-64 of the exact one; the tails beyond
 * the bulk (infinite ones included) are escape entries, drawn exactly by a
 * geometric envelope with rejection (a few more words, about once in 10^12
 * values). */

/* Poisson(lambda), 0 <= lambda <= 2^60. Per value: inversion by sequential
   search for lambda < 10 (one word per value), transformed rejection (PTRS)
   from 10 on (two words per attempt). _each: value i with lambda[i], as
   tessary_poisson_v with lambda_len = n draws it (equal lambdas are one
   tessary_poisson call, ...), a NaN lambda refused like any other outside
   [0, 2^60]. */
TESSARY_API bool tessary_poisson(int64_t *x, size_t n, double lambda, tessary_rng *rng);
TESSARY_API bool tessary_poisson_each(int64_t *x, size_t n, const double *lambda,
                                      tessary_rng *rng);
/* Geometric: failures before the first success, success probability p in
   [2^-57, 1] (so that every value fits). Per value: floor(log u / log(1 - p))
   with u in (0, 1], one word per value. */
TESSARY_API bool tessary_geometric(int64_t *x, size_t n, double p, tessary_rng *rng);
/* Binomial(size, p), 0 <= size <= 2^53, 0 <= p <= 1; p > 1/2 is drawn as
   size minus a draw with 1 - p. Per value: inversion for size min(p, 1-p)
   < 10 (one word per value), BTRD beyond (one word per attempt, two for an
   attempt outside its immediate-acceptance band). _each: value i with
   size[i] and p[i], as tessary_binomial_v with size_len = p_len = n draws
   it, a NaN p refused like any other outside [0, 1]. */
TESSARY_API bool tessary_binomial(int64_t *x, size_t n, int64_t size, double p, tessary_rng *rng);
TESSARY_API bool tessary_binomial_each(int64_t *x, size_t n, const int64_t *size, const double *p,
                                       tessary_rng *rng);

/* Negative binomial: failures before the size-th success, size real and
   > 0, success probability p in (0, 1] or mean mu >= 0 (p = size / (size +
   mu)); the mean at most 2^60. Per value: the gamma-Poisson mixture in
   blocks of 128 values (the gamma fill of the block's rates, with the
   library's own kernels whatever bitexact says, then the block's Poisson
   draws); a rate above 2^60 gives INT64_MAX. Where the scale (1 - p) / p
   overflows (p below 1 / DBL_MAX, only with sizes below 2^-964) the rates
   are made from the gamma variates' logs, with the same words; such a law
   gives 0 but with a probability below 2^-950. */
TESSARY_API bool tessary_nbinom(int64_t *x, size_t n, double size, double p, tessary_rng *rng);
TESSARY_API bool tessary_nbinom_mu(int64_t *x, size_t n, double size, double mu, tessary_rng *rng);
/* Hypergeometric: white balls among k drawn without replacement from m
   white and nb black (m, nb, k >= 0, m + nb <= 2^53, k <= m + nb). Per
   value, after the symmetries that make the white balls and the sample each
   at most half the urn: inversion while the mean is below 10 (one word per
   value), ratio of uniforms beyond (two words per attempt). */
TESSARY_API bool tessary_hyper(int64_t *x, size_t n, int64_t m, int64_t nb, int64_t k,
                               tessary_rng *rng);
/* Multinomial: n draws of k counts summing to size (0 <= size <= 2^53),
   draw i in x[i k .. i k + k - 1]; p: k finite weights >= 0, not all 0,
   normalised by their sum W. The method depends on size against k:
   - size <= 16 k: each draw counts size draws from the weights' alias table
     (one whole word each; weight j holds round(p_j 2^64 / W) of the 2^64
     words, as tessary_choice with replacement);
   - 16 k < size <= 16 k^2: independent Poisson counts of means
     lambda p_j / W, lambda = size - 2 sqrt(size), in component order (per
     value as tessary_poisson draws them: inversion below 10, one word per
     value; two words per attempt beyond; none where the mean is 0); a draw whose
     running sum passes size starts over; then the size - S left (S the
     sum) are counted from the alias table as above, one word each;
   - beyond: one per-value binomial per component on what the earlier ones
     left (its share p_j over the sum of p_j..p_k-1), until nothing is left;
     the last component takes the rest.
   Exact up to the 2^-64 granularity of the alias table. Where a sum of
   weights overflows, the shares are those of the weights times 2^-64 (the
   same ratios). With one weight above 0 or size 0, every draw is the same
   and takes no words. */
TESSARY_API bool tessary_multinomial(int64_t *x, size_t n, int64_t size, const double *p,
                                     int32_t k, tessary_rng *rng);
/* Multinomial draws with a size per draw: draw i (its k counts in x[i k ..])
   has size size[i % size_len], as R recycles, and the same weights p. Draw i
   is exactly what tessary_multinomial(x + i k, 1, size[i % size_len], p, k,
   rng) would give at that point of the stream, and a run of draws of equal
   size is one such call for the run (which gives the same numbers). Every
   size used must lie in [0, 2^53] and the weights be as above, else the call
   is refused with tessary_multinomial's message, nothing drawn; size_len 0
   or a null size is refused when n > 0. */
TESSARY_API bool tessary_multinomial_v(int64_t *x, size_t n, const int64_t *size, size_t size_len,
                                       const double *p, int32_t k, tessary_rng *rng);
/* Dirichlet: n vectors of k components (draw i in x[i k ..]), every alpha
   finite and > 0. In blocks of 128 draws, a gamma fill of the block per
   component in order (as tessary_gamma with scale 1), then each draw
   divided by its sum; where a variate lies below 2^-1022 (tiny alphas) the
   shares come from the variates' logs. Continuous: exp and log as bitexact
   says, like the gamma family. */
TESSARY_API bool tessary_dirichlet(double *x, size_t n, const double *alpha, int32_t k,
                                   tessary_rng *rng);

/* Weighted sampling of indices 0..k-1 (k >= 1) with weights that are
   finite, >= 0 and not all 0 (refused otherwise).
   With replacement: an alias table in which weight i holds round(w_i 2^64 /
   W) of the 2^64 words (W the weights' sum in index order; the largest
   weight what rounding leaves), so each probability is within 2^-64 of the
   exact one and a weight below 2^-65 W never comes up; one whole word per
   value, drawn from the table even when one weight holds every word.
   tessary_alias_create prepares the table for repeated draws (NULL with the
   message in *error, when error is not NULL, for invalid weights or no
   memory); tessary_alias_draw draws from it exactly as tessary_choice with
   replace draws from the same weights. A table is read-only while drawing
   and may be shared between threads.
   Without replacement: the sequential law (each value taken with
   probability proportional to its weight among those not yet taken), the
   values in the order taken; n must not exceed the number of weights above
   0. Run as an exponential race on blocks of 64 weights: the standard
   exponential fill of one value per block (the first times), then rounds of
   256 values (fewer in the last): the exponential fill of the round's values
   (each the next time of its value's block), then one word per value for
   the value within its block. n = 0 draws nothing. The law holds for
   weights anywhere in the double range, subnormal ones and sums that
   overflow included (a block is summed at a power-of-two scale of its own
   where its sum leaves [2^-960, 2^960], and times run on past the double
   range): equal weights are equally likely to come first wherever they
   lie. */
typedef struct tessary_alias tessary_alias;
TESSARY_API tessary_alias *tessary_alias_create(const double *w, int32_t k, const char **error);
TESSARY_API void tessary_alias_free(tessary_alias *table);
TESSARY_API bool tessary_alias_draw(int32_t *x, size_t n, const tessary_alias *table,
                                    tessary_rng *rng);
TESSARY_API bool tessary_choice(int32_t *x, size_t n, const double *w, int32_t k, bool replace,
                                tessary_rng *rng);

/* ---- Parameters per value ------------------------------------------------
 * tessary_<law>_v draws n values of a law whose parameters are arrays, each
 * with its own length (at least 1): value i takes element i mod len of every
 * array, as R recycles its vector arguments (an array of one element is one
 * parameter for all values; arrays longer than n use their first n).
 *
 * The numbers depend on the request alone (n and the parameter arrays'
 * elements and lengths), never on the front end that makes it: the library
 * chooses the method from the data, and docs/reproducibility.md
 * ("Parameters per value") states the rule, thresholds included:
 *   - every value takes the same valid parameters: one call of the law's
 *     scalar function for the n values (tessary_normal, tessary_poisson, ...),
 *     so arrays of equal elements give exactly what one parameter gives;
 *   - otherwise the request is made in pieces of TESSARY_V_PIECE values, in
 *     order, and each piece by the first of these that applies to it: equal
 *     parameters (one scalar call); for the integers and the discrete laws,
 *     whose scalar calls use tables, a short period of recycling (one scalar
 *     call per position of the period); for the discrete laws, few distinct
 *     parameter sets (one scalar call per set, in order of first
 *     appearance); else the law's
 *     method per value (standard variates transformed value by value, the
 *     gamma family's per-value batches, the discrete laws' cells).
 *
 * Refused elements. An element is refused where it is NaN or outside the
 * law's domain (stated with each law in docs/reproducibility.md; R's rules
 * for its r* functions). Degenerate elements are not refused: they give the
 * law's limiting value as R does (a scale of 0 gives the location, ...).
 *   - status NULL: a refused element other than NaN used by some value fails
 *     the call ("tessary_<law>_v: <parameter> ..." naming the parameter),
 *     nothing drawn, the generator unchanged; a value with a NaN element is
 *     NaN (doubles) or TESSARY_NA_COUNT (counts) and takes no words.
 *   - status not NULL (n bytes): on entry status[i] != 0 marks value i as not
 *     to be drawn (a front end's own refusal, such as R's NA bounds); on
 *     return status[i] is 0 for a value drawn and 1 for a value not drawn
 *     (marked on entry, or with a refused element). A value not drawn is NaN,
 *     TESSARY_NA_COUNT or TESSARY_NA_INT32 and takes no words: the values
 *     drawn are exactly those of the request made of them alone. The call
 *     then fails only for invalid arguments as a whole (a NULL array where n
 *     > 0, a length of 0) or for lack of memory.
 * Counts (the discrete laws) are int64_t; a value of the law that does not
 * fit is refused like the scalar call refuses it. */
#define TESSARY_V_PIECE 1048576
#define TESSARY_NA_COUNT INT64_MIN
#define TESSARY_NA_INT32 INT32_MIN

/* Integers in the closed range [m_i, n_i]; refused where m_i > n_i. On the
   path per value each value is the draw of a one-value tessary_int call, in
   value order (so a run of equal bounds gives one call's values); a short
   period of bounds takes one tessary_int call per position. */
TESSARY_API bool tessary_int_v(int32_t *x, size_t len, const int32_t *m, size_t m_len,
                               const int32_t *n, size_t n_len, unsigned char *status,
                               tessary_rng *rng);
TESSARY_API bool tessary_unif_v(double *x, size_t n, const double *a, size_t a_len,
                                const double *b, size_t b_len, unsigned char *status,
                                tessary_rng *rng);
TESSARY_API bool tessary_normal_v(double *x, size_t n, const double *mu, size_t mu_len,
                                  const double *sigma, size_t sigma_len, unsigned char *status,
                                  tessary_rng *rng);
TESSARY_API bool tessary_exp_v(double *x, size_t n, const double *scale, size_t scale_len,
                               unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_lognormal_v(double *x, size_t n, const double *mu, size_t mu_len,
                                     const double *sigma, size_t sigma_len,
                                     unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_gumbel_v(double *x, size_t n, const double *mu, size_t mu_len,
                                  const double *beta, size_t beta_len, unsigned char *status,
                                  tessary_rng *rng);
TESSARY_API bool tessary_pareto_v(double *x, size_t n, const double *xm, size_t xm_len,
                                  const double *alpha, size_t alpha_len, unsigned char *status,
                                  tessary_rng *rng);
TESSARY_API bool tessary_weibull_v(double *x, size_t n, const double *k, size_t k_len,
                                   const double *lambda, size_t lambda_len,
                                   unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_skew_normal_v(double *x, size_t n, const double *xi, size_t xi_len,
                                       const double *omega, size_t omega_len,
                                       const double *alpha, size_t alpha_len,
                                       unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_cauchy_v(double *x, size_t n, const double *location,
                                  size_t location_len, const double *scale, size_t scale_len,
                                  unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_logistic_v(double *x, size_t n, const double *location,
                                    size_t location_len, const double *scale, size_t scale_len,
                                    unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_laplace_v(double *x, size_t n, const double *location,
                                   size_t location_len, const double *scale, size_t scale_len,
                                   unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_gamma_v(double *x, size_t n, const double *shape, size_t shape_len,
                                 const double *scale, size_t scale_len, unsigned char *status,
                                 tessary_rng *rng);
TESSARY_API bool tessary_chi2_v(double *x, size_t n, const double *df, size_t df_len,
                                unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_beta_v(double *x, size_t n, const double *a, size_t a_len,
                                const double *b, size_t b_len, unsigned char *status,
                                tessary_rng *rng);
TESSARY_API bool tessary_t_v(double *x, size_t n, const double *df, size_t df_len,
                             unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_f_v(double *x, size_t n, const double *d1, size_t d1_len,
                             const double *d2, size_t d2_len, unsigned char *status,
                             tessary_rng *rng);
TESSARY_API bool tessary_poisson_v(int64_t *x, size_t n, const double *lambda, size_t lambda_len,
                                   unsigned char *status, tessary_rng *rng);
TESSARY_API bool tessary_geometric_v(int64_t *x, size_t n, const double *p, size_t p_len,
                                     unsigned char *status, tessary_rng *rng);
/* size: whole numbers in [0, 2^53] (as doubles). */
TESSARY_API bool tessary_binomial_v(int64_t *x, size_t n, const double *size, size_t size_len,
                                    const double *p, size_t p_len, unsigned char *status,
                                    tessary_rng *rng);
TESSARY_API bool tessary_nbinom_v(int64_t *x, size_t n, const double *size, size_t size_len,
                                  const double *p, size_t p_len, unsigned char *status,
                                  tessary_rng *rng);
TESSARY_API bool tessary_nbinom_mu_v(int64_t *x, size_t n, const double *size, size_t size_len,
                                     const double *mu, size_t mu_len, unsigned char *status,
                                     tessary_rng *rng);
/* m, nb, k: whole numbers (as doubles), m + nb <= 2^53, k <= m + nb. */
TESSARY_API bool tessary_hyper_v(int64_t *x, size_t n, const double *m, size_t m_len,
                                 const double *nb, size_t nb_len, const double *k, size_t k_len,
                                 unsigned char *status, tessary_rng *rng);

/* Cholesky factorisation with complete pivoting of a positive semidefinite
   matrix (the LAPACK dpstrf computation, scalars by value). */
TESSARY_API void tessary_dpstrf(const char *uplo, int n, double *A, int lda, int *piv,
                                int *rank, double tol, double *work, int *info);

#ifdef __cplusplus
}
#endif

#endif /* TESSARY_H */
