// The 1432-byte generator image: version, engine, state, buffer position,
// byte offset and buffered words, all little-endian. Written and read byte
// by byte, so the format depends on neither the host's byte order nor the
// struct layout.
#include "core/internal.h"

namespace tessary_impl {

namespace {

constexpr int image_bytes = TESSARY_IMAGE_BYTES;  // 1432
constexpr uint32_t image_version = 1;
constexpr int off_version = 0;
constexpr int off_engine = 4;
constexpr int off_state = 8;      // 32 words
constexpr int off_pos = 264;
constexpr int off_byte = 268;
constexpr int off_reserved = 272; // 8 bytes, zero
constexpr int off_buffer = 280;   // 144 words
static_assert(off_buffer + 8 * buffer_words == image_bytes, "image layout");
static_assert(off_pos == off_state + 8 * TESSARY_STATE_WORDS, "image layout");

const char msg_ser_len[] = "tessary serialize: len is null";
const char msg_ser_small[] = "tessary serialize: buffer too small";
const char msg_de_args[] = "tessary deserialize: invalid arguments";
const char msg_de_corrupt[] = "tessary deserialize: corrupt state buffer";
const char msg_de_mismatch[] = "tessary deserialize: engine mismatch";

void put32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put64(unsigned char *p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get32(const unsigned char *p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

uint64_t get64(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_serialize(unsigned char *buffer, int *len, tessary_rng *rng) {
    if (!rng) return false;
    rng->msg = nullptr;
    if (!len) {
        rng->msg = msg_ser_len;
        return false;
    }
    if (!buffer) {
        *len = image_bytes;
        return true;
    }
    if (*len < image_bytes) {
        rng->msg = msg_ser_small;
        return false;
    }
    put32(buffer + off_version, image_version);
    put32(buffer + off_engine, static_cast<uint32_t>(rng->engine_id));
    for (int i = 0; i < TESSARY_STATE_WORDS; i++) put64(buffer + off_state + 8 * i, rng->state[i]);
    put32(buffer + off_pos, static_cast<uint32_t>(rng->pos));
    put32(buffer + off_byte, static_cast<uint32_t>(rng->byte_offset));
    put64(buffer + off_reserved, 0);
    for (int i = 0; i < buffer_words; i++) put64(buffer + off_buffer + 8 * i, rng->buf[i]);
    return true;
}

bool tessary_deserialize(const unsigned char *image, int len, tessary_rng *rng) {
    if (!rng) return false;
    rng->msg = nullptr;
    if (!image || len <= 0) {
        rng->msg = msg_de_args;
        return false;
    }
    // A short image reads as zeros past its end; bytes after 1432 are ignored.
    unsigned char work[image_bytes] = {0};
    const int n = len < image_bytes ? len : image_bytes;
    for (int i = 0; i < n; i++) work[i] = image[i];

    const int32_t engine_id = static_cast<int32_t>(get32(work + off_engine));
    const engine_row *row = engine_by_id(engine_id);
    const int32_t pos = static_cast<int32_t>(get32(work + off_pos));
    const int32_t byte_offset = static_cast<int32_t>(get32(work + off_byte));
    // Buffer position and byte offset must be usable by every sampler: a
    // partly used word cannot lie beyond the end of the buffer.
    const bool cursor_ok = pos >= 0 && pos <= buffer_words && byte_offset >= 0 && byte_offset <= 7 &&
                           !(pos == buffer_words && byte_offset > 0);
    if (!row || get32(work + off_version) != image_version || len < image_bytes || !cursor_ok) {
        rng->msg = msg_de_corrupt;
        return false;
    }
    uint64_t state[TESSARY_STATE_WORDS];
    for (int i = 0; i < TESSARY_STATE_WORDS; i++) state[i] = get64(work + off_state + 8 * i);
    // A state the engine cannot run from (its row's rule, on every lane),
    // which seeding and state setting never leave, marks the image as corrupt.
    if (state_fault(*row, state, true)) {
        rng->msg = msg_de_corrupt;
        return false;
    }
    if (rng->engine_id != 0 && rng->engine_id != engine_id) {
        rng->msg = msg_de_mismatch;
        return false;
    }
    for (int i = 0; i < TESSARY_STATE_WORDS; i++) rng->state[i] = state[i];
    rng->engine_id = engine_id;
    rng->refill = row->refill;
    rng->pos = pos;
    rng->byte_offset = byte_offset;
    for (int i = 0; i < buffer_words; i++) rng->buf[i] = get64(work + off_buffer + 8 * i);
    return true;
}

}  // extern "C"
