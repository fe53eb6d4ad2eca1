// Drawing N values for 'tessary draw' and writing them as they are made,
// with the very values one library call of N gives.
//
// Four ways, chosen per request:
//   chunks  laws whose consecutive calls give one call's values (a word or
//           a fixed run of words per value, in order, and a method that does
//           not depend on the count, or does so only below a bound that
//           every chunk passes): calls of `stream_chunk` values (with
//           threads, values_per_call's: the library's least part times the
//           thread count, at most 16, so that the threads get their
//           share), the last call taking the rest (from one
//           call's count up to twice that), so that no call asks for fewer
//           values than `stream_chunk` unless the whole draw does;
//   stream  the ziggurat laws with one number per parameter (normal, exp,
//           lognormal, pareto, weibull), whose slow elements take their words
//           after the whole block: the library's stream of the call
//           (tessary_stream_open), read `stream_chunk` values at a time;
//   pieces  parameters per value whose tuples are not all equal: the
//           library makes such a request in pieces of TESSARY_V_PIECE
//           values, each a request of its own with the lists recycled from
//           its first value; each piece is one call here, with the lists
//           turned to that value;
//   whole   everything else (the other laws built on normals or
//           exponentials with one set of parameters, lists of equal entries
//           of the ziggurat laws, lists holding NaN, short draws): one call
//           into one array, written after it.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "common.h"

constexpr size_t stream_chunk = size_t(1) << 16;
constexpr size_t stream_piece = TESSARY_V_PIECE;

// n values of T without initialising them; throws cli_error "out of memory
// for COUNT values".
template <class T>
std::unique_ptr<T[]> allocate_uninitialised(uint64_t n, const std::string &count_text) {
    try {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return std::unique_ptr<T[]>(new T[n == 0 ? 1 : static_cast<size_t>(n)]);
    } catch (const std::bad_alloc &) {
        throw cli_error("out of memory for " + count_text + " values");
    }
}

// The parameter lists of a request, each recycled over the values.
struct param_lists {
    std::vector<const double *> data;
    std::vector<size_t> len;
};

struct stream_closer {
    void operator()(tessary_stream *s) const { tessary_stream_close(s); }
};

// call(x, len, lists, rng): one library call for len values with the lists
// as given (one element each: the law's scalar function). emit(x, len):
// writes values. note(): before a single long call. stream_law: the
// library's stream of the law (tessary_stream_open), or null; T is double
// where there is one.
template <class T, class Call, class Emit, class Note>
void draw_streamed(uint64_t n, const std::vector<std::vector<double>> &lists, bool chunks, tessary_rng *rng,
                   const std::string &count_text, const std::string &context, Call call, Emit emit, Note note,
                   const char *stream_law = nullptr) {
    param_lists whole;
    bool constant = true, has_nan = false;
    for (const std::vector<double> &l : lists) {
        whole.data.push_back(l.data());
        whole.len.push_back(l.size());
        // The elements the values use, compared as the library compares
        // tuples (as numbers; NaN equal to NaN).
        const size_t used = n < l.size() ? static_cast<size_t>(n) : l.size();
        for (size_t i = 0; i < used; i++) {
            if (std::isnan(l[i])) has_nan = true;
            if (!(l[i] == l[0] || (std::isnan(l[i]) && std::isnan(l[0])))) constant = false;
        }
    }
    if (n > 0 && chunks && constant && !has_nan) {
        const size_t step = values_per_call(stream_chunk, rng);
        const size_t cap = n < 2 * step ? static_cast<size_t>(n) : 2 * step - 1;
        std::unique_ptr<T[]> x = allocate_uninitialised<T>(cap, count_text);
        for (uint64_t done = 0; done < n;) {
            const uint64_t left = n - done;
            const size_t len = left < 2 * step ? static_cast<size_t>(left) : step;
            check(call(x.get(), len, whole, rng), rng, context);
            emit(x.get(), len);
            done += len;
        }
        return;
    }
    bool single = true;
    for (const std::vector<double> &l : lists) single = single && l.size() == 1;
    (void)stream_law;
    if constexpr (std::is_same<T, double>::value) {
        // One number per parameter: the law's scalar call (lists of equal
        // entries stay with the per-value function, which answers the
        // degenerate ones itself).
        if (n > 0 && stream_law && single) {
            std::vector<double> p;
            for (const std::vector<double> &l : lists) p.push_back(l[0]);
            std::unique_ptr<T[]> x = allocate_uninitialised<T>(n < stream_chunk ? n : stream_chunk, count_text);
            note();
            std::unique_ptr<tessary_stream, stream_closer> s(
                tessary_stream_open(stream_law, p.data(), static_cast<int>(p.size()), n, rng));
            check(s != nullptr, rng, context);
            for (uint64_t done = 0; done < n;) {
                const size_t len = n - done < stream_chunk ? static_cast<size_t>(n - done) : stream_chunk;
                tessary_stream_next(x.get(), len, s.get());
                emit(x.get(), len);
                done += len;
            }
            return;
        }
    }
    if (constant || has_nan || n <= stream_piece) {
        std::unique_ptr<T[]> x = allocate_uninitialised<T>(n, count_text);
        note();
        check(call(x.get(), static_cast<size_t>(n), whole, rng), rng, context);
        emit(x.get(), static_cast<size_t>(n));
        return;
    }
    // Pieces: the lists turned to the piece's first value, at most one
    // piece long (value i of the piece takes element i mod length).
    std::unique_ptr<T[]> x = allocate_uninitialised<T>(stream_piece, count_text);
    std::vector<std::vector<double>> turned(lists.size());
    param_lists piece;
    piece.data.resize(lists.size());
    piece.len.resize(lists.size());
    auto run = [&](uint64_t upto, tessary_rng *g, bool write) {
        for (uint64_t at = 0; at < upto; at += stream_piece) {
            const size_t len = upto - at < stream_piece ? static_cast<size_t>(upto - at) : stream_piece;
            for (size_t q = 0; q < lists.size(); q++) {
                const std::vector<double> &l = lists[q];
                const size_t m = l.size() < stream_piece ? l.size() : stream_piece;
                turned[q].resize(m);
                size_t j = static_cast<size_t>(at % l.size());
                for (size_t i = 0; i < m; i++) {
                    turned[q][i] = l[j];
                    if (++j == l.size()) j = 0;
                }
                piece.data[q] = turned[q].data();
                piece.len[q] = m;
            }
            check(call(x.get(), len, piece, g), g, context);
            if (write) emit(x.get(), len);
        }
    };
    // A refused element fails one call of N before anything is drawn: the
    // values that reach every element used (the first min(N, longest list))
    // are drawn first on a copy of the generator, so that a refusal comes
    // before the first value is written.
    size_t longest = 0;
    for (const std::vector<double> &l : lists) longest = l.size() > longest ? l.size() : longest;
    {
        alignas(16) tessary_rng copy = *rng;
        run(n < longest ? n : longest, &copy, false);
    }
    run(n, rng, true);
}
