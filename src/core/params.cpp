// Engine parameters (increments, keys, nonce, sfc64 words), explicit state
// loading and reading (given words, or the whole state area) and the two
// sampler mode switches.
#include <cstring>

#include "core/internal.h"
#include "engines/engines.h"

namespace tessary_impl {

namespace {

const char msg_pcg_args[] = "tessary pcg64_set_inc: invalid arguments";
const char msg_pcg_engine[] = "tessary pcg64_set_inc: engine is not pcg64";
const char msg_pcg_even[] = "tessary pcg64_set_inc: increment must be odd";
const char msg_cwg_args[] = "tessary cwg128_set_weyl: invalid arguments";
const char msg_cwg_engine[] = "tessary cwg128_set_weyl: engine is not cwg128";
const char msg_cwg_even[] = "tessary cwg128_set_weyl: Weyl increment must be odd";
const char msg_chacha_args[] = "tessary chacha_set_nonce: invalid arguments";
const char msg_chacha_engine[] = "tessary chacha_set_nonce: engine is not chacha20";
const char msg_philox_args[] = "tessary philox_set_key: invalid arguments";
const char msg_philox_engine[] = "tessary philox_set_key: engine is not philox";
const char msg_squares_engine[] = "tessary squares_set_key: engine is not squares64";
const char msg_squares_zero[] = "tessary squares_set_key: key must be non-zero";
const char msg_squares_period[] = "tessary squares_set_key: key must not be a multiple of 2^57";
const char msg_sfc_args[] = "tessary sfc64_set_abc: invalid arguments";
const char msg_sfc_engine[] = "tessary sfc64_set_abc: engine is not sfc64";
const char msg_state_args[] = "tessary set_state: invalid arguments";
const char msg_state_invalid[] = "tessary set_state: invalid rng";
const char msg_state_count[] = "tessary set_state: wrong nstate for this engine";
const char msg_get_area_args[] = "tessary get_state_area: invalid arguments";
const char msg_get_area_invalid[] = "tessary get_state_area: invalid rng";
const char msg_set_area_args[] = "tessary set_state_area: invalid arguments";
const char msg_set_area_invalid[] = "tessary set_state_area: invalid rng";
const char msg_mantissa_invalid[] = "tessary full_mantissa: invalid rng";
const char msg_bitexact_invalid[] = "tessary bitexact: invalid rng";

// sfc64 steps run after new a, b, c are set, to mix them before output.
constexpr int sfc64_setter_steps = 18;
// cwg128 steps run after a new Weyl increment is set.
constexpr int cwg128_setter_steps = 96;

// Common frame of the parameter setters, up to the value check: a null
// value pointer is refused (never read) before the engine is looked at.
bool setter_may_proceed(tessary_rng *rng, const void *value, int32_t engine, const char *msg_args,
                        const char *msg_engine) {
    if (!value) {
        rng->msg = msg_args;
        return false;
    }
    if (rng->engine_id != engine) {
        rng->msg = msg_engine;
        return false;
    }
    return true;
}

bool setter_done(tessary_rng *rng) {
    discard_buffer(rng);
    rng->msg = nullptr;
    return true;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_pcg64_set_inc(const uint64_t inc[2], tessary_rng *rng) {
    if (!rng) return false;
    if (!setter_may_proceed(rng, inc, eng_pcg64, msg_pcg_args, msg_pcg_engine)) return false;
    if ((inc[0] & 1) == 0) {
        rng->msg = msg_pcg_even;
        return false;
    }
    rng->state[2] = inc[0];
    rng->state[3] = inc[1];
    return setter_done(rng);
}

bool tessary_cwg128_set_weyl(const uint64_t weyl[2], tessary_rng *rng) {
    if (!rng) return false;
    if (!setter_may_proceed(rng, weyl, eng_cwg128, msg_cwg_args, msg_cwg_engine)) return false;
    if ((weyl[0] & 1) == 0) {
        rng->msg = msg_cwg_even;
        return false;
    }
    rng->state[0] = weyl[0];
    rng->state[1] = weyl[1];
    cwg128_steps(rng->state, cwg128_setter_steps);
    return setter_done(rng);
}

bool tessary_chacha_set_nonce(const uint32_t nonce[3], tessary_rng *rng) {
    if (!rng) return false;
    if (!setter_may_proceed(rng, nonce, eng_chacha20, msg_chacha_args, msg_chacha_engine))
        return false;
    // 32-bit words 8 and 9 are state word 4; word 10 is the low half of
    // state word 5, whose high half is the block counter.
    rng->state[4] = static_cast<uint64_t>(nonce[0]) | static_cast<uint64_t>(nonce[1]) << 32;
    rng->state[5] = (rng->state[5] & 0xffffffff00000000ULL) | nonce[2];
    return setter_done(rng);
}

bool tessary_philox_set_key(const uint64_t key[2], tessary_rng *rng) {
    if (!rng) return false;
    if (!setter_may_proceed(rng, key, eng_philox, msg_philox_args, msg_philox_engine)) return false;
    rng->state[4] = key[0];
    rng->state[5] = key[1];
    return setter_done(rng);
}

bool tessary_squares_set_key(uint64_t key, tessary_rng *rng) {
    if (!rng) return false;
    if (rng->engine_id != eng_squares) {
        rng->msg = msg_squares_engine;
        return false;
    }
    // Key 0 makes every squares64 word 0: bounded draws would reject for ever.
    if (key == 0) {
        rng->msg = msg_squares_zero;
        return false;
    }
    // A multiple of 2^57 repeats its words within 128 counters.
    if (!squares_key_usable(key)) {
        rng->msg = msg_squares_period;
        return false;
    }
    rng->state[1] = key;
    return setter_done(rng);
}

bool tessary_sfc64_set_abc(const uint64_t abc[3], tessary_rng *rng) {
    if (!rng) return false;
    if (!setter_may_proceed(rng, abc, eng_sfc64, msg_sfc_args, msg_sfc_engine)) return false;
    rng->state[0] = abc[0];
    rng->state[1] = abc[1];
    rng->state[2] = abc[2];
    for (int i = 0; i < sfc64_setter_steps; i++) sfc64_transition(rng->state);
    return setter_done(rng);
}

bool tessary_set_state(const uint64_t *words, int n, tessary_rng *rng) {
    if (!rng) return false;
    rng->msg = nullptr;
    if (!words || n < 0) {
        rng->msg = msg_state_args;
        return false;
    }
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_state_invalid;
        return false;
    }
    const int count = row->state_words < 1 ? 1 : row->state_words;
    if (n != count) {
        rng->msg = msg_state_count;
        return false;
    }
    // The engine's rule on states (its row; the rule in its own file).
    if (const char *fault = state_fault(*row, words, false)) {
        rng->msg = fault;
        return false;
    }
    // chacha20's twelve 32-bit words are the six given words in memory
    // order, so a plain copy places key, nonce and counter.
    std::memcpy(rng->state, words, sizeof(uint64_t) * static_cast<size_t>(n));
    if (row->spread) row->spread(rng->state);
    discard_buffer(rng);
    return true;
}

bool tessary_get_state_area(uint64_t *words, tessary_rng *rng) {
    if (!rng) return false;
    if (!words) {
        rng->msg = msg_get_area_args;
        return false;
    }
    if (!engine_by_id(rng->engine_id)) {
        rng->msg = msg_get_area_invalid;
        return false;
    }
    std::memcpy(words, rng->state, sizeof rng->state);
    rng->msg = nullptr;
    return true;
}

// The stored form, as images load it: the engine's rule on every lane.
bool tessary_set_state_area(const uint64_t *words, tessary_rng *rng) {
    if (!rng) return false;
    if (!words) {
        rng->msg = msg_set_area_args;
        return false;
    }
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_set_area_invalid;
        return false;
    }
    if (const char *fault = state_fault(*row, words, true)) {
        rng->msg = fault;
        return false;
    }
    std::memcpy(rng->state, words, sizeof rng->state);
    discard_buffer(rng);
    rng->msg = nullptr;
    return true;
}

bool tessary_full_mantissa(tessary_rng *rng, bool enable) {
    if (!rng) return false;
    if (!engine_by_id(rng->engine_id)) {
        rng->msg = msg_mantissa_invalid;
        return false;
    }
    rng->full_mantissa = enable;
    rng->msg = nullptr;
    return true;
}

bool tessary_bitexact(tessary_rng *rng, bool enable) {
    if (!rng) return false;
    if (!engine_by_id(rng->engine_id)) {
        rng->msg = msg_bitexact_invalid;
        return false;
    }
    rng->bitexact = enable;
    rng->msg = nullptr;
    return true;
}

}  // extern "C"
