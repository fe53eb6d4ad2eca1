// Multivariate normal: argument checks, which normals go where ('N', 'T',
// rank-deficient), the factor in its three forms (plain, pivoted, given) and
// the sample covariance.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dist/lapack.h"
#include "gamma_helpers.h"

using namespace gamma_test;

namespace {

// d x n matrices, column-major.
using mat = std::vector<double>;

// Lower factor of Sigma through the factor-alone call.
mat factor_of(const mat &sigma, int d) {
    rng_ptr g = seeded(1);
    mat L(size_t(d) * d, 99.0);
    EXPECT_TRUE(tessary_mvn("N", nullptr, sigma.data(), d, 0, nullptr, 0, L.data(), g.get()));
    return L;
}

// Row i of the result of Z (n x r, leading dimension n) times F[:, 0..r)^T.
double zft(const mat &Z, size_t n, size_t i, const mat &F, int d, int r, int j) {
    double s = 0;
    for (int c = 0; c < r; c++) s += Z[i + c * n] * F[j + size_t(c) * d];
    return s;
}

const mat sigma3 = {2, 0.5, 0.3, 0.5, 1, -0.2, 0.3, -0.2, 1.5};

}  // namespace

TEST(Mvn, ArgumentChecks) {
    double X[20], L[4] = {1, 0, 0, 1}, S[4] = {1, 0, 0, 1};
    const char *no_factor = "tessary mvn: either Sig or L must be specified";
    const char *transp = "tessary mvn: transp must begin with 'N' or 'T'";
    const char *invalid = "tessary mvn: invalid arguments";
    struct row {
        const char *tr;
        const double *sigma;
        int d;
        size_t n;
        double *x;
        int ldx;
        double *l;
        const char *msg;
    } rows[] = {
        {"N", nullptr, 2, 3, X, 3, nullptr, no_factor},
        {nullptr, S, 2, 3, X, 3, nullptr, transp},
        {"n", S, 2, 3, X, 3, nullptr, transp},
        {"t", S, 2, 3, X, 3, nullptr, transp},
        {"X", S, 2, 3, X, 3, nullptr, transp},
        {"N", S, 2, 3, nullptr, 3, nullptr, invalid},
        {"N", S, 0, 3, X, 3, nullptr, invalid},
        {"N", S, -1, 0, nullptr, 0, L, invalid},
        {"N", S, 2, 3, X, 0, nullptr, invalid},
        {"N", S, 2, 0, X, -1, nullptr, invalid},
        {"N", S, 2, 3, X, 2, nullptr, invalid},  // ldX = n - 1
        {"T", S, 2, 3, X, 1, nullptr, invalid},  // ldX < d
    };
    for (const row &r : rows) {
        rng_ptr g = seeded(2);
        double w;
        tessary_norm(&w, 1, g.get());
        rng_ptr before = copy_of(g.get());
        EXPECT_FALSE(tessary_mvn(r.tr, nullptr, r.sigma, r.d, r.n, r.x, r.ldx, r.l, g.get()));
        EXPECT_STREQ(tessary_last_error(g.get()), r.msg);
        EXPECT_TRUE(same_stream(g.get(), before.get()));
    }
    rng_ptr g = seeded(2);
    EXPECT_FALSE(tessary_mvn("N", nullptr, S, 2, 3, X, 3, nullptr, nullptr));
    // Accepted: only the first character counts; ldX is not looked at with
    // no X and n = 0; 'T' needs ldX >= d only.
    EXPECT_TRUE(tessary_mvn("Transposed", nullptr, S, 2, 3, X, 2, nullptr, g.get()));
    EXPECT_TRUE(tessary_mvn("No", nullptr, S, 2, 0, nullptr, -5, L, g.get()));
    EXPECT_TRUE(tessary_mvn("N", nullptr, S, 2, 0, nullptr, 0, nullptr, g.get()));
    EXPECT_EQ(tessary_last_error(g.get()), nullptr);
    rng_ptr bad(tessary_create("nope"));
    EXPECT_FALSE(tessary_mvn("N", nullptr, S, 2, 3, X, 3, nullptr, bad.get()));
    EXPECT_STREQ(tessary_last_error(bad.get()), invalid);
}

TEST(Mvn, OneDimension) {
    const size_t n = 300;
    const double sigma = 4, mu = 1;
    rng_ptr g = seeded(3), ref = seeded(3);
    mat X(n), Z(n);
    ASSERT_TRUE(tessary_mvn("N", &mu, &sigma, 1, n, X.data(), int(n), nullptr, g.get()));
    tessary_norm(Z.data(), n, ref.get());
    for (size_t i = 0; i < n; i++) ASSERT_EQ(X[i], 1 + 2 * Z[i]);
    EXPECT_TRUE(same_stream(g.get(), ref.get()));
}

