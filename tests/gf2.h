// Bit matrices over GF(2) for checking jump tables independently: the
// transition of a linear engine as a matrix, squared e times, is 2^e steps.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

struct gf2_matrix {
    int n;                        // bits of state
    int words;                    // 64-bit words per column
    std::vector<uint64_t> cols;   // column j = image of unit vector j

    explicit gf2_matrix(int bits) : n(bits), words(bits / 64), cols(static_cast<size_t>(bits) * (bits / 64)) {}

    // Matrix of a transition that works on a state of n/64 words.
    static gf2_matrix of_transition(int bits, void (*step)(uint64_t *)) {
        gf2_matrix m(bits);
        std::vector<uint64_t> s(m.words);
        for (int j = 0; j < bits; j++) {
            std::fill(s.begin(), s.end(), 0);
            s[j / 64] = 1ULL << (j % 64);
            step(s.data());
            std::memcpy(&m.cols[static_cast<size_t>(j) * m.words], s.data(), 8 * m.words);
        }
        return m;
    }

    void apply(const uint64_t *in, uint64_t *out) const {
        std::vector<uint64_t> acc(words, 0);
        for (int j = 0; j < n; j++)
            if ((in[j / 64] >> (j % 64)) & 1)
                for (int w = 0; w < words; w++) acc[w] ^= cols[static_cast<size_t>(j) * words + w];
        std::memcpy(out, acc.data(), 8 * words);
    }

    gf2_matrix squared() const {
        gf2_matrix r(n);
        for (int j = 0; j < n; j++) apply(&cols[static_cast<size_t>(j) * words], &r.cols[static_cast<size_t>(j) * words]);
        return r;
    }

    gf2_matrix power_of_two(int e) const {
        gf2_matrix r = *this;
        for (int i = 0; i < e; i++) r = r.squared();
        return r;
    }
};
