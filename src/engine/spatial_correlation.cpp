/*
 * Updates a smoothed correlation matrix on its upper triangle alone and derives full symmetric
 * matrices from that triangle.
 */
#include "engine/spatial_correlation.h"

#include <cmath>

#include "engine/ldl_factor.h"

namespace {

template <int32_t kFixed>
void Update(const double* aligned, Order<kFixed> order, double smoothing, double* correlation,
            double* smoothed) {
  const int32_t m = order();
  for (int32_t a = 0; a < m; ++a) {
    const double xa = aligned[a];
    for (int32_t b = a; b < m; ++b) {
      // The old sum is read before either store, so both arrays may be one. Samples 3 and 0.5,
      // smoothing 0.9 and an old 2.0 give 1.5 + 1.8 = 3.3.
      const double value = xa * aligned[b] + smoothing * smoothed[a * m + b];
      smoothed[a * m + b] = value;
      correlation[a * m + b] = value;
    }
  }
}

}  // namespace

void UpdateCorrelationMatrix(const double* aligned, int32_t m, double smoothing,
                             double* correlation, double* smoothed) {
  WithOrder(m, [&](auto order) { Update(aligned, order, smoothing, correlation, smoothed); });
}

void NormaliseCorrelationMatrix(const double* correlation, int32_t m, double* coefficients) {
  for (int32_t a = 0; a < m; ++a) {
    coefficients[a * m + a] = 1.0;
    for (int32_t b = a + 1; b < m; ++b) {
      const double g = std::sqrt(correlation[a * m + a] * correlation[b * m + b]);
      // Powers 4 and 9 with a cross term of 3 give 3 / 6 = 0.5.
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
