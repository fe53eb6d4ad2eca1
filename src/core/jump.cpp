// Jumps of 2^p steps and the advance by any 128-bit step count, by the
// rules in the engine's row (the tables and the arithmetic live in the
// engine files).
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

}  // extern "C"
