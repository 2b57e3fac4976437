#include "engine/entropy_score.h"

#include <cmath>

#include "engine/bessel.h"
#include "engine/ldl_factor.h"

namespace {
constexpr double kLogTwoPi = 1.8378770664093453;   // ln(2 pi)
constexpr double kLogQuarter = -1.3862943611198906;  // ln(1/4)
constexpr double kLogTwo = 0.6931471805599453;
// ln of the smallest positive double: a determinant below it rounds to 0.
constexpr double kLogSmallestDouble = -744.4400719213812;
// Bounds within which a running product of pivots is kept; outside them it is moved into the
// logarithm, so that the log-determinant stays finite whatever the size of the matrix.
constexpr double kProductHigh = 1e100;
constexpr double kProductLow = 1e-100;

// ln of a product of positive factors, taken with as few logarithms as the range allows.
class LogProduct {
 public:
  void Multiply(double factor) {
    if (factor > kProductHigh || factor < kProductLow) {
      logPart_ += std::log(factor);
      return;
    }
    product_ *= factor;
    if (product_ > kProductHigh || product_ < kProductLow) {
      logPart_ += std::log(product_);
      product_ = 1.0;
    }
  }
  double Log() const { return logPart_ + std::log(product_); }

 private:
  double product_ = 1.0;
  double logPart_ = 0.0;
};

// Row sums of the inverse, z = A^-1 1, from the factor of FactorLdlInPlace: L y = 1 forwards,
// then L^T z = D^-1 y backwards, each along contiguous rows of w.
template <int32_t kFixed>
void SolveForRowSums(const double* w, Order<kFixed> order, double* z) {
  const int32_t m = order();
  for (int32_t i = 0; i < m; ++i) {
    const double* row = w + i * m;
    double t = 1.0;
    for (int32_t k = 0; k < i; ++k) t -= row[k] * z[k];
    z[i] = t;
  }
  for (int32_t i = m - 1; i >= 0; --i) {
    const double* row = w + i * m;
    double t = 0.0;
    for (int32_t j = i + 1; j < m; ++j) t += row[j] * z[j];
    z[i] = (z[i] - t) * row[i];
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
  const bool positive = WithOrder(m, [&](auto order) {
    for (int32_t i = 0; i < order(); ++i) {
      for (int32_t j = i; j < order(); ++j) factor[i * order() + j] = covariance[i * order() + j];
    }
    LogProduct det;
    if (!FactorLdlInPlace(factor, order, [&det](int32_t, double d) { det.Multiply(d); })) return false;
    // A determinant that rounds to 0 counts as not positive, as the determinant itself would.
    logDet = det.Log();
    if (logDet < kLogSmallestDouble) return false;
    SolveForRowSums(factor, order, rowSums);
    return true;
  });
  if (!positive) return false;

  // Energy of the aligned samples weighted by the row sums of the inverse covariance.
  double q = 0.0;
  for (int32_t i = 0; i < m; ++i) q += aligned[i] * aligned[i] * rowSums[i];
  // A covariance so near singular that its inverse overflowed gives no usable sample.
  if (!std::isfinite(q)) return false;

  const double lambda = model.smoothing;
  double lq = q;
  double lk = 0.0;
  if (q > 0.0) {
    // ln(q / 2) as a difference, so that a q near the smallest double does not round to 0; it
    // also gives ln(s / 2) = ln(q / 2) / 2 for the small-argument Bessel forms.
    const double logHalfQ = std::log(q) - kLogTwo;
    double logScale = 0.0;
    const double k = BesselKnScaled(model.order < 0 ? -model.order : model.order,
                                    std::sqrt(2.0 * q), 0.5 * logHalfQ, &logScale);
    if (k > 0.0) {
      lk = (1.0 - lambda) * (std::log(k) + logScale) + lambda * *logBessel;
      *logBessel = lk;
    }
    lq = (1.0 - lambda) * logHalfQ + lambda * *logQuadratic;
    *logQuadratic = lq;
  }
  *value = 0.5 * (model.logConstant + logDet) - 0.5 * model.order * lq - lk;
  return true;
}
