// Cholesky factorisation with complete pivoting of a symmetric positive
// semidefinite matrix: P^T A P = U^T U or L L^T, stopping at the first pivot
// not above the tolerance. The computation is LAPACK's dpstrf with its
// unblocked kernel dpstf2, step for step and with the same BLAS calls, so that
// it gives the same bits as the platform's own dpstrf on the same BLAS. The
// scalars come by value and nothing is checked: n >= 0 and lda >= max(1, n)
// are the caller's duty.
#include <cmath>
#include <cstddef>

#include "dist/lapack.h"
#include "tessary.h"

namespace tessary_impl {

namespace {

// Column-major element (i, j), both 1-based as in the Fortran original.
struct fmat {
    double *a;
    ptrdiff_t lda;
    double &operator()(int i, int j) const { return a[(i - 1) + (j - 1) * lda]; }
    double *at(int i, int j) const { return &a[(i - 1) + (j - 1) * lda]; }
};

// First position (1-based) of the largest of x[0..n), skipping NaNs the way
// the Fortran MAXLOC intrinsic does: leading NaNs are passed over, later ones
// never compare greater, and an all-NaN array gives 1.
int maxloc(const double *x, int n) {
    int s = 0;
    while (s < n && std::isnan(x[s])) s++;
    if (s == n) return 1;
    int pos = s;
    double best = x[s];
    for (int i = s + 1; i < n; i++)
        if (x[i] > best) {
            best = x[i];
            pos = i;
        }
    return pos + 1;
}

const int ione = 1;
const double one = 1.0;
const double minus_one = -1.0;

void swap_vec(int n, double *x, int incx, double *y, int incy) {
    F77_NAME(dswap)(&n, x, &incx, y, &incy);
}

// Exchanges the rows and columns j and pvt of the stored triangle, together
// with their dot products and permutation entries.
void pivot_swap(bool upper, const fmat &A, int n, int j, int pvt, double *work, int *piv) {
    A(pvt, pvt) = A(j, j);
    if (upper) {
        swap_vec(j - 1, A.at(1, j), 1, A.at(1, pvt), 1);
        if (pvt < n) swap_vec(n - pvt, A.at(j, pvt + 1), int(A.lda), A.at(pvt, pvt + 1), int(A.lda));
        swap_vec(pvt - j - 1, A.at(j, j + 1), int(A.lda), A.at(j + 1, pvt), 1);
    } else {
        swap_vec(j - 1, A.at(j, 1), int(A.lda), A.at(pvt, 1), int(A.lda));
        if (pvt < n) swap_vec(n - pvt, A.at(pvt + 1, j), 1, A.at(pvt + 1, pvt), 1);
        swap_vec(pvt - j - 1, A.at(j + 1, j), 1, A.at(pvt, j + 1), int(A.lda));
    }
    double dtemp = work[j - 1];
    work[j - 1] = work[pvt - 1];
    work[pvt - 1] = dtemp;
    int itemp = piv[pvt - 1];
    piv[pvt - 1] = piv[j - 1];
    piv[j - 1] = itemp;
}

// Row j (upper) or column j (lower) of the factor from the columns k..j-1
// already computed in this block: a matrix-vector update, then the scaling.
void update_line(bool upper, const fmat &A, int n, int j, int k, double ajj) {
    if (j >= n) return;
    int lda = int(A.lda);
    int rows = n - j, cols = j - k;
    double inv = one / ajj;
    if (upper) {
        F77_NAME(dgemv)("Trans", &cols, &rows, &minus_one, A.at(k, j + 1), &lda, A.at(k, j), &ione,
                        &one, A.at(j, j + 1), &lda, 5);
        F77_NAME(dscal)(&rows, &inv, A.at(j, j + 1), &lda);
    } else {
        F77_NAME(dgemv)("No Trans", &rows, &cols, &minus_one, A.at(j + 1, k), &lda, A.at(j, k), &lda,
                        &one, A.at(j + 1, j), &ione, 8);
        F77_NAME(dscal)(&rows, &inv, A.at(j + 1, j), &ione);
    }
}

// Columns k .. k+jb-1 of the factorisation (the unblocked kernel is the
// single block k = 1, jb = n). Returns 0 when they all completed, else the
// step j at which the pivot fell to the stopping value.
int factor_block(bool upper, const fmat &A, int n, int k, int jb, int &pvt, double ajj,
                 double dstop, double *work, int *piv) {
    for (int i = k; i <= n; i++) work[i - 1] = 0;
    for (int j = k; j <= k + jb - 1; j++) {
        // Dot products so far and the candidate pivots in the second half of work.
        for (int i = j; i <= n; i++) {
            if (j > k) {
                double a = upper ? A(j - 1, i) : A(i, j - 1);
                work[i - 1] = work[i - 1] + a * a;
            }
            work[n + i - 1] = A(i, i) - work[i - 1];
        }
        if (j > 1) {
            pvt = maxloc(work + n + j - 1, n - j + 1) + j - 1;
            ajj = work[n + pvt - 1];
            if (ajj <= dstop || std::isnan(ajj)) {
                A(j, j) = ajj;
                return j;
            }
        }
        if (j != pvt) pivot_swap(upper, A, n, j, pvt, work, piv);
        ajj = std::sqrt(ajj);
        A(j, j) = ajj;
        update_line(upper, A, n, j, k, ajj);
    }
    return 0;
}

}  // namespace

}  // namespace tessary_impl

