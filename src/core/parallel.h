// Bulk fills on several threads with the numbers of one (tessary_threads).
//
// A request of whole words is cut into parts of equal size in order. Part 0
// runs on the calling thread with the generator itself; part t > 0 on a
// thread of its own with a copy of the generator moved on by
// tessary_advance_words to the part's first word, which is where the
// one-thread call stands when it reaches that word. The last part's copy
// then stands where the one-thread call ends: its state, buffer and cursor
// become the generator's. So values and generator are the one-thread call's
// for any count of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

// Threads where the C++ library has them: not with MinGW's win32 thread
// model (GCC before 13), where every request runs on the calling thread.
#if defined(__MINGW32__) && defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define TESSARY_HAVE_THREADS 0
#else
#define TESSARY_HAVE_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "core/internal.h"

namespace tessary_impl {

constexpr int threads_max = TESSARY_THREADS_MAX;

// For tests: the least number of words per part, TESSARY_THREAD_MIN_WORDS
// (2^16), or `words` (>= 1) from now on so that small requests are cut too;
// 0 restores the default. Generators in use in other threads must not be
// drawn from meanwhile.
void thread_min_words_override(uint64_t words);

// Parts for a request of `words` words: the generator's thread count, cut
// down so that each part has at least the least number of words; 1 for an
// engine that cannot advance.
int parts_for(const tessary_rng *rng, uint64_t words);

// First index of part t of `parts` over n items (t = parts gives n).
inline size_t part_begin(size_t n, int parts, int t) {
    const size_t p = static_cast<size_t>(parts), k = static_cast<size_t>(t);
    const size_t q = n / p, r = n % p;
    return q * k + (k < r ? k : r);
}

// Copies of the generator for parts 1..parts-1 (null where memory ran out).
bool make_copies(tessary_rng *rng, int parts, tessary_rng **copies);
void free_copies(int parts, tessary_rng **copies);

// The generator takes the state, buffer and cursor of g.
void take_position(tessary_rng *rng, const tessary_rng *g);

// Runs body(t) for t = 0..parts-1: t = 0 on the calling thread, the others on
// threads of their own (a part whose thread cannot be started runs on the
// calling thread after part 0); every thread is joined before the return.
template <class Body>
void run_threads(int parts, const Body &body) {
#if !TESSARY_HAVE_THREADS
    for (int t = 0; t < parts; t++) body(t);
    return;
#else
    std::thread pool[threads_max];
    bool started[threads_max] = {};
    for (int t = 1; t < parts; t++) {
        try {
            pool[t] = std::thread([&body, t] { body(t); });
            started[t] = true;
        } catch (...) {
            started[t] = false;
        }
    }
    body(0);
    for (int t = 1; t < parts; t++) {
        if (started[t])
            pool[t].join();
        else
            body(t);
    }
#endif
}

// Flags that threads set and wait for, sleeping while they wait. Without
// threads every part runs in turn on the calling thread and nothing waits.
class flag_board {
#if TESSARY_HAVE_THREADS
    std::mutex m;
    std::condition_variable changed;

public:
    void set(bool &flag) {
        {
            std::lock_guard<std::mutex> lock(m);
            flag = true;
        }
        changed.notify_all();
    }
    void wait(const bool &flag) {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return flag; });
    }
#else
public:
    void set(bool &flag) { flag = true; }
    void wait(const bool &) {}
#endif
};

// Runs body(t, true) for t = 1..parts-1 on threads of their own and then
// main(own) on the calling thread, own[t] telling whether part t has a
// thread of its own; a part whose thread cannot be started runs as
// body(t, false) on the calling thread before main. Every thread is joined
// before the return. For work whose threads wait on the calling thread's
// progress: a body run as (t, false) must not wait on main.
template <class Body, class Main>
void run_beside(int parts, const Body &body, const Main &main) {
    bool own[threads_max] = {};
#if TESSARY_HAVE_THREADS
    std::thread pool[threads_max];
    for (int t = 1; t < parts; t++) {
        try {
            pool[t] = std::thread([&body, t] { body(t, true); });
            own[t] = true;
        } catch (...) {
            own[t] = false;
        }
    }
#endif
    for (int t = 1; t < parts; t++)
        if (!own[t]) body(t, false);
    main(static_cast<const bool *>(own));
#if TESSARY_HAVE_THREADS
    for (int t = 1; t < parts; t++)
        if (own[t]) pool[t].join();
#endif
}

// A request of whole words in parts: before[t] words precede part t
// (before[0] = 0), and fill(t, g) draws part t from g, which stands at the
// part's first word (part 0: the generator itself, its partly used word not
// yet dropped). Afterwards the generator stands where the last part's ends.
// False, with nothing drawn, when the copies cannot be allocated.
template <class Fill>
bool fill_parts(tessary_rng *rng, int parts, const uint64_t *before, const Fill &fill) {
    if (parts < 2) return false;
    tessary_rng *copies[threads_max] = {};
    if (!make_copies(rng, parts, copies)) return false;
    run_threads(parts, [&](int t) {
        tessary_rng *g = t == 0 ? rng : copies[t];
        if (t > 0) {
            const uint64_t k[2] = {before[t], 0};
            tessary_advance_words(k, g);
        }
        fill(t, g);
    });
    take_position(rng, copies[parts - 1]);
    free_copies(parts, copies);
    return true;
}

// One word per item, n items: fill(g, lo, hi) draws items lo..hi-1 from g
// standing at item lo's word. False, with nothing drawn, when the request is
// for one thread: the caller then makes the plain call.
template <class Fill>
bool fill_words(tessary_rng *rng, size_t n, const Fill &fill) {
    const int parts = parts_for(rng, n);
    if (parts < 2) return false;
    uint64_t before[threads_max];
    for (int t = 0; t < parts; t++) before[t] = part_begin(n, parts, t);
    return fill_parts(rng, parts, before, [&](int t, tessary_rng *g) {
        fill(g, part_begin(n, parts, t), part_begin(n, parts, t + 1));
    });
}

// Runs f(lo, hi) over parts of 0..n on up to parts threads: the element-wise
// passes of the transforms, whose values do not depend on the cut.
template <class F>
void for_parts(size_t n, int parts, const F &f) {
    if (parts <= 1) {
        f(size_t{0}, n);
        return;
    }
    run_threads(parts, [&](int t) { f(part_begin(n, parts, t), part_begin(n, parts, t + 1)); });
}

}  // namespace tessary_impl
