// Streams of the ziggurat laws: the values of one call of n, handed out a
// part at a time, in memory that grows with the slow elements alone.
//
// One call of n makes its block of n words (word i starts element i) and
// finishes the elements whose first word fails the fast test after the
// block, from the highest down, with the words that follow it. The stream
// makes it in two passes:
//   open   on a copy of the generator, the block's words a piece at a time
//          through the fast pass, keeping the words of the slow elements in
//          index order; then the slow elements are finished from the highest
//          down with the words after the block, each value in place of its
//          word; the generator takes the copy's state (one call's);
//   next   on the generator as it stood at open (a duplicate), the block's
//          words again into the caller's array, the fast pass over them, the
//          kept values where the fast test fails (they come in index order),
//          then the law's map.
// The slow elements are about 1.5 % of a normal block and 2.2 % of an
// exponential one; they cost 8 bytes each.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "dist/dist.h"

namespace tessary_impl {

namespace {

const char msg_null[] = "tessary stream_open: law is null";
const char msg_law[] = "tessary stream_open: unknown law";
const char msg_count[] = "tessary stream_open: wrong number of parameters";
const char msg_params[] = "tessary stream_open: params is null";
const char msg_memory[] = "tessary stream_open: out of memory";

constexpr size_t piece = 4096;           // elements per fast pass
constexpr size_t kept_block = 1u << 16;  // kept words per block

using fast_fn = size_t (*)(double *, size_t, size_t, size_t *, size_t, size_t *);

struct stream_law {
    const char *name;
    int params;
    bool normal;  // normals; else exponentials
    // The law's own function: a call of 0 values checks the parameters and
    // sets or clears the message as a call of any count does.
    bool (*call)(double *x, size_t len, const double *p, tessary_rng *rng);
    // Its map of the standard variates (null: none).
    void (*map)(double *y, size_t m, const double *p, bool own);
};

const stream_law laws[] = {
    {"norm", 0, true, [](double *x, size_t n, const double *, tessary_rng *g) { return tessary_norm(x, n, g); },
     nullptr},
    {"normal", 2, true,
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_normal(x, n, p[0], p[1], g); },
     [](double *y, size_t m, const double *p, bool) { normal_map(y, m, p[0], p[1]); }},
    {"exp", 1, false, [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_exp(x, n, p[0], g); },
     [](double *y, size_t m, const double *p, bool) { exp_map(y, m, p[0]); }},
    {"lognormal", 2, true,
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_lognormal(x, n, p[0], p[1], g); },
     [](double *y, size_t m, const double *p, bool own) { lognormal_map(y, m, p[0], p[1], own); }},
    {"pareto", 2, false,
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_pareto(x, n, p[0], p[1], g); },
     [](double *y, size_t m, const double *p, bool own) { pareto_map(y, m, p[0], p[1], own); }},
    {"weibull", 2, false,
     [](double *x, size_t n, const double *p, tessary_rng *g) { return tessary_weibull(x, n, p[0], p[1], g); },
     [](double *y, size_t m, const double *p, bool own) { weibull_map(y, m, p[0], p[1], own); }},
};

const stream_law *law_by_name(const char *name) {
    for (const stream_law &l : laws)
        if (std::strcmp(l.name, name) == 0) return &l;
    return nullptr;
}

// The slow elements' words, then their values, in index order: blocks of
// kept_block, so that growing never copies.
struct kept_words {
    std::vector<std::unique_ptr<uint64_t[]>> blocks;
    uint64_t count = 0;

    bool push(uint64_t w) {
        if (count % kept_block == 0) {
            try {
                std::unique_ptr<uint64_t[]> b(new uint64_t[kept_block]);
                blocks.push_back(std::move(b));
            } catch (const std::bad_alloc &) {
                return false;
            }
        }
        at(count++) = w;
        return true;
    }
    uint64_t &at(uint64_t i) { return blocks[static_cast<size_t>(i / kept_block)][static_cast<size_t>(i % kept_block)]; }
};

inline uint64_t bits_of(const double *p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

}  // namespace tessary_impl

