// The per-sample scores of the matrix methods transcribed step by step, on the documented
// routines (normalised or mirrored form, CholeskyDeterminant, row sums of the full inverse):
// the reference the faster per-sample arithmetic is held against.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/bessel.h"
#include "engine/cholesky_determinant.h"
#include "engine/entropy_score.h"
#include "engine/spatial_correlation.h"

namespace reference {

// Code 8: det of the normalised form of the upper triangle of r.
inline double CoefficientDeterminant(const std::vector<double>& r, int32_t m) {
  std::vector<double> rho(m * m);
  NormaliseCorrelationMatrix(r.data(), m, rho.data());
  return CholeskyDeterminant(rho.data(), m, 0, nullptr);
}

// Whether some pivot s_i of the Cholesky factorisation of the upper triangle of r is at most
// 1e-12 times r[i][i]: the matrix is singular but for rounding.
inline bool HasNegligiblePivot(const std::vector<double>& r, int32_t m) {
  std::vector<double> u(m * m, 0.0);
  for (int32_t i = 0; i < m; ++i) {
    double s = r[i * m + i];
    for (int32_t k = 0; k < i; ++k) s -= u[k * m + i] * u[k * m + i];
    if (!(s > 0.0) || s <= 1e-12 * r[i * m + i]) return true;
    u[i * m + i] = std::sqrt(s);
    for (int32_t j = i + 1; j < m; ++j) {
      double t = r[i * m + j];
      for (int32_t k = 0; k < i; ++k) t -= u[k * m + i] * u[k * m + j];
      u[i * m + j] = t / u[i * m + i];
    }
  }
  return false;
}

// Code 32: one entropy sample; false where the step contributes nothing (a negligible pivot
// counts as failed, as a pivot that is not positive does).
inline bool EntropySample(std::vector<double> r, const std::vector<double>& x, int32_t m,
                          const EntropyModel& model, double* logQuadratic, double* logBessel,
                          double* value) {
  if (HasNegligiblePivot(r, m)) return false;
  MirrorUpperTriangle(r.data(), m);
  std::vector<double> inverseFactor(m * m);
  const double det = CholeskyDeterminant(r.data(), m, kCholeskyWithInverse, inverseFactor.data());
  if (!(det > 0.0)) return false;
  double q = 0.0;
  for (int32_t a = 0; a < m; ++a) {
    double rowSum = 0.0;
    for (int32_t b = 0; b < m; ++b) rowSum += r[a * m + b];
    q += x[a] * x[a] * rowSum;
  }
  const double lambda = model.smoothing;
  double lq = q;
  double lk = 0.0;
  if (q > 0.0) {
    const int32_t order = model.order < 0 ? -model.order : model.order;
    const double k = BesselKn(order, std::sqrt(2.0 * q));
    lk = k;
    if (k > 0.0) {
      lk = (1.0 - lambda) * std::log(k) + lambda * *logBessel;
      *logBessel = lk;
    }
    lq = (1.0 - lambda) * std::log(q * 0.5) + lambda * *logQuadratic;
    *logQuadratic = lq;
  }
  *value = 0.5 * std::log(std::exp(model.logConstant) * det) - 0.5 * model.order * lq - lk;
  return true;
}

}  // namespace reference
