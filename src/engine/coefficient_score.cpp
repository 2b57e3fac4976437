#include "engine/coefficient_score.h"

#include "engine/ldl_factor.h"

namespace {

// Copies the upper triangle of correlation into u, with the rows and columns of microphones
// without power replaced by those of the identity.
template <int32_t kFixed>
void CopyUpperTriangle(const double* correlation, Order<kFixed> order, double* u) {
  const int32_t m = order();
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
  return WithOrder(m, [&](auto order) {
    CopyUpperTriangle(correlation, order, work);
    // rho = D R D has pivots d_i / R[i][i]; a microphone without power has a unit row.
    double det = 1.0;
    const bool positive = FactorLdlInPlace(work, order, [&](int32_t i, double d) {
      const double diagonal = correlation[i * m + i];
      det *= diagonal == 0.0 ? d : d / diagonal;
    });
    return positive ? det : 0.0;
  });
}
