// Generator images: layout, round trips mid-stream, and refused images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/internal.h"
#include "kat.h"

using namespace tessary_impl;

using rng_ptr = std::unique_ptr<tessary_rng, rng_deleter>;
using image = std::vector<unsigned char>;

// Works on a generator with no engine too. It checks with EXPECT because gtest's ASSERT macros
// need a void function; a failed check is reported and the image is still returned.
static image save(tessary_rng *g) {
    image img(TESSARY_IMAGE_BYTES);
    int len = static_cast<int>(img.size());
    EXPECT_TRUE(tessary_serialize(img.data(), &len, g));
    EXPECT_EQ(len, TESSARY_IMAGE_BYTES);
    return img;
}

// Drops the rest of a partly used word first, so the values are whole words: from cursor (7, 3)
// the first one is word 8.
static std::vector<uint64_t> draw(tessary_rng *g, int n) {
    std::vector<uint64_t> out;
    skip_partial_word(g);
    for (int i = 0; i < n; i++) out.push_back(next_word(g));
    return out;
}

// Overwrites four bytes at off, least significant first, as the image stores its fields. A failed
// range check leaves only this function; the calling test runs on.
static void put32(image &img, size_t off, uint32_t v) {
    ASSERT_LE(off + 4, img.size());
    for (size_t i = 0; i < 4; i++) img[off + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The parameter is an index into engine_table, not an engine id.
class ImageEveryEngine : public ::testing::TestWithParam<int> {};

// The 200 words compared after each restore start at position 6 (150 - 144) and run past the
// buffer's end, so they match only if both the saved buffer and the saved engine state are right.
TEST_P(ImageEveryEngine, RestoredGeneratorContinuesTheStream) {
    const engine_row &row = engine_table[GetParam()];
    rng_ptr g(tessary_create(row.name));
    ASSERT_TRUE(tessary_seed(5, nullptr, 0, g.get()));
    draw(g.get(), 150);  // past one refill, mid-buffer
    const image img = save(g.get());
    const auto first = draw(g.get(), 200);
    // Into the same generator.
    ASSERT_TRUE(tessary_deserialize(img.data(), static_cast<int>(img.size()), g.get()));
    // The generator had moved on by 200 words, so equality here means that the restore took it
    // back to the saved point.
    EXPECT_EQ(draw(g.get(), 200), first);
    // Into a fresh invalid generator, which takes the image's engine.
    rng_ptr blank(tessary_create("not an engine"));
    ASSERT_TRUE(tessary_deserialize(img.data(), static_cast<int>(img.size()), blank.get()));
    EXPECT_EQ(tessary_last_error(blank.get()), nullptr);
    EXPECT_EQ(blank->engine_id, row.engine_id);
    // A function pointer has no place in the image; it has to be found again from the engine id.
    EXPECT_EQ(blank->refill, row.refill);
    EXPECT_EQ(draw(blank.get(), 200), first);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageEveryEngine, ::testing::Range(0, engine_count),
                         [](const ::testing::TestParamInfo<int> &i) {
                             std::string n = engine_table[i.param].name;
                             // gtest allows only letters, digits and underscores in these names:
                             // "x256++" becomes "x256pp".
                             for (char &c : n) c = c == '+' ? 'p' : c == '*' ? 's' : c;
                             return n;
                         });

TEST(Image, LayoutIsLittleEndianFieldByField) {
    rng_ptr g(rng_with_state("pcg64", {1, 0, 0x1111, 0}));
    // Fills the buffer and leaves the position at 1, which the cursor check below expects. The
    // state words are set afterwards, since a refill would change them.
    next_word(g.get());
    g->state[0] = 0x0102030405060708ULL;
    g->state[31] = 0xa1a2a3a4a5a6a7a8ULL;
    g->byte_offset = 5;
    const image img = save(g.get());
    // Version 1, engine id 9, then state[0] from its low byte up.
    const unsigned char head[] = {1, 0, 0, 0, 9, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(img.data(), head, sizeof head));
    const unsigned char last_state[] = {0xa8, 0xa7, 0xa6, 0xa5, 0xa4, 0xa3, 0xa2, 0xa1};
    // The 32 state words occupy bytes 8 to 263; the last one starts at 8 + 31 * 8 = 256.
    EXPECT_EQ(0, std::memcmp(img.data() + 8 + 31 * 8, last_state, 8));
    // Position 1, byte offset 5, then eight reserved bytes written as zero.
    const unsigned char cursor[] = {1, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(img.data() + 264, cursor, sizeof cursor));
    // First and last buffer word: word 143 starts at 280 + 8 * 143 = 1424 and ends the image at
    // 1432 bytes.
    for (int k : {0, 143}) {
        const uint64_t w = g->buf[k];
        for (int i = 0; i < 8; i++) EXPECT_EQ(img[280 + 8 * k + i], static_cast<unsigned char>(w >> (8 * i)));
    }
}

TEST(Image, PartlyUsedWordAndFlagsOfTheTarget) {
    rng_ptr g(tessary_create("x256++"));
    ASSERT_TRUE(tessary_seed(1, nullptr, 0, g.get()));
    draw(g.get(), 7);
    image img = save(g.get());
    put32(img, 268, 3);  // three bytes of word 7 already used
    rng_ptr target(tessary_create("x256++"));
    // Set before the restore, to show that output flags belong to the target and are neither
    // replaced by an image nor written to one.
    ASSERT_TRUE(tessary_bitexact(target.get(), true));
    ASSERT_TRUE(tessary_deserialize(img.data(), TESSARY_IMAGE_BYTES, target.get()));
    EXPECT_EQ(target->pos, 7);
    EXPECT_EQ(target->byte_offset, 3);
    EXPECT_TRUE(target->bitexact);
    EXPECT_FALSE(target->full_mantissa);
    // Saved again, restored elsewhere: the cursor travels with the image.
    const image again = save(target.get());
    EXPECT_EQ(again, img);
    rng_ptr other(tessary_create("x256++"));
    ASSERT_TRUE(tessary_full_mantissa(other.get(), true));
    ASSERT_TRUE(tessary_deserialize(again.data(), TESSARY_IMAGE_BYTES, other.get()));
    EXPECT_TRUE(other->full_mantissa);
    EXPECT_EQ(other->byte_offset, 3);
    // Whole-word draws drop the partly used word 7 and go on with word 8.
    const uint64_t word8 = g->buf[8];
    EXPECT_EQ(draw(other.get(), 1)[0], word8);
    // Serializing changes nothing in the generator.
    rng_ptr before(tessary_duplicate(target.get()));
    save(target.get());
    EXPECT_EQ(0, std::memcmp(before.get(), target.get(), sizeof(tessary_rng)));
}

TEST(Image, SerializeSizeQueryAndRefusals) {
    rng_ptr g(tessary_create("sfc64"));
    int len = 0;
    EXPECT_FALSE(tessary_serialize(nullptr, &len, nullptr));
    // With a null buffer the call only reports the needed size through len.
    ASSERT_TRUE(tessary_serialize(nullptr, &len, g.get()));
    EXPECT_EQ(len, 1432);
    EXPECT_FALSE(tessary_serialize(nullptr, nullptr, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary serialize: len is null");
    // The fill value makes any byte written by the refused call visible.
    image buf(1432, 0xee);
    len = 1431;
    EXPECT_FALSE(tessary_serialize(buf.data(), &len, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary serialize: buffer too small");
    EXPECT_EQ(len, 1431);
    EXPECT_EQ(buf, image(1432, 0xee));
    // A larger buffer is accepted, and len keeps the caller's value instead of the size written.
    len = 5000;
    ASSERT_TRUE(tessary_serialize(buf.data(), &len, g.get()));
    EXPECT_EQ(len, 5000);
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);
    // An invalid generator serializes (engine 0); its image is corrupt.
    rng_ptr invalid(tessary_create("?"));
    image bad = save(invalid.get());
    // Engine 0 is refused as corrupt, not as a mismatch with sfc64.
    EXPECT_FALSE(tessary_deserialize(bad.data(), 1432, g.get()));
    EXPECT_STREQ(tessary_last_error(g.get()), "tessary deserialize: corrupt state buffer");
}

TEST(Image, RefusedImagesChangeNothing) {
    rng_ptr src(tessary_create("pcg64"));
    ASSERT_TRUE(tessary_seed(3, nullptr, 0, src.get()));
    draw(src.get(), 3);
    const image good = save(src.get());
    auto patched = [&](int off, uint32_t v) {
        image img = good;
        put32(img, off, v);
        return img;
    };
    // Writes position and byte offset together, because their validity is linked: position 144 is
    // valid only with offset 0.
    auto with_cursor = [&](uint32_t pos, uint32_t off) {
        image img = patched(264, pos);
        put32(img, 268, off);
        return img;
    };
    const char *corrupt = "tessary deserialize: corrupt state buffer";
    image long_img = good;
    long_img.push_back(0x77);
    // len is kept apart from img so that a row can pass a length that differs from the bytes it
    // holds.
    struct row {
        std::string what;
        image img;
        int len;
        const char *msg;
    } rows[] = {
        {"null image", {}, 1432, "tessary deserialize: invalid arguments"},
        {"length 0", good, 0, "tessary deserialize: invalid arguments"},
        {"length -1", good, -1, "tessary deserialize: invalid arguments"},
        {"version 2", patched(0, 2), 1432, corrupt},
        {"version 0", patched(0, 0), 1432, corrupt},
        {"engine 0", patched(4, 0), 1432, corrupt},
        {"engine 15", patched(4, 15), 1432, corrupt},
        {"1431 bytes", good, 1431, corrupt},
        {"4 bytes", good, 4, corrupt},
        {"position -1", with_cursor(0xffffffffu, 0), 1432, corrupt},
        {"position 145", with_cursor(145, 0), 1432, corrupt},
        {"byte offset -1", with_cursor(3, 0xffffffffu), 1432, corrupt},
        {"byte offset 8", with_cursor(3, 8), 1432, corrupt},
        {"byte offset 1 at position 144", with_cursor(144, 1), 1432, corrupt},
        {"sfc64 image", {}, 1432, "tessary deserialize: engine mismatch"},
    };
    rng_ptr other(tessary_create("sfc64"));
    // Index 14 is the "sfc64 image" row, the last one; it must be adjusted if rows are added or
    // moved.
    rows[14].img = save(other.get());
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        rng_ptr target(tessary_create("pcg64"));
        draw(target.get(), 2);
        // A cursor inside a word, at (2, 4), differs from those in the images, so a partial
        // restore would show.
        target->byte_offset = 4;
        rng_ptr before(tessary_duplicate(target.get()));
        EXPECT_FALSE(tessary_deserialize(r.img.empty() ? nullptr : r.img.data(), r.len, target.get()));
        EXPECT_STREQ(tessary_last_error(target.get()), r.msg);
        // The message is the one field a refused call may change; with it made equal, the
        // comparison covers the rest of the struct.
        before->msg = target->msg;
        EXPECT_EQ(0, std::memcmp(before.get(), target.get(), sizeof(tessary_rng)));
    }
    EXPECT_FALSE(tessary_deserialize(good.data(), 1432, nullptr));
    // Accepted: a longer image (extra bytes unread), the end-of-buffer
    // cursor, nonzero reserved bytes.
    image reserved = patched(272, 0xdeadbeef);
    for (const image *img : {&long_img, &reserved}) {
        rng_ptr target(tessary_create("pcg64"));
        ASSERT_TRUE(tessary_deserialize(img->data(), static_cast<int>(img->size()), target.get()));
        // Equality with the unpatched image shows that neither the extra byte nor the reserved
        // value is carried along.
        EXPECT_EQ(save(target.get()), good);
    }
    const image at_end = with_cursor(144, 0);
    rng_ptr target(tessary_create("pcg64"));
    ASSERT_TRUE(tessary_deserialize(at_end.data(), 1432, target.get()));
    EXPECT_EQ(target->pos, 144);
}
