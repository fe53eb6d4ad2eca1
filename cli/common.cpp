#include "common.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

uint64_t parse_u64(const std::string &text, const char *what) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || isspace(static_cast<unsigned char>(text[0])))
        throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno == ERANGE) throw cli_error(std::string(what) + " out of range: '" + text + "'");
    if (*end != '\0') throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    return v;
}

int64_t parse_i64(const std::string &text, const char *what) {
    if (text.empty() || isspace(static_cast<unsigned char>(text[0])))
        throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE) throw cli_error(std::string(what) + " out of range: '" + text + "'");
    if (*end != '\0') throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    return v;
}

double parse_double(const std::string &text, const char *what) {
    if (text.empty() || isspace(static_cast<unsigned char>(text[0])))
        throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    char *end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0') throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    return v;
}

std::vector<uint32_t> parse_u32_list(const std::string &text, const char *what) {
    std::vector<uint32_t> out;
    if (text.empty()) return out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        uint64_t v = parse_u64(item, what);
        if (v > 0xffffffffULL) throw cli_error(std::string(what) + " out of range: '" + item + "'");
        out.push_back(static_cast<uint32_t>(v));
    }
    if (!text.empty() && text.back() == ',') throw cli_error(std::string("invalid ") + what + ": '" + text + "'");
    return out;
}

void check(bool ok, const tessary_rng *rng, const char *fallback) {
    if (ok) return;
    const char *msg = tessary_last_error(rng);
    throw cli_error(msg ? msg : fallback);
}

void add_generator_options(CLI::App *cmd, generator_options &opts, bool seed_required) {
    cmd->add_option("-e,--engine", opts.engine, "engine name (see 'tessary engines')")
        ->default_str("x256++simd");
    auto *seed = cmd->add_option("-s,--seed", opts.seed,
                                 "32-bit seed (-2147483648..4294967295); omitted: OS entropy");
    if (seed_required) seed->required();
    cmd->add_option("-k,--spawn-key", opts.spawn_key,
                    "spawn key: comma-separated 32-bit words, one independent stream per key");
}

rng_ptr make_generator(const generator_options &opts) {
    rng_ptr rng(tessary_create(opts.engine.c_str()));
    if (!rng) throw cli_error("out of memory");
    if (rng->engine_id == 0) throw cli_error(std::string(tessary_last_error(rng.get())) + ": '" + opts.engine + "'");
    std::vector<uint32_t> key = parse_u32_list(opts.spawn_key, "spawn key word");
    if (!opts.seed.empty()) {
        int64_t s = parse_i64(opts.seed, "seed");
        if (s < -2147483648LL || s > 4294967295LL) throw cli_error("seed out of range: '" + opts.seed + "'");
        check(tessary_seed(static_cast<int32_t>(static_cast<uint32_t>(s)), key.data(),
                           static_cast<int>(key.size()), rng.get()),
              rng.get(), "seeding failed");
    } else if (!key.empty()) {
        throw cli_error("--spawn-key needs --seed");
    }
    return rng;
}
