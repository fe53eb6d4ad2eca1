// Reader of the known-answer files in tests/data: one record per line,
// whitespace-separated fields, '#' starts a comment line. Fields of the form
// key=value are looked up by key; lists are comma-separated.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../bench/engine_names.h"
#include "tessary.h"

struct kat_record {
    std::vector<std::string> fields;
    std::map<std::string, std::string> named;
    int line = 0;
};

inline std::vector<kat_record> read_kat(const std::string &file) {
    std::vector<kat_record> out;
    std::ifstream in(std::string(TESSARY_TEST_DATA) + "/" + file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        kat_record r;
        r.line = n;
        std::istringstream ss(line);
        std::string f;
        while (ss >> f) {
            auto eq = f.find('=');
            if (eq != std::string::npos) r.named[f.substr(0, eq)] = f.substr(eq + 1);
            r.fields.push_back(f);
        }
        out.push_back(r);
    }
    return out;
}

inline std::vector<uint64_t> parse_words(const std::string &list) {
    std::vector<uint64_t> v;
    if (list == "-" || list.empty()) return v;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) v.push_back(std::stoull(item, nullptr, 0));
    return v;
}

// A generator of the named engine with the given state area (missing words
// 0) and an empty buffer; the caller frees it.
inline tessary_rng *rng_with_state(const char *engine, const std::vector<uint64_t> &state) {
    tessary_rng *rng = tessary_create(engine);
    for (int i = 0; i < TESSARY_STATE_WORDS; i++)
        rng->state[i] = i < static_cast<int>(state.size()) ? state[i] : 0;
    rng->pos = TESSARY_BUFFER_WORDS;
    rng->byte_offset = 0;
    return rng;
}

// The engine names in listing order, as tessary_engines gives them.
using bench::engine_names;

struct rng_deleter {
    void operator()(tessary_rng *r) const { tessary_free(r); }
};
