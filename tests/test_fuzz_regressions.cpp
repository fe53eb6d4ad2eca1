// Replays the committed fuzz inputs (the seed corpus in fuzz/corpus and the
// inputs that once failed, in tests/data/fuzz) through the fuzz harnesses, and
// pins the fixes they led to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../fuzz/harness.h"
#include "kat.h"

namespace fs = std::filesystem;

namespace {

using harness = std::string (*)(const uint8_t *, size_t);

struct target {
    const char *name;
    harness run;
};

const target targets[] = {
    {"image", fuzz::run_image}, {"setters", fuzz::run_setters}, {"calls", fuzz::run_calls}};

std::vector<fs::path> inputs_of(const char *name) {
    std::vector<fs::path> out;
    const fs::path data(TESSARY_TEST_DATA);
    for (const fs::path &dir : {data / "fuzz" / name, data / ".." / ".." / "fuzz" / "corpus" / name}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.is_regular_file()) out.push_back(e.path());
    }
    return out;
}

std::vector<uint8_t> slurp(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

}  // namespace

TEST(FuzzRegressions, CommittedInputsKeepEveryInvariant) {
    for (const target &t : targets) {
        const auto files = inputs_of(t.name);
        EXPECT_FALSE(files.empty()) << "no inputs for " << t.name;
        for (const fs::path &f : files) {
            const std::vector<uint8_t> bytes = slurp(f);
            EXPECT_EQ(t.run(bytes.data(), bytes.size()), "") << f;
        }
    }
}

// Every exported function is fuzzed: it has a row in the harness' table, or
// is listed with the reason why not; and every row calls an exported function.
TEST(FuzzRegressions, EveryExportedFunctionHasARow) {
    std::ifstream in(fs::path(TESSARY_TEST_DATA) / "exported_symbols.txt");
    ASSERT_TRUE(in) << "exported_symbols.txt";
    std::set<std::string> exported;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') exported.insert(line);
    std::set<std::string> rows;
    for (const fuzz::call_row &row : fuzz::call_table()) {
        EXPECT_TRUE(rows.insert(row.name).second) << "two rows for " << row.name;
        EXPECT_EQ(exported.count(row.name), 1u) << "a row for a function not exported: " << row.name;
    }
    for (const fuzz::not_fuzzed_row &skip : fuzz::not_fuzzed) {
        EXPECT_EQ(exported.count(skip.name), 1u) << skip.name;
        EXPECT_EQ(rows.count(skip.name), 0u) << skip.name << " has a row and is listed as not fuzzed";
        rows.insert(skip.name);
    }
    for (const std::string &name : exported) EXPECT_EQ(rows.count(name), 1u) << "no fuzz row for " << name;
}

// Squares key 0 makes every word 0, on which a bounded draw rejects for
// ever (a hang of tessary_int(1..3), of perm and sample). The key is refused
// wherever it could enter; seeding never leaves it.
TEST(FuzzRegressions, SquaresRefusesAZeroKey) {
    rng_ptr g(tessary_create("squares"));
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, g.get()));
    const fuzz::snapshot before(g.get());
    EXPECT_FALSE(tessary_squares_set_key(0, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary squares_set_key: key must be non-zero");
    const uint64_t zero_key[2] = {5, 0};
    EXPECT_FALSE(tessary_set_state(zero_key, 2, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary set_state: squares key must be non-zero");
    EXPECT_TRUE(before.same(g.get()));
    EXPECT_TRUE(tessary_squares_set_key(1, g.get()));
    int32_t x[4];
    EXPECT_TRUE(tessary_int(x, 4, 1, 3, g.get()));

    g->state[1] = 0;  // as a fill from the entropy source could leave it
    postfill_fixups(g.get());
    EXPECT_EQ(g->state[1], 1u);
}

// Images whose engine state the engine cannot use (a constant zero stream or
// an even increment, which seeding and state setting never produce) are
// corrupt; before, the all-zero xor-family image hung the next bounded draw.
TEST(FuzzRegressions, ImagesWithUnusableStatesAreCorrupt) {
    struct unusable {
        const char *engine;
        int word;       // word to change, or -1 to zero every word
        uint64_t value;
    };
    const unusable cases[] = {
        {"x128+", -1, 0},    {"xoro++", -1, 0}, {"x256++", -1, 0},  {"x256**", -1, 0},
        {"ranlux++", -1, 0}, {"x256++simd", 3, 0}, {"x256**simd", 7, 0},
        {"pcg64", 2, 2},     {"cwg128", 0, 4},  {"squares", 1, 0}};
    for (const unusable &c : cases) {
        SCOPED_TRACE(c.engine);
        rng_ptr g(tessary_create(c.engine));
        ASSERT_TRUE(tessary_seed(3, nullptr, 0, g.get()));
        if (c.word < 0) {
            for (uint64_t &w : g->state) w = 0;
        } else if (std::string(c.engine).find("simd") != std::string::npos) {
            for (int row = 0; row < 4; row++) g->state[8 * row + c.word] = 0;  // one whole lane
        } else {
            g->state[c.word] = c.value;
        }
        unsigned char img[TESSARY_IMAGE_BYTES];
        int len = TESSARY_IMAGE_BYTES;
        ASSERT_TRUE(tessary_serialize(img, &len, g.get()));
        rng_ptr fresh(tessary_create(c.engine));
        EXPECT_FALSE(tessary_deserialize(img, len, fresh.get()));
        EXPECT_STREQ(tessary_last_error(fresh.get()), "tessary deserialize: corrupt state buffer");
        // The same image is refused by the harness' invalid generator as well.
        EXPECT_EQ(fuzz::run_image(img, sizeof img), "");
    }
    // sfc64simd with all words zero is a working generator (its counters run).
    rng_ptr s(tessary_create("sfc64simd"));
    for (uint64_t &w : s->state) w = 0;
    unsigned char img[TESSARY_IMAGE_BYTES];
    int len = TESSARY_IMAGE_BYTES;
    ASSERT_TRUE(tessary_serialize(img, &len, s.get()));
    EXPECT_TRUE(tessary_deserialize(img, len, s.get()));
}
