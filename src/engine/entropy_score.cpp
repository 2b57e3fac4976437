#include "engine/entropy_score.h"

#include <cmath>

#include "engine/bessel.h"

namespace {
constexpr double kLogTwoPi = 1.8378770664093453;   // ln(2 pi)
constexpr double kLogQuarter = -1.3862943611198906;  // ln(1/4)
constexpr double kLogTwo = 0.6931471805599453;
// Bounds within which a running product of pivots is kept; outside them it is moved into the
// logarithm, so that the log-determinant stays finite whatever the size of the matrix.
constexpr double kProductHigh = 1e100;
constexpr double kProductLow = 1e-100;

// Row-oriented Cholesky of the symmetric matrix whose upper triangle is covariance, into the
// upper triangle of u, with 1 / U[i][i] on u's diagonal. Returns false at the first pivot that
// is not greater than 0. *underflows tells whether the determinant, formed as (prod U[i][i])^2,
// is 0 in double precision; *logDet is its logarithm, finite also where the determinant would
// overflow.
bool FactorCovariance(const double* covariance, int32_t m, double* u, double* logDet,
                      bool* underflows) {
  double rootProduct = 1.0;
  double product = 1.0;
  double logPart = 0.0;
  for (int32_t i = 0; i < m; ++i) {
    double* row = u + i * m;
    const double* source = covariance + i * m;
    for (int32_t j = i; j < m; ++j) row[j] = source[j];
    for (int32_t k = 0; k < i; ++k) {
      const double* above = u + k * m;
      const double f = above[i];
      for (int32_t j = i; j < m; ++j) row[j] -= f * above[j];
    }
    const double s = row[i];
    if (!(s > 0.0)) return false;
    if (s > kProductHigh || s < kProductLow) {
      logPart += std::log(s);
    } else {
      product *= s;
      if (product > kProductHigh || product < kProductLow) {
        logPart += std::log(product);
        product = 1.0;
      }
    }
    const double root = std::sqrt(s);
    rootProduct *= root;
    const double reciprocal = 1.0 / root;
    row[i] = reciprocal;
    for (int32_t j = i + 1; j < m; ++j) row[j] *= reciprocal;
  }
  *logDet = logPart + std::log(product);
  *underflows = rootProduct * rootProduct == 0.0;
  return true;
}

// Row sums of the inverse covariance, z = (U^T U)^-1 1, by a forward solve with U^T and a
// backward solve with U, both along the rows of U.
void SolveForRowSums(const double* u, int32_t m, double* z) {
  for (int32_t i = 0; i < m; ++i) z[i] = 1.0;
  for (int32_t k = 0; k < m; ++k) {
    const double* row = u + k * m;
    z[k] *= row[k];
    const double y = z[k];
    for (int32_t j = k + 1; j < m; ++j) z[j] -= row[j] * y;
  }
  for (int32_t i = m - 1; i >= 0; --i) {
    const double* row = u + i * m;
    double t = z[i];
    for (int32_t j = i + 1; j < m; ++j) t -= row[j] * z[j];
    z[i] = t * row[i];
  }
}

}  // namespace

double LogEntropyConstant(double entropyConstant, int32_t m) {
  if (entropyConstant > 0.0 && std::isfinite(entropyConstant)) return std::log(entropyConstant);
  return m * kLogTwoPi + kLogQuarter;
}

bool EntropySample(const double* covariance, const double* aligned, int32_t m,
                   const EntropyModel& model, double* logQuadratic, double* logBessel,
                   double* factor, double* rowSums, double* value) {
  double logDet = 0.0;
  bool underflows = false;
  // A determinant that rounds to 0 counts as not positive, as it would for the determinant itself.
  if (!FactorCovariance(covariance, m, factor, &logDet, &underflows) || underflows) return false;
  SolveForRowSums(factor, m, rowSums);

  // Energy of the aligned samples weighted by the row sums of the inverse covariance.
  double q = 0.0;
  for (int32_t i = 0; i < m; ++i) q += aligned[i] * aligned[i] * rowSums[i];
  // A covariance so near singular that its inverse overflowed gives no usable sample.
  if (!std::isfinite(q)) return false;

  const double lambda = model.smoothing;
  double lq = q;
  double lk = 0.0;
  if (q > 0.0) {
    double logScale = 0.0;
    const double k = BesselKnScaled(model.order < 0 ? -model.order : model.order,
                                    std::sqrt(2.0 * q), &logScale);
    if (k > 0.0) {
      lk = (1.0 - lambda) * (std::log(k) + logScale) + lambda * *logBessel;
      *logBessel = lk;
    }
    // ln(q / 2) as a difference, so that a q near the smallest double does not round to 0.
    lq = (1.0 - lambda) * (std::log(q) - kLogTwo) + lambda * *logQuadratic;
    *logQuadratic = lq;
  }
  *value = 0.5 * (model.logConstant + logDet) - 0.5 * model.order * lq - lk;
  return true;
}