TEST(Mvn, NormalsEnterInTheOrderOfTheLayout) {
    const int d = 3;
    const size_t n = 200, pad = 2;
    mat L = factor_of(sigma3, d);
    const double mu[3] = {1, -2, 0.5};
    for (char tr : {'N', 'T'}) {
        SCOPED_TRACE(tr);
        rng_ptr g = seeded(4), ref = seeded(4);
        size_t ld = (tr == 'N' ? n : d) + pad, cols = tr == 'N' ? d : n;
        mat X(ld * cols, -99.0);
        const char t[2] = {tr, 0};
        ASSERT_TRUE(tessary_mvn(t, mu, sigma3.data(), d, n, X.data(), int(ld), nullptr, g.get()));
        // 'N': one fill of n per component; 'T': one fill of d per draw.
        mat Z(n * d);
        if (tr == 'N')
            for (int j = 0; j < d; j++) tessary_norm(Z.data() + j * n, n, ref.get());
        else
            for (size_t i = 0; i < n; i++) {
                double z[d];
                tessary_norm(z, d, ref.get());
                for (int j = 0; j < d; j++) Z[i + j * n] = z[j];
            }
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        for (size_t i = 0; i < n; i++)
            for (int j = 0; j < d; j++) {
                double got = tr == 'N' ? X[i + j * ld] : X[j + i * ld];
                ASSERT_NEAR(got, mu[j] + zft(Z, n, i, L, d, d, j), 1e-13) << i << "," << j;
            }
        for (size_t c = 0; c < cols; c++)
            for (size_t p = ld - pad; p < ld; p++) ASSERT_EQ(X[p + c * ld], -99.0);
    }
    // Same seed, different layouts: different draws.
    rng_ptr g1 = seeded(5), g2 = seeded(5);
    mat XN(n * d), XT(n * d);
    tessary_mvn("N", nullptr, sigma3.data(), d, n, XN.data(), int(n), nullptr, g1.get());
    tessary_mvn("T", nullptr, sigma3.data(), d, n, XT.data(), d, nullptr, g2.get());
    EXPECT_NE(XN[1], XT[d]);
}

TEST(Mvn, FactorAlone) {
    // Positive definite: the plain factor with a zero upper triangle, and no
    // word drawn.
    rng_ptr g = seeded(6);
    rng_ptr before = copy_of(g.get());
    mat L(9, 99.0);
    ASSERT_TRUE(tessary_mvn("T", nullptr, sigma3.data(), 3, 0, nullptr, 0, L.data(), g.get()));
    EXPECT_TRUE(same_stream(g.get(), before.get()));
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            if (j > i) {
                EXPECT_EQ(L[i + 3 * j], 0.0);
                continue;
            }
            EXPECT_GT(L[j + 3 * j], 0.0);
            EXPECT_NEAR(zft(L, 3, i, L, 3, 3, j), sigma3[i + 3 * j], 1e-14);
        }
    // Semidefinite: the pivoted factor with its rows in Sigma's order, columns
    // beyond the rank zero. The upper triangle of Sigma is never read.
    const double nan = std::nan("");
    mat s = {1, 1, 1, nan, 1, 1, nan, nan, 4};  // rank 2
    L = factor_of(s, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(L[i + 6], 0.0);
        for (int j = 0; j <= i; j++) EXPECT_NEAR(zft(L, 3, i, L, 3, 3, j), s[i + 3 * j], 1e-14);
    }
    EXPECT_EQ(L[2], 2.0);  // row 2 holds the first pivot, sqrt(4)
}

TEST(Mvn, DegenerateCovariances) {
    const size_t n = 150;
    // All zeros: no column qualifies, r = 1, n normals drawn, every draw = mu.
    {
        rng_ptr g = seeded(7), ref = seeded(7);
        mat s(9, 0.0), X(n * 3), Z(n);
        const double mu[3] = {1, 2, 3};
        ASSERT_TRUE(tessary_mvn("N", mu, s.data(), 3, n, X.data(), int(n), nullptr, g.get()));
        tessary_norm(Z.data(), n, ref.get());
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        for (size_t i = 0; i < n; i++)
            for (int j = 0; j < 3; j++) ASSERT_EQ(X[i + j * n], mu[j]);
    }
    // [[1,1],[1,1]]: rank 1, both components equal the one block of normals.
    for (char tr : {'N', 'T'}) {
        rng_ptr g = seeded(8), ref = seeded(8);
        mat s = {1, 1, 1, 1}, X(n * 2), Z(n);
        const char t[2] = {tr, 0};
        ASSERT_TRUE(tessary_mvn(t, nullptr, s.data(), 2, n, X.data(), tr == 'N' ? int(n) : 2, nullptr, g.get()));
        tessary_norm(Z.data(), n, ref.get());
        EXPECT_TRUE(same_stream(g.get(), ref.get()));
        for (size_t i = 0; i < n; i++) {
            double a = tr == 'N' ? X[i] : X[2 * i], b = tr == 'N' ? X[i + n] : X[2 * i + 1];
            ASSERT_EQ(a, Z[i]);
            ASSERT_EQ(b, Z[i]);
        }
    }
}

