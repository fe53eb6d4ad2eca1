// Reproducibility pins: the outputs recorded in tests/data/golden.txt and the
// committed state images in tests/data/images must never change.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "../tools/golden_cases.h"
#include "kat.h"

namespace {

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

double real_of(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Values that depend on the platform's exp/log are pinned exactly where the
// file was made (glibc on x86-64); BLAS results never are, since the BLAS
// implementation is the system's choice.
bool exact_here(const std::string &platform) {
#if defined(__GLIBC__) && defined(__x86_64__)
    return platform != "blas";
#else
    return platform.empty() || platform == "-";
#endif
}

}  // namespace

TEST(Golden, EveryEngineAndSamplerGivesTheRecordedBits) {
    std::map<std::string, golden::entry> computed;
    for (golden::entry &e : golden::compute()) computed[e.id] = e;
    const auto records = read_kat("golden.txt");
    ASSERT_FALSE(records.empty());
    size_t seen = 0;
    for (const kat_record &r : records) {
        ASSERT_EQ(r.fields.size(), 3u) << "line " << r.line;
        const std::string &id = r.fields[0], &platform = r.fields[1];
        const auto it = computed.find(id);
        if (it == computed.end()) {
            ADD_FAILURE() << "golden case no longer computed: " << id;
            continue;
        }
        seen++;
        const std::vector<uint64_t> want = parse_words(r.fields[2]);
        const std::vector<uint64_t> &got = it->second.values;
        ASSERT_EQ(got.size(), want.size()) << id;
        if (exact_here(platform)) {
            EXPECT_EQ(got, want) << id << " (line " << r.line << ")";
            continue;
        }
        // The words consumed do not depend on the platform; the values agree
        // to rounding.
        EXPECT_EQ(got.back(), want.back()) << id << ": next word";
        for (size_t i = 0; i + 2 < want.size(); i++) {
            const double a = real_of(got[i]), b = real_of(want[i]);
            EXPECT_NEAR(a, b, 1e-12 * (std::fabs(b) + 1)) << id << " value " << i;
        }
    }
    EXPECT_EQ(seen, computed.size()) << "cases missing from golden.txt: run tools/make_golden";
}

TEST(Golden, CommittedImagesRestoreAndContinueTheStream) {
    const auto records = read_kat("images/images.txt");
    ASSERT_GE(records.size(), 5u);
    for (const kat_record &r : records) {
        const std::string file = r.named.at("file");
        SCOPED_TRACE(file);
        std::ifstream in(std::string(TESSARY_TEST_DATA) + "/images/" + file, std::ios::binary);
        const std::vector<unsigned char> img((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(img.size(), static_cast<size_t>(TESSARY_IMAGE_BYTES));

        // Into a generator of the engine, and into an invalid one.
        for (const char *target : {r.named.at("engine").c_str(), "none"}) {
            rng_ptr g(tessary_create(target));
            ASSERT_TRUE(tessary_deserialize(img.data(), static_cast<int>(img.size()), g.get()))
                << tessary_last_error(g.get());
            EXPECT_NE(g->refill, nullptr);
            EXPECT_EQ(g->pos, std::stoi(r.named.at("pos")));
            EXPECT_EQ(g->byte_offset, std::stoi(r.named.at("off")));

            // Saving the restored generator writes the same bytes.
            std::vector<unsigned char> again(img.size());
            int len = static_cast<int>(again.size());
            ASSERT_TRUE(tessary_serialize(again.data(), &len, g.get()));
            EXPECT_EQ(again, img);

            const std::string hex = r.named.at("raw");
            std::vector<unsigned char> raw(hex.size() / 2);
            ASSERT_TRUE(tessary_raw(raw.data(), raw.size(), g.get()));
            for (size_t i = 0; i < raw.size(); i++)
                ASSERT_EQ(raw[i], std::stoul(hex.substr(2 * i, 2), nullptr, 16)) << "byte " << i;
            const std::vector<uint64_t> want = parse_words(r.named.at("words"));
            std::vector<uint64_t> words(want.size());
            ASSERT_TRUE(tessary_uint64(words.data(), words.size(), 0, g.get()));
            EXPECT_EQ(words, want);
        }
    }
}
