// Pivoted Cholesky: the library's routine against the platform LAPACK's on
// random semidefinite matrices of every rank, both forms, and small cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dist/lapack.h"
#include "tessary.h"

namespace {

struct result {
    std::vector<double> a;
    std::vector<int> piv;
    int rank = -7;
    int info = -7;
};

result run_own(const char *uplo, int n, const std::vector<double> &a, int lda, double tol) {
    result r{a, std::vector<int>(n, -9)};
    std::vector<double> work(2 * size_t(n) + 1);
    tessary_dpstrf(uplo, n, r.a.data(), lda, r.piv.data(), &r.rank, tol, work.data(), &r.info);
    return r;
}

result run_lapack(const char *uplo, int n, const std::vector<double> &a, int lda, double tol) {
    result r{a, std::vector<int>(n, -9)};
    std::vector<double> work(2 * size_t(n) + 1);
    F77_NAME(dpstrf)(uplo, &n, r.a.data(), &lda, r.piv.data(), &r.rank, &tol, work.data(), &r.info, 1);
    return r;
}

// Bit patterns compared, so NaNs and signed zeros count too.
void expect_same(const result &x, const result &y, const char *what) {
    EXPECT_EQ(x.rank, y.rank) << what;
    EXPECT_EQ(x.info, y.info) << what;
    EXPECT_EQ(x.piv, y.piv) << what;
    ASSERT_EQ(x.a.size(), y.a.size());
    EXPECT_EQ(0, std::memcmp(x.a.data(), y.a.data(), x.a.size() * sizeof(double))) << what;
}

uint64_t splitmix(uint64_t &s) {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// B B^T with B n x k of values in [-1, 1): symmetric, semidefinite, rank k.
// Stored full, with leading dimension lda > n so the padding is checked too.
std::vector<double> psd(int n, int k, int lda, uint64_t seed) {
    std::vector<double> b(size_t(n) * k);
    for (double &v : b) v = double(splitmix(seed) >> 11) * 0x1p-52 - 1;
    std::vector<double> a(size_t(lda) * n, -5.0);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            double s = 0;
            for (int c = 0; c < k; c++) s += b[i + size_t(c) * n] * b[j + size_t(c) * n];
            a[i + size_t(j) * lda] = s;
        }
    return a;
}

}  // namespace

TEST(Dpstrf, MatchesLapackOnEveryRank) {
    // 64 is the usual block size: up to it the unblocked kernel runs, above it
    // the blocked one, with a last block of 1 (65) or of 8 (200).
    for (int n : {1, 2, 3, 7, 64, 65, 200}) {
        int lda = n + 3;
        int step = n == 200 ? 3 : 1;  // ranks 1, 4, ..., 199 and 200
        for (int k = 1; k <= n; k = (k < n && k + step > n) ? n : k + step) {
            std::vector<double> a = psd(n, k, lda, uint64_t(n) * 1000 + k);
            for (const char *uplo : {"U", "L"})
                for (double tol : {-1.0, 1e-9}) {
                    SCOPED_TRACE(testing::Message() << "n=" << n << " k=" << k << " uplo=" << uplo
                                                    << " tol=" << tol);
                    result own = run_own(uplo, n, a, lda, tol);
                    result ref = run_lapack(uplo, n, a, lda, tol);
                    expect_same(own, ref, "random semidefinite");
                    if (k == n && tol < 0) {
                        EXPECT_EQ(own.rank, n);
                    }
                    if (k < n) {
                        EXPECT_LE(own.rank, k + 1);
                    }
                }
        }
    }
}

TEST(Dpstrf, MatchesLapackOnIndefiniteAndSpecialMatrices) {
    const double nan = std::nan("");
    struct c {
        int n;
        std::vector<double> a;
    } cases[] = {
        {2, {1, -3, -3, 1}},                // indefinite
        {3, {0, 0, 0, 0, 2, 0, 0, 0, 1}},   // zero diagonal first
        {3, {-1, 0, 0, 0, -2, 0, 0, 0, 0}},  // no positive diagonal
        {2, {nan, 0, 0, 1}},
        {2, {1, 0, 0, nan}},
        {3, {4, 2, 2, 2, 1, 1, 2, 1, 1}},    // rank 1
    };
    for (const auto &cs : cases)
        for (const char *uplo : {"U", "L"}) {
            SCOPED_TRACE(testing::Message() << "n=" << cs.n << " uplo=" << uplo);
            expect_same(run_own(uplo, cs.n, cs.a, cs.n, -1), run_lapack(uplo, cs.n, cs.a, cs.n, -1),
                        "special");
        }
}

TEST(Dpstrf, SmallCases) {
    // n = 0: nothing is written but info.
    int piv[1] = {42}, rank = 42, info = 42;
    double work[2];
    tessary_dpstrf("L", 0, nullptr, 1, piv, &rank, -1, work, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(rank, 42);
    EXPECT_EQ(piv[0], 42);

    // The all-ones 2 x 2: one step, then the zero pivot stops it.
    result r = run_own("L", 2, {1, 1, 1, 1}, 2, -1);
    EXPECT_EQ(r.piv, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.rank, 1);
    EXPECT_EQ(r.info, 1);
    EXPECT_EQ(r.a[0], 1.0);
    EXPECT_EQ(r.a[1], 1.0);
    EXPECT_EQ(r.a[3], 0.0);

    // A zero diagonal entry first: the first step pivots to the positive one.
    r = run_own("L", 2, {0, 0, 0, 9}, 2, -1);
    EXPECT_EQ(r.piv, (std::vector<int>{2, 1}));
    EXPECT_EQ(r.a[0], 3.0);
    EXPECT_EQ(r.rank, 1);

    // Only 'U' and 'u' select the upper form; anything else is the lower one.
    std::vector<double> a = psd(5, 5, 5, 77);
    expect_same(run_own("u", 5, a, 5, -1), run_own("U", 5, a, 5, -1), "lower-case u");
    for (const char *other : {"l", "x", " U"})
        expect_same(run_own(other, 5, a, 5, -1), run_own("L", 5, a, 5, -1), other);
    // Full rank: P^T A P = L L^T.
    r = run_own("L", 5, a, 5, -1);
    ASSERT_EQ(r.rank, 5);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j <= i; j++) {
            double s = 0;
            for (int c = 0; c <= j; c++) s += r.a[i + 5 * c] * r.a[j + 5 * c];
            EXPECT_NEAR(s, a[(r.piv[i] - 1) + 5 * (r.piv[j] - 1)], 1e-12);
        }
}
