// Determinant, and on request the inverse, of a symmetric matrix by its Cholesky factorisation.
#pragma once

#include <cstdint>

inline constexpr int32_t kCholeskyWithInverse = 1;  // mode asking for the inverse

// matrix: n x n, row-major. Only its lower triangle (with the diagonal) is read; the upper
// triangle receives the factor U of matrix = U^T U row by row. Returns (prod U[i][i])^2, or 0 as
// soon as a pivot is not greater than 0 (not positive definite, or not a number): matrix is then
// left partly overwritten and inverseFactor untouched. On success the strict lower triangle is
// cleared, so matrix holds U. With mode kCholeskyWithInverse and inverseFactor given,
// inverseFactor receives V = U^-1 (upper triangular, the rest 0) and matrix is overwritten by
// the full symmetric inverse V V^T. For n <= 0 nothing is touched and the result is 1.
double CholeskyDeterminant(double* matrix, int32_t n, int32_t mode, double* inverseFactor);