TEST(Mvn, GivenFactor) {
    const int d = 3;
    const size_t n = 100;
    // A lower factor given by the caller draws as the factor of Sigma does.
    mat L = factor_of(sigma3, d), X1(n * d), X2(n * d);
    rng_ptr g1 = seeded(9), g2 = seeded(9);
    mat Lc = L;
    ASSERT_TRUE(tessary_mvn("N", nullptr, sigma3.data(), d, n, X1.data(), int(n), nullptr, g1.get()));
    ASSERT_TRUE(tessary_mvn("N", nullptr, nullptr, d, n, X2.data(), int(n), Lc.data(), g2.get()));
    EXPECT_TRUE(same_bits(X1, X2));
    EXPECT_TRUE(same_bits(L, Lc));  // read, never written
    // A last column of zeros: r = 2, one block of 2n normals, general multiply.
    mat F = {1, 0.5, -1, 0, 2, 0.25, 0, 0, 0};
    rng_ptr g = seeded(10), ref = seeded(10);
    mat X(d * n), Z(2 * n);
    ASSERT_TRUE(tessary_mvn("N", nullptr, nullptr, d, n, X.data(), int(n), F.data(), g.get()));
    tessary_norm(Z.data(), 2 * n, ref.get());
    EXPECT_TRUE(same_stream(g.get(), ref.get()));
    for (size_t i = 0; i < n; i++)
        for (int j = 0; j < d; j++) ASSERT_NEAR(X[i + j * n], zft(Z, n, i, F, d, 2, j), 1e-14);
}

TEST(Mvn, PivotedFullRankUsesAllColumns) {
    // A nearly singular Sigma at a large scale: the plain factorisation meets
    // a rounding-negative pivot while the pivoted one stays above its absolute
    // tolerance. The factor is then P G, not triangular, and the draws must
    // use all of it.
    const int d = 4;
    mat s;
    for (uint64_t seed = 1; seed < 2000 && s.empty(); seed++) {
        uint64_t st = seed;
        mat b(d * (d - 1));
        for (double &v : b) v = double(splitmix_for_test(st) >> 11) * 0x1p-53 * 2 - 1;
        mat c(d * d);
        for (int i = 0; i < d; i++)
            for (int j = 0; j < d; j++) {
                double acc = 0;
                for (int k = 0; k < d - 1; k++) acc += b[i + k * d] * b[j + k * d];
                c[i + j * d] = acc * 1e6;
            }
        mat a = c;
        int info = 0, dd = d, rank = 0, piv[d];
        double work[2 * d], tol = 1e-14;
        F77_NAME(dpotrf)("L", &dd, a.data(), &dd, &info, 1);
        if (info == 0) continue;
        a = c;
        F77_NAME(dpstrf)("L", &dd, a.data(), &dd, piv, &rank, &tol, work, &info, 1);
        if (rank == d) s = c;
    }
    ASSERT_FALSE(s.empty()) << "no test matrix found";
    mat F(d * d);
    const size_t n = 50;
    mat X(n * d), Z(n * d);
    rng_ptr g = seeded(11), ref = seeded(11);
    ASSERT_TRUE(tessary_mvn("N", nullptr, s.data(), d, n, X.data(), int(n), F.data(), g.get()));
    tessary_norm(Z.data(), n * d, ref.get());  // one block: the general path
    EXPECT_TRUE(same_stream(g.get(), ref.get()));
    for (int i = 0; i < d; i++)
        for (int j = 0; j <= i; j++) EXPECT_NEAR(zft(F, d, i, F, d, d, j), s[i + j * d], 1e-6);
    for (size_t i = 0; i < n; i++)
        for (int j = 0; j < d; j++) ASSERT_NEAR(X[i + j * n], zft(Z, n, i, F, d, d, j), 1e-9);
}

