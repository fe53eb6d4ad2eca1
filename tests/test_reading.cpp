// Reading a generator through the API: tessary_get_info (engine, modes,
// threads, read cursor) and the whole state area, read and loaded back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kat.h"

namespace {

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;

rng_ptr seeded(const std::string &engine, int32_t seed) {
    rng_ptr g(tessary_create(engine.c_str()));
    EXPECT_TRUE(g && tessary_seed(seed, nullptr, 0, g.get())) << engine;
    return g;
}

std::vector<unsigned char> image_of(tessary_rng *g) {
    std::vector<unsigned char> img(TESSARY_IMAGE_BYTES);
    int len = TESSARY_IMAGE_BYTES;
    EXPECT_TRUE(tessary_serialize(img.data(), &len, g));
    return img;
}

uint32_t le32(const std::vector<unsigned char> &img, size_t at) {
    return img[at] | img[at + 1] << 8 | img[at + 2] << 16 | static_cast<uint32_t>(img[at + 3]) << 24;
}

uint64_t le64(const std::vector<unsigned char> &img, size_t at) {
    return le32(img, at) | static_cast<uint64_t>(le32(img, at + 4)) << 32;
}

tessary_info info_of(tessary_rng *g) {
    tessary_info info{};
    EXPECT_TRUE(tessary_get_info(&info, g));
    EXPECT_EQ(tessary_last_error(g), nullptr);
    return info;
}

int whole_words_left(const tessary_info &info) {
    return TESSARY_BUFFER_WORDS - info.pos - (info.byte_offset > 0 ? 1 : 0);
}

std::vector<uint64_t> words(tessary_rng *g, size_t n) {
    std::vector<uint64_t> w(n);
    EXPECT_TRUE(tessary_uint64(w.data(), n, 0, g));
    return w;
}

}  // namespace

// Name, code, modes, threads and cursor agree with the engine listing, the
// image (which stores code, cursor and state) and the switches, on every
// engine; the count of whole words left is what draws before the refill.
TEST(GetInfo, AgreesWithListingImageAndSwitches) {
    std::vector<int32_t> codes;
    for (const std::string &name : engine_names()) {
        SCOPED_TRACE(name);
        rng_ptr g = seeded(name, 5);
        tessary_info info = info_of(g.get());
        EXPECT_EQ(info.engine, name);
        EXPECT_EQ(info.threads, 1);
        EXPECT_FALSE(info.full_mantissa);
        EXPECT_FALSE(info.bitexact);
        EXPECT_EQ(info.pos, TESSARY_BUFFER_WORDS);
        for (int32_t c : codes) EXPECT_NE(c, info.engine_code);
        codes.push_back(info.engine_code);

        uint8_t bytes[3];
        ASSERT_TRUE(tessary_uint8(bytes, 3, 0, g.get()));
        ASSERT_TRUE(tessary_full_mantissa(g.get(), true));
        ASSERT_TRUE(tessary_threads(g.get(), 3));
        info = info_of(g.get());
        const std::vector<unsigned char> img = image_of(g.get());
        EXPECT_EQ(static_cast<uint32_t>(info.engine_code), le32(img, 4));
        EXPECT_EQ(static_cast<uint32_t>(info.pos), le32(img, 264));
        EXPECT_EQ(static_cast<uint32_t>(info.byte_offset), le32(img, 268));
        EXPECT_EQ(info.pos, 0);
        EXPECT_EQ(info.byte_offset, 3);
        EXPECT_TRUE(info.full_mantissa);
        EXPECT_FALSE(info.bitexact);
        EXPECT_EQ(info.threads, 3);

        words(g.get(), static_cast<size_t>(whole_words_left(info)));
        info = info_of(g.get());
        EXPECT_EQ(info.pos, TESSARY_BUFFER_WORDS);
        EXPECT_EQ(info.byte_offset, 0);
        words(g.get(), 1);
        EXPECT_EQ(info_of(g.get()).pos, 1);
    }
    // 0 asks for the machine's count: stored as a count of at least 1.
    rng_ptr g = seeded("pcg64", 1);
    ASSERT_TRUE(tessary_threads(g.get(), 0));
    EXPECT_GE(info_of(g.get()).threads, 1);
}

