// The thread count of a generator and the shared steps of the threaded
// fills (core/parallel.h).
#include <atomic>

#include "core/parallel.h"

namespace tessary_impl {

namespace {

// Decides how many parts a fill is split into and manages the generator copies those parts use.
// Slot 0 of a copies array is never touched here; copies start at index 1. After a fill,
// take_position can move the caller's generator to where another one stopped.
const char msg_threads_count[] = "tessary threads: count must be between 0 and 1024";

std::atomic<uint64_t> min_words{TESSARY_THREAD_MIN_WORDS};

}  // namespace

void thread_min_words_override(uint64_t words) {
    // Zero restores the default instead of being stored, because parts_for divides by this value.
    min_words.store(words ? words : TESSARY_THREAD_MIN_WORDS, std::memory_order_relaxed);
}

int parts_for(const tessary_rng *rng, uint64_t words) {
    const uint64_t least = min_words.load(std::memory_order_relaxed);
    // Halving words avoids overflow in 2 * least and ensures at least two parts' worth of work
    // below. With least 1000, 1999 words stay in one part, while 3500 words and 8 threads give 3.
    if (!TESSARY_HAVE_THREADS || rng->threads <= 1 || words / 2 < least) return 1;
    const engine_row *row = engine_by_id(rng->engine_id);
    if (!row || !row->skip_refills) return 1;
    const uint64_t most = words / least;
    const uint64_t want = static_cast<uint64_t>(rng->threads);
    return static_cast<int>(want < most ? want : most);
}

bool make_copies(tessary_rng *rng, int parts, tessary_rng **copies) {
    for (int t = 1; t < parts; t++) {
        copies[t] = tessary_duplicate(rng);
        if (!copies[t]) {
            // Frees only slots 1 to t - 1, the ones already filled.
            free_copies(t, copies);
            return false;
        }
    }
    return true;
}

void free_copies(int parts, tessary_rng **copies) {
    for (int t = 1; t < parts; t++) {
        tessary_free(copies[t]);
        copies[t] = nullptr;
    }
}

void take_position(tessary_rng *rng, const tessary_rng *g) {
    // Besides saving work, this avoids memcpy on overlapping memory.
    if (g == rng) return;
    std::memcpy(rng->state, g->state, sizeof rng->state);
    std::memcpy(rng->buf, g->buf, sizeof rng->buf);
    rng->pos = g->pos;
    rng->byte_offset = g->byte_offset;
}

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

bool tessary_threads(tessary_rng *rng, int threads) {
    if (!rng) return false;
    if (threads < 0 || threads > threads_max) {
        rng->msg = msg_threads_count;
        return false;
    }
    if (threads == 0) {
#if TESSARY_HAVE_THREADS
        const unsigned hw = std::thread::hardware_concurrency();
#else
        const unsigned hw = 1;
#endif
        // hardware_concurrency may return 0 when the count is unknown.
        threads = hw == 0 ? 1 : hw > static_cast<unsigned>(threads_max) ? threads_max : static_cast<int>(hw);
    }
    rng->threads = threads;
    rng->msg = nullptr;
    return true;
}

}  // extern "C"
