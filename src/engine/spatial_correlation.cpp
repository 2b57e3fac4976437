#include "engine/spatial_correlation.h"

#include <cmath>

void UpdateCorrelationMatrix(const double* aligned, int32_t m, double smoothing, double* smoothed) {
  for (int32_t a = 0; a < m; ++a) {
    const double xa = aligned[a];
    double* row = smoothed + a * m;
    for (int32_t b = a; b < m; ++b) row[b] = xa * aligned[b] + smoothing * row[b];
  }
}

void NormaliseCorrelationMatrix(const double* correlation, int32_t m, double* coefficients) {
  for (int32_t a = 0; a < m; ++a) {
    coefficients[a * m + a] = 1.0;
    for (int32_t b = a + 1; b < m; ++b) {
      const double g = std::sqrt(correlation[a * m + a] * correlation[b * m + b]);
      const double rho = g == 0.0 ? 0.0 : correlation[a * m + b] / g;
      coefficients[a * m + b] = rho;
      coefficients[b * m + a] = rho;
    }
  }
}

void MirrorUpperTriangle(double* matrix, int32_t m) {
  for (int32_t a = 0; a < m; ++a) {
    for (int32_t b = a + 1; b < m; ++b) matrix[b * m + a] = matrix[a * m + b];
  }
}
