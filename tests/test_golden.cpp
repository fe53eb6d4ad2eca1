// Reproducibility pins: every record of tests/data/golden.txt replayed from
// its own fields through the sampler table of tools/golden_cases.h (so a
// record written by hand or for a new sampler is checked like the generated
// ones), and the committed state images in tests/data/images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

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
    return platform == "-";
#endif
}

std::vector<std::string> hex_all(const std::vector<uint64_t> &v) {
    std::vector<std::string> out;
    for (uint64_t x : v) out.push_back(golden::hex(x));
    return out;
}

// Checks one record against its replay; returns its canonical inputs.
std::string check_record(const golden::record &r) {
    const std::string inputs = golden::canonical_inputs(r);
    const golden::outcome o = golden::replay(r);
    const std::vector<uint64_t> head = golden::to_words(r.at("head"));
    const std::vector<uint64_t> tail = golden::to_words(r.has("tail") ? r.at("tail") : "-");
    EXPECT_LE(head.size() + tail.size(), o.values.size()) << "more values listed than the call gives";
    if (head.size() + tail.size() > o.values.size()) return inputs;
    std::vector<uint64_t> got_head(o.values.begin(), o.values.begin() + head.size());
    std::vector<uint64_t> got_tail(o.values.end() - tail.size(), o.values.end());

    // The words consumed never depend on the platform.
    EXPECT_EQ(golden::hex(o.next), golden::hex(golden::to_unsigned(r.at("next")))) << "next word";
    const uint64_t words = golden::to_unsigned(r.at("words"));
    EXPECT_EQ(golden::stream_word(r, words), golden::to_unsigned(r.at("next")))
        << "the next word is not word " << words << " of the stream";

    if (exact_here(r.has("platform") ? r.at("platform") : "-")) {
        EXPECT_EQ(hex_all(got_head), hex_all(head));
        EXPECT_EQ(hex_all(got_tail), hex_all(tail));
        EXPECT_EQ(golden::hex(golden::hash_of(o.values)), golden::hex(golden::to_unsigned(r.at("hash"))));
        return inputs;
    }
    // Elsewhere the values agree to rounding.
    EXPECT_EQ(golden::find_sampler(r.at("sampler"))->type, std::string("f64")) << "platform-dependent integers";
    got_head.insert(got_head.end(), got_tail.begin(), got_tail.end());
    std::vector<uint64_t> want = head;
    want.insert(want.end(), tail.begin(), tail.end());
    for (size_t i = 0; i < want.size(); i++) {
        const double a = real_of(got_head[i]), b = real_of(want[i]);
        EXPECT_NEAR(a, b, 1e-12 * (std::fabs(b) + 1)) << "value " << i;
    }
    return inputs;
}

}  // namespace

TEST(Golden, EveryRecordReplaysBitForBit) {
    std::ifstream in(std::string(TESSARY_TEST_DATA) + "/golden.txt");
    ASSERT_TRUE(in) << "golden.txt not found";
    std::set<std::string> recorded;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        n++;
        if (line.empty() || line[0] == '#') continue;
        SCOPED_TRACE("golden.txt line " + std::to_string(n) + ": " + line.substr(0, 120));
        try {
            const std::string inputs = check_record(golden::parse_record(line, n));
            EXPECT_TRUE(recorded.insert(inputs).second) << "the same inputs twice";
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Every generated case is in the file.
    for (const golden::case_spec &c : golden::cases()) {
        const std::string inputs = golden::canonical_inputs(golden::parse_record(c.inputs));
        EXPECT_TRUE(recorded.count(inputs)) << "not in golden.txt (run tools/make_golden): " << inputs;
    }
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
