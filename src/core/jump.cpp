// Jumps of 2^p steps, the advance by any 128-bit step count and the advance
// by any number of words, by the rules in the engine's row (the tables and
// the arithmetic live in the engine files).
#include <cstdio>
#include <string>
#include <vector>

#include "core/internal.h"
#include "engines/engines.h"

namespace tessary_impl {

namespace {

const char msg_jump_invalid[] = "tessary_jump: invalid rng";
const char msg_adv_invalid[] = "tessary advance: invalid rng";
const char msg_adv_null[] = "tessary advance: delta is null";

// "a", "a and b", "a, b and c".
std::string spoken_list(const std::vector<std::string> &items) {
    std::string out;
    for (size_t i = 0; i < items.size(); i++) {
        if (i) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// The refusals of the engines that cannot jump or advance name those that
// can, from the table: the engines that jump by any exponent first, then
// those with a set of exponents, in table order, a family once under its
// name. Built once; the text lives as long as the library.
const char *msg_jump_engine() {
    static const std::string text = [] {
        std::vector<std::string> names;
        for (bool any_exponent : {true, false})
            for (const engine_row &row : engine_table) {
                if (!row.jumps || (row.jumps->exponents == nullptr) != any_exponent) continue;
                const std::string name = row.jumps->listed_as ? row.jumps->listed_as : row.name;
                bool listed = false;
                for (const std::string &n : names) listed = listed || n == name;
                if (!listed) names.push_back(name);
            }
        return "tessary_jump: only supported for " + spoken_list(names);
    }();
    return text.c_str();
}

const char *msg_adv_engine() {
    static const std::string text = [] {
        std::vector<std::string> names;
        for (const engine_row &row : engine_table)
            if (row.advance) names.push_back(row.name);
        return "tessary advance: only supported for " + spoken_list(names);
    }();
    return text.c_str();
}

const char msg_words_invalid[] = "tessary advance_words: invalid rng";
const char msg_words_null[] = "tessary advance_words: k is null";

// "tessary advance_words: engine <name> cannot advance" for the row's engine,
// the texts made once from the table.
const char *msg_cannot_advance(const engine_row &row) {
    struct texts {
        char text[engine_count][128];
        texts() {
            for (int i = 0; i < engine_count; i++)
                std::snprintf(text[i], sizeof text[i], "tessary advance_words: engine %s cannot advance",
                              engine_table[i].name);
        }
    };
    static const texts all;
    return all.text[&row - engine_table];
}

// q = n / d for a 128-bit n (low word first) and 0 < d < 2^32; gives n mod d.
uint32_t divide_small(const uint64_t n[2], uint32_t d, uint64_t q[2]) {
    q[1] = n[1] / d;
    uint64_t r = n[1] % d;
    const uint64_t t1 = (r << 32) | (n[0] >> 32);
    r = t1 % d;
    const uint64_t t0 = (r << 32) | (n[0] & 0xffffffffULL);
    q[0] = (t1 / d) << 32 | (t0 / d);
    return static_cast<uint32_t>(t0 % d);
}

// The table of p in the rule (nullptr when it needs none), or false when the
// rule does not support p.
bool find_jump(const jump_rule &rule, int p, const uint64_t **table) {
    *table = nullptr;
    if (!rule.exponents) return p >= 0 && p < rule.count;
    for (int i = 0; i < rule.count; i++)
        if (rule.exponents[i] == p) {
            *table = rule.tables + static_cast<size_t>(i) * static_cast<size_t>(rule.table_words);
            return true;
        }
    return false;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

void pcg_jump(int p, tessary_rng *rng) { pcg64_jump(rng->state, p, nullptr); }

void pcg_advance(const uint64_t delta[2], tessary_rng *rng) { pcg64_advance(rng->state, delta); }

bool tessary_jump(int p, tessary_rng *rng) {
    if (!rng) return false;
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_jump_invalid;
        return false;
    }
    rng->msg = nullptr;
    if (!row->jumps) {
        rng->msg = msg_jump_engine();
        return false;
    }
    const uint64_t *table;
    if (!find_jump(*row->jumps, p, &table)) {
        rng->msg = row->jumps->unsupported;
        return false;
    }
    row->jumps->jump(rng->state, p, table);
    discard_buffer(rng);
    return true;
}

bool tessary_advance(const uint64_t delta[2], tessary_rng *rng) {
    if (!rng) return false;
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_adv_invalid;
        return false;
    }
    rng->msg = nullptr;
    if (!delta) {
        rng->msg = msg_adv_null;
        return false;
    }
    if (!row->advance) {
        rng->msg = msg_adv_engine();
        return false;
    }
    row->advance(rng->state, delta);
    discard_buffer(rng);
    return true;
}

// The partly used word is dropped first, as by every sampler of whole words.
// With r words then left in the buffer, k <= r moves the cursor; otherwise
// the j = k - r words beyond the buffer lie in refills 1, 2, ..., the last of
// them refill n + 1 with n = (j - 1) / 144: the engine skips n refills, makes
// the last one, and the cursor stands after word j - 144 n (1..144) of it,
// buffer and cursor as drawing the words would leave them.
bool tessary_advance_words(const uint64_t k[2], tessary_rng *rng) {
    if (!rng) return false;
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row) {
        rng->msg = msg_words_invalid;
        return false;
    }
    rng->msg = nullptr;
    if (!k) {
        rng->msg = msg_words_null;
        return false;
    }
    if (!row->skip_refills) {
        rng->msg = msg_cannot_advance(*row);
        return false;
    }
    word_cursor cur(rng);
    cur.align<uint64_t>();
    const uint64_t left = cur.units_left<uint64_t>();
    if (k[1] == 0 && k[0] <= left) {
        cur.c += static_cast<uint32_t>(8 * k[0]);
        cur.store();
        return true;
    }
    // j - 1 = k - r - 1 >= 0, without a borrow out of the high word.
    const uint64_t sub = left + 1;
    const uint64_t j1[2] = {k[0] - sub, k[1] - (k[0] < sub ? 1 : 0)};
    uint64_t n[2];
    const uint32_t last = divide_small(j1, static_cast<uint32_t>(buffer_words), n);
    if (n[0] != 0 || n[1] != 0) row->skip_refills(rng->state, n);
    refill_buffer(rng);
    rng->pos = static_cast<int32_t>(last) + 1;
    rng->byte_offset = 0;
    return true;
}

}  // extern "C"