TEST(MvnDistribution, SampleCovarianceIsSigma) {
    const int d = 3;
    const size_t n = 100000;
    const double mu[3] = {1, -1, 0};
    const mat singular = {1, 2, 1, 2, 4, 2, 1, 2, 5};  // rank 2
    for (const mat *s : {&sigma3, &singular})
        for (char tr : {'N', 'T'}) {
            SCOPED_TRACE(testing::Message() << tr << (s == &sigma3 ? " definite" : " singular"));
            rng_ptr g = seeded(12, "philox");
            mat X(n * d);
            const char t[2] = {tr, 0};
            ASSERT_TRUE(tessary_mvn(t, mu, s->data(), d, n, X.data(), tr == 'N' ? int(n) : d, nullptr, g.get()));
            auto at = [&](size_t i, int j) { return tr == 'N' ? X[i + j * n] : X[j + i * d]; };
            double mean[3] = {0, 0, 0};
            for (size_t i = 0; i < n; i++)
                for (int j = 0; j < d; j++) mean[j] += at(i, j) / n;
            for (int j = 0; j < d; j++) EXPECT_NEAR(mean[j], mu[j], 5 * std::sqrt((*s)[j * 4] / n));
            for (int j = 0; j < d; j++)
                for (int k = 0; k <= j; k++) {
                    double c = 0;
                    for (size_t i = 0; i < n; i++) c += (at(i, j) - mean[j]) * (at(i, k) - mean[k]);
                    c /= n - 1;
                    double sjk = (*s)[j + k * d];
                    double sd = std::sqrt(((*s)[j * 4] * (*s)[k * 4] + sjk * sjk) / n);
                    EXPECT_NEAR(c, sjk, 5 * sd) << j << "," << k;
                }
        }
}

// A NaN or infinite entry in the lower triangle of Sigma (the part that is
// read) is refused before anything is drawn or written; before, the call
// succeeded with all-zero draws. The upper triangle is never read.
TEST(Mvn, NonFiniteSigmaIsRefused) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    for (int at : {0, 1, 3}) {  // (0,0), (1,0), (1,1)
        for (double bad : {nan, inf, -inf}) {
            mat s = {2, 0.5, 0.5, 1}, X(6, 7.0), L(4, 7.0);
            s[at] = bad;
            rng_ptr g = seeded(13);
            rng_ptr before = copy_of(g.get());
            EXPECT_FALSE(tessary_mvn("N", nullptr, s.data(), 2, 3, X.data(), 3, L.data(), g.get())) << at;
            EXPECT_STREQ(tessary_last_error(g.get()), "tessary mvn: invalid arguments");
            EXPECT_TRUE(same_stream(g.get(), before.get()));
            EXPECT_EQ(X, mat(6, 7.0));
            EXPECT_EQ(L, mat(4, 7.0));
            // Nothing to draw changes nothing.
            EXPECT_FALSE(tessary_mvn("N", nullptr, s.data(), 2, 0, nullptr, 0, nullptr, g.get()));
        }
    }
    mat s = {2, 0.5, std::nan(""), 1}, X(6);
    rng_ptr g = seeded(13);
    EXPECT_TRUE(tessary_mvn("N", nullptr, s.data(), 2, 3, X.data(), 3, nullptr, g.get()));
}

// The pivoted factorisation stops relative to the scale of a Sigma below 1:
// a semidefinite Sigma scaled by 2^-60 gives the draws of the unscaled one
// scaled by 2^-30, bit for bit (before, its second pivot fell under the
// absolute stopping value and the third component had no variance).
TEST(Mvn, SmallScaleSemidefiniteSigmaKeepsItsCovariance) {
    const int d = 3;
    const size_t n = 200;
    const mat unit = {1, 1, 0, 1, 1, 0, 0, 0, 0.5};
    mat small(unit.size());
    for (size_t i = 0; i < unit.size(); i++) small[i] = unit[i] * 0x1p-60;
    for (char tr : {'N', 'T'}) {
        const char t[2] = {tr, 0};
        const int ld = tr == 'N' ? int(n) : d;
        mat X1(n * d), X2(n * d);
        rng_ptr g1 = seeded(14), g2 = seeded(14);
        ASSERT_TRUE(tessary_mvn(t, nullptr, unit.data(), d, n, X1.data(), ld, nullptr, g1.get()));
        ASSERT_TRUE(tessary_mvn(t, nullptr, small.data(), d, n, X2.data(), ld, nullptr, g2.get()));
        EXPECT_TRUE(same_stream(g1.get(), g2.get()));
        double var2 = 0;
        for (size_t i = 0; i < X1.size(); i++) ASSERT_EQ(X2[i], X1[i] * 0x1p-30) << i;
        for (size_t i = 0; i < n; i++) {
            const double v = tr == 'N' ? X2[i + 2 * n] : X2[2 + i * d];
            var2 += v * v / n;
        }
        EXPECT_NEAR(var2 / (0.5 * 0x1p-60), 1, 0.3);  // the third component varies
    }
}