using namespace tessary_impl;

extern "C" {

TESSARY_API void tessary_dpstrf(const char *uplo, int n, double *a, int lda, int *piv, int *rank,
                                double tol, double *work, int *info) {
    *info = 0;
    if (n == 0) return;
    const bool upper = uplo && (uplo[0] == 'U' || uplo[0] == 'u');
    const fmat A{a, lda};

    const int ispec = 1, none = -1;
    const char opt = upper ? 'U' : (uplo ? uplo[0] : 'L');
    int nb = F77_NAME(ilaenv)(&ispec, "DPOTRF", &opt, &n, &none, &none, &none, 6, 1);

    for (int i = 1; i <= n; i++) piv[i - 1] = i;

    // The largest diagonal entry (first on ties) starts the pivoting and
    // scales the default stopping value.
    int pvt = 1;
    double ajj = A(pvt, pvt);
    for (int i = 2; i <= n; i++)
        if (A(i, i) > ajj) {
            pvt = i;
            ajj = A(pvt, pvt);
        }
    if (ajj <= 0 || std::isnan(ajj)) {
        *rank = 0;
        *info = 1;
        return;
    }
    double dstop;
    if (tol < 0) {
        double eps = F77_NAME(dlamch)("Epsilon", 7);
        dstop = double(n) * eps * ajj;
    } else {
        dstop = tol;
    }

    if (nb <= 1 || nb >= n) {
        int stop = factor_block(upper, A, n, 1, n, pvt, ajj, dstop, work, piv);
        if (stop) {
            *rank = stop - 1;
            *info = 1;
            return;
        }
        *rank = n;
        return;
    }

    // Blocked: nb columns at a time, then one rank-jb update of the trailing
    // matrix.
    for (int k = 1; k <= n; k += nb) {
        int jb = nb < n - k + 1 ? nb : n - k + 1;
        int stop = factor_block(upper, A, n, k, jb, pvt, ajj, dstop, work, piv);
        if (stop) {
            *rank = stop - 1;
            *info = 1;
            return;
        }
        int j = k + jb;
        if (j <= n) {
            int m = n - j + 1;
            if (upper)
                F77_NAME(dsyrk)("Upper", "Trans", &m, &jb, &minus_one, A.at(k, j), &lda, &one,
                                A.at(j, j), &lda, 5, 5);
            else
                F77_NAME(dsyrk)("Lower", "No Trans", &m, &jb, &minus_one, A.at(j, k), &lda, &one,
                                A.at(j, j), &lda, 5, 8);
        }
    }
    *rank = n;
}

}  // extern "C"