struct tessary_stream {
    const tessary_impl::stream_law *law;
    double p[2];
    bool own;                    // the generator's bitexact flag at open
    uint64_t left;               // values not yet handed out
    tessary_rng *start;          // the generator as it stood at open
    tessary_impl::kept_words kept;
    uint64_t next_kept;          // the first kept value not yet handed out
    size_t slow[tessary_impl::piece];
};

using namespace tessary_impl;

extern "C" {

tessary_stream *tessary_stream_open(const char *law, const double *params, int n_params, uint64_t n,
                                    tessary_rng *rng) {
    if (!rng) return nullptr;
    if (!check_args(law != nullptr, msg_null, rng)) return nullptr;
    const stream_law *l = law_by_name(law);
    if (!check_args(l != nullptr, msg_law, rng)) return nullptr;
    if (!check_args(n_params == l->params, msg_count, rng)) return nullptr;
    if (!check_args(params || n_params == 0, msg_params, rng)) return nullptr;

    // Everything happens on a copy, which the generator takes at the end.
    alignas(16) tessary_rng work;
    std::memcpy(&work, rng, sizeof work);
    double dummy;
    if (!l->call(&dummy, 0, params, &work)) {
        rng->msg = work.msg;
        return nullptr;
    }
    std::unique_ptr<tessary_stream> s(new (std::nothrow) tessary_stream);
    std::unique_ptr<double[]> words(new (std::nothrow) double[piece]);
    tessary_rng *start = s && words ? tessary_duplicate(rng) : nullptr;
    if (!check_args(start != nullptr, msg_memory, rng)) return nullptr;
    s->law = l;
    s->p[0] = n_params > 0 ? params[0] : 0.0;
    s->p[1] = n_params > 1 ? params[1] : 0.0;
    s->own = rng->bitexact;
    s->left = n;
    s->start = start;
    s->next_kept = 0;

    const fast_fn fast = l->normal ? norm_fast_pass : exp_fast_pass;
    word_cursor cur(&work);
    cur.align<uint64_t>();
    for (uint64_t done = 0; done < n;) {
        const size_t len = n - done < piece ? static_cast<size_t>(n - done) : piece;
        cur.copy_words(words.get(), len);
        size_t listed;
        fast(words.get(), 0, len, s->slow, piece, &listed);
        for (size_t k = listed; k-- > 0;)
            if (!s->kept.push(bits_of(words.get() + s->slow[k]))) {
                tessary_free(start);
                rng->msg = msg_memory;
                return nullptr;
            }
        done += len;
    }
    for (uint64_t i = s->kept.count; i-- > 0;) {
        const uint64_t w = s->kept.at(i);
        const double v = l->normal ? norm_from_word(cur, w) : exp_from_word(cur, w);
        std::memcpy(&s->kept.at(i), &v, sizeof v);
    }
    cur.store();
    // The start copy keeps its own cursor: a partly used word it drops at
    // the first next, as the call dropped it here.
    std::memcpy(rng, &work, sizeof work);
    return s.release();
}

bool tessary_stream_next(double *x, size_t len, tessary_stream *s) {
    if (!s || (!x && len > 0) || len > s->left) return false;
    const fast_fn fast = s->law->normal ? norm_fast_pass : exp_fast_pass;
    word_cursor cur(s->start);
    cur.align<uint64_t>();
    for (size_t done = 0; done < len;) {
        const size_t m = len - done < piece ? len - done : piece;
        double *y = x + done;
        cur.copy_words(y, m);
        size_t listed;
        fast(y, 0, m, s->slow, piece, &listed);
        for (size_t k = 0; k < listed; k++) {
            const uint64_t v = s->kept.at(s->next_kept + listed - 1 - k);
            std::memcpy(y + s->slow[k], &v, sizeof v);
        }
        s->next_kept += listed;
        if (s->law->map) s->law->map(y, m, s->p, s->own);
        done += m;
    }
    cur.store();
    s->left -= len;
    return true;
}

void tessary_stream_close(tessary_stream *s) {
    if (!s) return;
    tessary_free(s->start);
    delete s;
}

}  // extern "C"
