#include "engine/cholesky_determinant.h"

#include <cmath>

#include "dsp/vector_ops.h"

double CholeskyDeterminant(double* matrix, int32_t n, int32_t mode, double* inverseFactor) {
  if (n <= 0) return 1.0;
  double* a = matrix;
  const auto at = [n](int32_t row, int32_t column) { return row * n + column; };

  // Row i of U needs only rows 0 .. i-1 of U (above it) and column i of the lower triangle,
  // so U can overwrite the upper triangle while the lower one is still being read.
  for (int32_t i = 0; i < n; ++i) {
    double s = a[at(i, i)];
    for (int32_t k = 0; k < i; ++k) s -= a[at(k, i)] * a[at(k, i)];
    if (!(s > 0.0)) return 0.0;
    const double pivot = std::sqrt(s);
    a[at(i, i)] = pivot;
    for (int32_t j = i + 1; j < n; ++j) {
      double t = a[at(j, i)];
      for (int32_t k = 0; k < i; ++k) t -= a[at(k, i)] * a[at(k, j)];
      a[at(i, j)] = t / pivot;
    }
  }

  double product = 1.0;
  for (int32_t i = 0; i < n; ++i) product *= a[at(i, i)];
  for (int32_t i = 1; i < n; ++i) {
    for (int32_t j = 0; j < i; ++j) a[at(i, j)] = 0.0;
  }
  const double determinant = product * product;

  if (mode == kCholeskyWithInverse && inverseFactor != nullptr) {
    double* v = inverseFactor;
    for (int32_t i = 0; i < n * n; ++i) v[i] = 0.0;
    for (int32_t i = 0; i < n; ++i) {
      v[at(i, i)] = 1.0 / a[at(i, i)];
      for (int32_t j = i + 1; j < n; ++j) {
        double t = 0.0;
        for (int32_t k = i; k < j; ++k) t += v[at(i, k)] * a[at(k, j)];
        v[at(i, j)] = -t / a[at(j, j)];
      }
    }
    // (U^T U)^-1 = V V^T: entry (i, j) is the dot product of rows i and j of V.
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = i; j < n; ++j) {
        double t = 0.0;
        dsp::VecDot(v + at(i, 0), v + at(j, 0), n, &t);
        a[at(i, j)] = t;
        a[at(j, i)] = t;
      }
    }
  }
  return determinant;
}
