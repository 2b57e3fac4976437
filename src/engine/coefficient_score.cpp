#include "engine/coefficient_score.h"

#include <cmath>

namespace {

// Copies the upper triangle of correlation into u, with the rows and columns of microphones
// without power replaced by those of the identity.
void CopyUpperTriangle(const double* correlation, int32_t m, double* u) {
  bool anySilent = false;
  for (int32_t a = 0; a < m; ++a) anySilent = anySilent || correlation[a * m + a] == 0.0;
  for (int32_t a = 0; a < m; ++a) {
    const double* source = correlation + a * m;
    double* row = u + a * m;
    if (!anySilent) {
      for (int32_t b = a; b < m; ++b) row[b] = source[b];
      continue;
    }
    const bool silent = source[a] == 0.0;
    row[a] = silent ? 1.0 : source[a];
    for (int32_t b = a + 1; b < m; ++b) {
      row[b] = silent || correlation[b * m + b] == 0.0 ? 0.0 : source[b];
    }
  }
}

}  // namespace

double NormalisedDeterminant(const double* correlation, int32_t m, double* work) {
  double* u = work;
  CopyUpperTriangle(correlation, m, u);
  double det = 1.0;
  // Row-oriented Cholesky on the upper triangle: row i of U is row i of the matrix less the
  // contributions of the rows above it, divided by its pivot's root. Rows are contiguous.
  for (int32_t i = 0; i < m; ++i) {
    double* row = u + i * m;
    for (int32_t k = 0; k < i; ++k) {
      const double* above = u + k * m;
      const double f = above[i];
      for (int32_t j = i; j < m; ++j) row[j] -= f * above[j];
    }
    const double s = row[i];
    if (!(s > 0.0)) return 0.0;
    const double diagonal = correlation[i * m + i];
    det *= diagonal == 0.0 ? s : s / diagonal;
    const double reciprocal = 1.0 / std::sqrt(s);
    for (int32_t j = i + 1; j < m; ++j) row[j] *= reciprocal;
  }
  return det;
}
