// Multivariate normal draws from a covariance matrix or a given factor. The
// factor of Sigma comes from the plain Cholesky factorisation, or, when Sigma
// is only semidefinite, from the pivoted one with its rows put back in
// Sigma's order. All n draws take their normals at once and are transformed
// by one level-3 BLAS call.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dist/dist.h"
#include "dist/lapack.h"

namespace tessary_impl {

namespace {

const char msg_factor[] = "tessary mvn: either Sig or L must be specified";
const char msg_transp[] = "tessary mvn: transp must begin with 'N' or 'T'";
const char msg_args[] = "tessary mvn: invalid arguments";
const char msg_memory[] = "tessary mvn: memory allocation failed";

// Stopping value of the pivoted factorisation (0x3D06849B86A12B9B) for a
// Sigma whose largest diagonal entry is 1 or more; below, it shrinks with
// that entry, so that a Sigma of small scale keeps every direction that the
// same matrix scaled up to 1 keeps.
const double pivot_tol = 1e-14;

const int ione = 1;
const double one = 1.0;
const double zero = 0.0;

// Zero-filled heap array of count elements; count 0 gives a valid pointer
// too, so an empty block is never mistaken for a failed allocation.
template <class T>
T *zeroed(size_t count) {
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(std::calloc(count ? count : 1, sizeof(T)));
}

bool mul_fits(size_t a, size_t b, size_t &out) {
    if (a != 0 && b > SIZE_MAX / a) return false;
    out = a * b;
    return true;
}

// Factor of Sigma into L (d x d, leading dimension d, upper triangle zero on
// entry). Sets pivoted when the plain factorisation failed. False on an
// allocation failure.
bool factorise(const double *Sigma, int d, double *L, bool &pivoted) {
    size_t ud = size_t(d);
    double *work = zeroed<double>(2 * ud);
    int *piv = zeroed<int>(ud);
    bool ok = work && piv;
    pivoted = false;
    if (ok) {
        int info = 0;
        F77_NAME(dlacpy)("L", &d, &d, Sigma, &d, L, &d, 1);
        F77_NAME(dpotrf)("L", &d, L, &d, &info, 1);
        if (info > 0) {
            // Semidefinite: P^T Sigma P = G G^T with G of rank q. Its info is
            // not needed: the rank scan after the factorisation decides.
            pivoted = true;
            int q = 0;
            double top = Sigma[0];
            for (int k = 1; k < d; k++)
                if (Sigma[size_t(k) * ud + size_t(k)] > top) top = Sigma[size_t(k) * ud + size_t(k)];
            const double tol = top > 0 && top < 1 ? pivot_tol * top : pivot_tol;
            F77_NAME(dlacpy)("L", &d, &d, Sigma, &d, L, &d, 1);
            F77_NAME(dpstrf)("L", &d, L, &d, piv, &q, &tol, work, &info, 1);
            size_t count = ud * size_t(q);
            double *saved = zeroed<double>(count);
            if (!saved) {
                ok = false;
            } else {
                // L = P G: row k of G goes to row piv[k] of L, columns q.. stay 0.
                for (int c = 0; c < q; c++)
                    F77_NAME(dcopy)(&d, L + size_t(c) * ud, &ione, saved + size_t(c) * ud, &ione);
                F77_NAME(dlaset)("A", &d, &d, &zero, &zero, L, &d, 1);
                for (int k = 0; k < d && q > 0; k++) {
                    int row = piv[k] - 1;
                    F77_NAME(dcopy)(&q, saved + k, &d, L + row, &d);
                }
                std::free(saved);
            }
        }
    }
    std::free(work);
    std::free(piv);
    return ok;
}

// Every entry of Sigma's lower triangle (the part that is read) finite?
bool lower_finite(const double *Sigma, int d) {
    for (int j = 0; j < d; j++)
        for (int i = j; i < d; i++)
            if (!std::isfinite(Sigma[size_t(i) + size_t(j) * size_t(d)])) return false;
    return true;
}

// Number of columns used for drawing: the last column whose first entry of
// largest magnitude is positive, counted from 1; 1 when there is none.
int factor_rank(const double *L, int d) {
    for (int c = d - 1; c >= 0; c--) {
        const double *col = L + size_t(c) * size_t(d);
        int i = F77_NAME(idamax)(&d, col, &ione);
        if (i >= 1 && col[i - 1] > 0) return c + 1;
    }
    return 1;
}

// BLAS sizes are 32-bit: columns of a d x n result are handled in runs that
// fit.
const size_t blas_cols = size_t(INT_MAX);

// X (n x d, 'N') <- Z L^T; X (d x n, 'T') <- L Z, with the first r columns
// of L and Z of r x n ('T') or n x r ('N').
bool draw_general(bool trans, int d, size_t n, double *X, int ldX, const double *L, int r,
                  tessary_rng *rng) {
    size_t count;
    if (!mul_fits(size_t(r), n, count)) return false;
    double *Z = zeroed<double>(count);
    if (!Z) return false;
    fill_norm(Z, count, rng);
    if (!trans) {
        int m = int(n);  // n <= ldX <= INT_MAX here
        F77_NAME(dgemm)("N", "T", &m, &d, &r, &one, Z, &m, L, &d, &zero, X, &ldX, 1, 1);
    } else {
        for (size_t done = 0; done < n; done += blas_cols) {
            int cols = int(n - done < blas_cols ? n - done : blas_cols);
            F77_NAME(dgemm)("N", "N", &d, &cols, &r, &one, L, &d, Z + done * size_t(r), &r, &zero,
                            X + done * size_t(ldX), &ldX, 1, 1);
        }
    }
    std::free(Z);
    return true;
}

// Lower-triangular full-rank factor: normals straight into X, then one
// triangular multiply that reads only L's lower triangle.
void draw_triangular(bool trans, int d, size_t n, double *X, int ldX, const double *L,
                     tessary_rng *rng) {
    if (!trans) {
        for (int j = 0; j < d; j++) fill_norm(X + size_t(j) * size_t(ldX), n, rng);
        int m = int(n);
        F77_NAME(dtrmm)("R", "L", "T", "N", &m, &d, &one, L, &d, X, &ldX, 1, 1, 1, 1);
    } else {
        for (size_t i = 0; i < n; i++) fill_norm(X + i * size_t(ldX), size_t(d), rng);
        for (size_t done = 0; done < n; done += blas_cols) {
            int cols = int(n - done < blas_cols ? n - done : blas_cols);
            F77_NAME(dtrmm)("L", "L", "N", "N", &d, &cols, &one, L, &d, X + done * size_t(ldX),
                            &ldX, 1, 1, 1, 1);
        }
    }
}

void add_mean(bool trans, const double *mu, int d, size_t n, double *X, int ldX) {
    if (!trans)
        for (size_t i = 0; i < n; i++) F77_NAME(daxpy)(&d, &one, mu, &ione, X + i, &ldX);
    else
        for (size_t i = 0; i < n; i++)
            F77_NAME(daxpy)(&d, &one, mu, &ione, X + i * size_t(ldX), &ione);
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

TESSARY_API bool tessary_mvn(const char *transp, const double *mu, const double *Sigma, int d,
                             size_t n, double *X, int ldX, double *L, tessary_rng *rng) {
    if (!check_args(Sigma || L, msg_factor, rng) ||
        !check_args(transp && (transp[0] == 'N' || transp[0] == 'T'), msg_transp, rng))
        return false;
    const bool trans = transp[0] == 'T';
    // An invalid generator cannot draw: refused whenever draws are asked for.
    if (!check_args(!((n > 0 && !X) || d <= 0 || (X && ldX <= 0) ||
                      (n > 0 && X && (trans ? ldX < d : uint64_t(ldX) < n)) || (n > 0 && !can_draw(rng)) ||
                      (Sigma && !lower_finite(Sigma, d))),
                    msg_args, rng))
        return false;

    double *own = nullptr;
    double *F = L;
    bool pivoted = false;
    if (Sigma) {
        if (!L && n == 0) return true;  // nothing to draw and nowhere to put a factor
        size_t dd = size_t(d) * size_t(d);
        if (L) {
            F77_NAME(dlaset)("U", &d, &d, &zero, &zero, L, &d, 1);
        } else {
            own = zeroed<double>(dd);
            if (!own) {
                rng->msg = msg_memory;
                return false;
            }
            F = own;
        }
        if (!factorise(Sigma, d, F, pivoted)) {
            std::free(own);
            rng->msg = msg_memory;
            return false;
        }
    }

    bool ok = true;
    if (n > 0) {
        int r = factor_rank(F, d);
        // A pivoted factor is not triangular even at full rank; the general
        // multiply with all its columns keeps the covariance F F^T = Sigma.
        if (r == d && !pivoted)
            draw_triangular(trans, d, n, X, ldX, F, rng);
        else
            ok = draw_general(trans, d, n, X, ldX, F, r, rng);
        if (ok && mu) add_mean(trans, mu, d, n, X, ldX);
    }
    std::free(own);
    if (!ok) {
        rng->msg = msg_memory;
        return false;
    }
    return true;
}

}  // extern "C"
