// The Fortran BLAS and LAPACK routines the multivariate normal and the
// pivoted Cholesky routine call. Every argument goes by address; character
// arguments are followed, after the ordinary ones, by their lengths, which
// gfortran-built libraries take as hidden trailing arguments of type size_t.
// Only the plain Fortran symbols are used (no CBLAS or LAPACKE), so any
// BLAS/LAPACK pair with the usual calling convention links.
#pragma once

#include <cstddef>

#ifndef FORTRAN_STRLEN
#define FORTRAN_STRLEN size_t
#endif

// Fortran symbol names: lower case with one trailing underscore.
#ifndef F77_NAME
#define F77_NAME(x) x##_
#endif

extern "C" {

// ---- BLAS level 1 ----
void F77_NAME(dcopy)(const int *n, const double *x, const int *incx, double *y, const int *incy);
void F77_NAME(daxpy)(const int *n, const double *alpha, const double *x, const int *incx,
                     double *y, const int *incy);
void F77_NAME(dscal)(const int *n, const double *alpha, double *x, const int *incx);
void F77_NAME(dswap)(const int *n, double *x, const int *incx, double *y, const int *incy);
int F77_NAME(idamax)(const int *n, const double *x, const int *incx);

// ---- BLAS level 2 and 3 ----
void F77_NAME(dgemv)(const char *trans, const int *m, const int *n, const double *alpha,
                     const double *a, const int *lda, const double *x, const int *incx,
                     const double *beta, double *y, const int *incy, FORTRAN_STRLEN trans_len);
void F77_NAME(dgemm)(const char *transa, const char *transb, const int *m, const int *n,
                     const int *k, const double *alpha, const double *a, const int *lda,
                     const double *b, const int *ldb, const double *beta, double *c,
                     const int *ldc, FORTRAN_STRLEN transa_len, FORTRAN_STRLEN transb_len);
void F77_NAME(dtrmm)(const char *side, const char *uplo, const char *transa, const char *diag,
                     const int *m, const int *n, const double *alpha, const double *a,
                     const int *lda, double *b, const int *ldb, FORTRAN_STRLEN side_len,
                     FORTRAN_STRLEN uplo_len, FORTRAN_STRLEN transa_len, FORTRAN_STRLEN diag_len);
void F77_NAME(dsyrk)(const char *uplo, const char *trans, const int *n, const int *k,
                     const double *alpha, const double *a, const int *lda, const double *beta,
                     double *c, const int *ldc, FORTRAN_STRLEN uplo_len, FORTRAN_STRLEN trans_len);

// ---- LAPACK ----
void F77_NAME(dlacpy)(const char *uplo, const int *m, const int *n, const double *a,
                      const int *lda, double *b, const int *ldb, FORTRAN_STRLEN uplo_len);
void F77_NAME(dlaset)(const char *uplo, const int *m, const int *n, const double *alpha,
                      const double *beta, double *a, const int *lda, FORTRAN_STRLEN uplo_len);
void F77_NAME(dpotrf)(const char *uplo, const int *n, double *a, const int *lda, int *info,
                      FORTRAN_STRLEN uplo_len);
void F77_NAME(dpstrf)(const char *uplo, const int *n, double *a, const int *lda, int *piv,
                      int *rank, const double *tol, double *work, int *info,
                      FORTRAN_STRLEN uplo_len);
double F77_NAME(dlamch)(const char *cmach, FORTRAN_STRLEN cmach_len);
int F77_NAME(ilaenv)(const int *ispec, const char *name, const char *opts, const int *n1,
                     const int *n2, const int *n3, const int *n4, FORTRAN_STRLEN name_len,
                     FORTRAN_STRLEN opts_len);

}  // extern "C"