// Refusals leave the generator and the record as they were; a success
// clears an earlier message.
TEST(GetInfo, Refusals) {
    tessary_info info{};
    EXPECT_FALSE(tessary_get_info(&info, nullptr));
    rng_ptr g = seeded("x256++", 2);
    words(g.get(), 3);
    rng_ptr before(tessary_duplicate(g.get()));
    EXPECT_FALSE(tessary_get_info(nullptr, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary get_info: info is null");
    EXPECT_EQ(image_of(g.get()), image_of(before.get()));
    info_of(g.get());  // clears the message

    rng_ptr invalid(tessary_create("no-such-engine"));
    info.engine_code = -5;
    EXPECT_FALSE(tessary_get_info(&info, invalid.get()));
    EXPECT_STREQ(tessary_last_error(invalid.get()), "tessary get_info: invalid rng");
    EXPECT_EQ(info.engine_code, -5);
}

// The area read from a generator that has drawn part of its buffer, loaded
// into another generator of the engine (seeded otherwise, other modes):
// the second continues with the words the first draws once its buffer is
// used up, and keeps its own modes and thread count. The area is the
// image's, every lane included: the eight-lane engines' lanes have moved
// apart, which lane 0's four words given to tessary_set_state would lose.
TEST(StateArea, RoundTripContinuesTheStream) {
    for (const std::string &name : engine_names()) {
        SCOPED_TRACE(name);
        rng_ptr a = seeded(name, 7);
        words(a.get(), 150);
        uint8_t b1;
        ASSERT_TRUE(tessary_uint8(&b1, 1, 0, a.get()));
        uint64_t area[TESSARY_STATE_WORDS];
        ASSERT_TRUE(tessary_get_state_area(area, a.get()));
        EXPECT_EQ(tessary_last_error(a.get()), nullptr);
        const std::vector<unsigned char> img = image_of(a.get());
        for (int i = 0; i < TESSARY_STATE_WORDS; i++) EXPECT_EQ(area[i], le64(img, 8 + 8 * static_cast<size_t>(i))) << i;

        rng_ptr b = seeded(name, 8);
        ASSERT_TRUE(tessary_bitexact(b.get(), true));
        ASSERT_TRUE(tessary_threads(b.get(), 2));
        words(b.get(), 5);
        ASSERT_TRUE(tessary_set_state_area(area, b.get()));
        EXPECT_EQ(tessary_last_error(b.get()), nullptr);
        const tessary_info ib = info_of(b.get());
        EXPECT_EQ(ib.pos, TESSARY_BUFFER_WORDS);
        EXPECT_EQ(ib.byte_offset, 0);
        EXPECT_TRUE(ib.bitexact);
        EXPECT_EQ(ib.threads, 2);

        words(a.get(), static_cast<size_t>(whole_words_left(info_of(a.get()))));
        EXPECT_EQ(words(b.get(), 400), words(a.get(), 400));
    }
}

// States the engine cannot run from are refused with tessary_set_state's
// message, on any lane, as images holding them are; the generator stays as
// it was. The engines without a rule take any area, zeros included.
TEST(StateArea, RefusesUnusableStates) {
    struct unusable {
        const char *engine;
        int word;  // word to set, or -1 to zero every word
        uint64_t value;
        const char *msg;
    };
    const unusable cases[] = {
        {"x128+", -1, 0, "tessary set_state: all-zero state is invalid"},
        {"x256**", -1, 0, "tessary set_state: all-zero state is invalid"},
        {"ranlux++", -1, 0, "tessary set_state: all-zero state is invalid"},
        {"pcg64", 2, 2, "tessary set_state: pcg64 increment must be odd"},
        {"cwg128", 0, 4, "tessary set_state: cwg128 increment must be odd"},
        {"squares", 1, 0, "tessary set_state: squares key must be non-zero"},
    };
    for (const unusable &c : cases) {
        SCOPED_TRACE(c.engine);
        rng_ptr g = seeded(c.engine, 3);
        words(g.get(), 2);
        uint64_t area[TESSARY_STATE_WORDS];
        ASSERT_TRUE(tessary_get_state_area(area, g.get()));
        if (c.word < 0) std::memset(area, 0, sizeof area);
        else area[c.word] = c.value;
        const std::vector<unsigned char> before = image_of(g.get());
        EXPECT_FALSE(tessary_set_state_area(area, g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), c.msg);
        EXPECT_EQ(image_of(g.get()), before);
    }
    // Lane 5 of x256++simd all zero (row k of lane L is word 8k + L): the
    // other lanes cannot make up for it.
    rng_ptr simd = seeded("x256++simd", 3);
    uint64_t area[TESSARY_STATE_WORDS];
    ASSERT_TRUE(tessary_get_state_area(area, simd.get()));
    for (int k = 0; k < 4; k++) area[8 * k + 5] = 0;
    EXPECT_FALSE(tessary_set_state_area(area, simd.get()));
    EXPECT_STREQ(tessary_last_error(simd.get()), "tessary set_state: all-zero state is invalid");

    const uint64_t zero[TESSARY_STATE_WORDS] = {0};
    for (const char *name : {"sfc64simd", "sfc64", "philox", "chacha20"}) {
        rng_ptr g = seeded(name, 3);
        EXPECT_TRUE(tessary_set_state_area(zero, g.get())) << name;
    }
}

TEST(StateArea, Refusals) {
    uint64_t area[TESSARY_STATE_WORDS] = {1, 2, 3, 4};
    EXPECT_FALSE(tessary_get_state_area(area, nullptr));
    EXPECT_FALSE(tessary_set_state_area(area, nullptr));
    rng_ptr g = seeded("xoro++", 4);
    words(g.get(), 1);
    const std::vector<unsigned char> before = image_of(g.get());
    EXPECT_FALSE(tessary_get_state_area(nullptr, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary get_state_area: invalid arguments");
    EXPECT_FALSE(tessary_set_state_area(nullptr, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary set_state_area: invalid arguments");
    EXPECT_EQ(image_of(g.get()), before);

    rng_ptr invalid(tessary_create("no-such-engine"));
    EXPECT_FALSE(tessary_get_state_area(area, invalid.get()));
    EXPECT_STREQ(tessary_last_error(invalid.get()), "tessary get_state_area: invalid rng");
    EXPECT_EQ(area[0], 1u);
    EXPECT_FALSE(tessary_set_state_area(area, invalid.get()));
    EXPECT_STREQ(tessary_last_error(invalid.get()), "tessary set_state_area: invalid rng");
}
