#include "engine/entropy_score.h"

#include <cmath>
#include <type_traits>

#include "dsp/elementary.h"
#include "engine/bessel.h"
#include "engine/lag_kernel.h"
#include "engine/ldl_factor.h"

namespace {
constexpr double kLogTwoPi = 1.8378770664093453;     // ln(2 pi)
constexpr double kLogQuarter = -1.3862943611198906;  // ln(1/4)
constexpr double kLogTwo = 0.6931471805599453;
// ln of the smallest positive double: a determinant below it rounds to 0.
constexpr double kLogSmallestDouble = -744.4400719213812;
// Bounds within which a running product of pivots is kept; outside them it is moved into the
// logarithm, so that the log-determinant stays finite whatever the size of the matrix.
constexpr double kProductHigh = 1e100;
constexpr double kProductLow = 1e-100;
// A pivot at most this share of its row's diagonal entry counts as failed: the matrix is
// singular before rounding (as in the first samples after a reset, when fewer sample vectors
// than microphones have entered it), and such a pivot of a few units in the last place would
// give one sample a weight of 1e12 and more, decided by rounding alone.
constexpr double kRelativePivotFloor = 1e-12;

// ln of a product of positive factors, taken with as few logarithms as the range allows: of a
// factor outside [kProductLow, kProductHigh] by itself, of the running product of the others
// whenever it leaves that range, and of what remains of it at the end, summed in that order.
class LogProduct {
 public:
  // Multiplies, handing take(x) each value whose logarithm the sum needs, in order.
  template <typename Take>
  void Multiply(double factor, Take take) {
    if (factor > kProductHigh || factor < kProductLow) {
      take(factor);
      return;
    }
    product_ *= factor;
    if (product_ > kProductHigh || product_ < kProductLow) {
      take(product_);
      product_ = 1.0;
    }
  }
  void Multiply(double factor) {
    Multiply(factor, [this](double x) { logPart_ += dsp::Log(x); });
  }
  double Log() const { return logPart_ + dsp::Log(product_); }
  double Remainder() const { return product_; }

 private:
  double product_ = 1.0;
  double logPart_ = 0.0;
};

// Row sums of the inverse, z = A^-1 1, from the factors of FactorLdlBatch: L y = 1 forwards,
// then L^T z = D^-1 y backwards, each along contiguous rows of w, for kBatch factors in lockstep.
template <int32_t kBatch, int32_t kFixed>
void SolveForRowSums(const double* const* w, Order<kFixed> order, double* const* z) {
  const int32_t m = order();
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t b = 0; b < kBatch; ++b) {
      const double* row = w[b] + i * m;
      double t = 1.0;
      for (int32_t k = 0; k < i; ++k) t -= row[k] * z[b][k];
      z[b][i] = t;
    }
  }
  for (int32_t i = m - 1; i >= 0; --i) {
    for (int32_t b = 0; b < kBatch; ++b) {
      const double* row = w[b] + i * m;
      double t = 0.0;
      for (int32_t j = i + 1; j < m; ++j) t += row[j] * z[b][j];
      z[b][i] = (z[b][i] - t) * row[i];
    }
  }
}

// logs[i] = dsp::Log(arguments[i]) for i < count, the arguments padded with ones to a whole
// number of vectors of any width (up to 8), so that none is left to the scalar function.
void TakeLogarithms(double* arguments, int32_t count, double* logs) {
  const int32_t padded = (count + 7) / 8 * 8;
  for (int32_t i = count; i < padded; ++i) arguments[i] = 1.0;
  dsp::LogArray(arguments, logs, padded);
}

// Energy of the aligned samples weighted by the row sums of the inverse covariance.
double WeightedEnergy(const double* aligned, const double* rowSums, int32_t m) {
  double q = 0.0;
  for (int32_t i = 0; i < m; ++i) q += aligned[i] * aligned[i] * rowSums[i];
  return q;
}

// The Bessel factor K of an energy q > 0, given ln(q / 2) (it also gives ln(s / 2) =
// ln(q / 2) / 2 for the small-argument Bessel forms); K e^logScale is its value.
double BesselFactor(double q, double logHalfQ, const EntropyModel& model, double* logScale) {
  *logScale = 0.0;
  return BesselKnScaled(model.order < 0 ? -model.order : model.order, std::sqrt(2.0 * q),
                        0.5 * logHalfQ, logScale);
}

// The value of a sample of finite energy q, with the states advanced where their terms are
// defined; logHalfQ, k, logK and logScale matter only where q > 0 (and the last two where k > 0).
double AdvanceStates(double q, double logHalfQ, double k, double logK, double logScale,
                     double logDet, const EntropyModel& model, double* logQuadratic,
                     double* logBessel) {
  const double lambda = model.smoothing;
  double lq = q;
  double lk = 0.0;
  if (q > 0.0) {
    if (k > 0.0) {
      lk = (1.0 - lambda) * (logK + logScale) + lambda * *logBessel;
      *logBessel = lk;
    }
    lq = (1.0 - lambda) * logHalfQ + lambda * *logQuadratic;
    *logQuadratic = lq;
  }
  return 0.5 * (model.logConstant + logDet) - 0.5 * model.order * lq - lk;
}

// The terms after the factorisation, for one candidate: false when the sample gives nothing.
bool EntropyTerms(const double* aligned, const double* rowSums, int32_t m, double logDet,
                  const EntropyModel& model, double* logQuadratic, double* logBessel,
                  double* value) {
  const double q = WeightedEnergy(aligned, rowSums, m);
  // A covariance so near singular that its inverse overflowed gives no usable sample.
  if (!std::isfinite(q)) return false;
  double logHalfQ = 0.0, k = 0.0, logK = 0.0, logScale = 0.0;
  if (q > 0.0) {
    // ln(q / 2) as a difference, so that a q near the smallest double does not round to 0.
    logHalfQ = dsp::Log(q) - kLogTwo;
    k = BesselFactor(q, logHalfQ, model, &logScale);
    if (k > 0.0) logK = dsp::Log(k);
  }
  *value = AdvanceStates(q, logHalfQ, k, logK, logScale, logDet, model, logQuadratic, logBessel);
  return true;
}

// One sample of kBatch candidates: the factorisations and solves in lockstep, then the terms.
// given[b] tells whether candidate b contributes, value[b] what.
// factor[b] holds a copy of the upper triangle of candidate b's covariance and is factored in
// place.
template <int32_t kBatch, int32_t kFixed>
void EntropyBatch(const double* const* aligned, Order<kFixed> order, const EntropyModel& model,
                  double* logQuadratic, double* logBessel, double* const* factor,
                  double* const* rowSums, bool* given, double* value) {
  const int32_t m = order();
  LogProduct det[kBatch];
  const uint32_t positive = FactorLdlBatch<kBatch>(
      factor, order, [&det](int32_t b, int32_t, double d) { det[b].Multiply(d); },
      kRelativePivotFloor);
  if (positive != 0) SolveForRowSums<kBatch>(factor, order, rowSums);
  for (int32_t b = 0; b < kBatch; ++b) {
    given[b] = false;
    if (((positive >> b) & 1u) == 0) continue;
    // A determinant that rounds to 0 counts as not positive, as the determinant itself would.
    const double logDet = det[b].Log();
    if (logDet < kLogSmallestDouble) continue;
    given[b] = EntropyTerms(aligned[b], rowSums[b], m, logDet, model, &logQuadratic[b],
                            &logBessel[b], &value[b]);
  }
}

}  // namespace

double LogEntropyConstant(double entropyConstant, int32_t m) {
  if (entropyConstant > 0.0 && std::isfinite(entropyConstant)) return dsp::Log(entropyConstant);
  return m * kLogTwoPi + kLogQuarter;
}

bool EntropySample(const double* covariance, const double* aligned, int32_t m,
                   const EntropyModel& model, double* logQuadratic, double* logBessel,
                   double* factor, double* rowSums, double* value) {
  for (int32_t i = 0; i < m; ++i) {
    for (int32_t j = i; j < m; ++j) factor[i * m + j] = covariance[i * m + j];
  }
  bool given = false;
  WithOrder(m, [&](auto order) {
    EntropyBatch<1>(&aligned, order, model, logQuadratic, logBessel, &factor, &rowSums, &given,
                    value);
  });
  return given;
}

void AddEntropyScores(double* const* covariance, double* const* scratch, int32_t count, int32_t m,
                      const EntropyModel& model, double* logQuadratic, double* logBessel,
                      double scale, double* score) {
  WithOrder(m, [&](auto order) {
    int32_t l = 0;
    const auto run = [&](auto batch) {
      constexpr int32_t kBatch = decltype(batch)::value;
      const double* aligned[kBatch];
      double* rowSums[kBatch];
      for (int32_t b = 0; b < kBatch; ++b) {
        aligned[b] = scratch[l + b];
        rowSums[b] = scratch[l + b] + m;
      }
      bool given[kBatch];
      double value[kBatch];
      EntropyBatch<kBatch>(aligned, order, model, logQuadratic + l, logBessel + l, covariance + l,
                           rowSums, given, value);
      for (int32_t b = 0; b < kBatch; ++b) {
        if (given[b]) score[l + b] += scale * value[b];
      }
      l += kBatch;
    };
    constexpr int32_t lockstep = kLockstep<decltype(order)::kFixedOrder>;
    while (l + lockstep <= count) run(std::integral_constant<int32_t, lockstep>{});
    while (l < count) run(std::integral_constant<int32_t, 1>{});
  });
}

void UpdateAndAddEntropyScores(double* const* smoothed, double* const* scratch, int32_t count,
                               int32_t m, const EntropyModel& model, double* logQuadratic,
                               double* logBessel, double scale, double* score,
                               const LagKernel& kernel) {
  const int32_t lanes = LagLanes(m);
  // The logarithms of a round of candidates are taken together as vector code, in two passes:
  // those of the determinants (each the values its LogProduct takes, summed in order) and the
  // energies, then those of the Bessel factors, which need the energies' logarithms.
  constexpr int32_t kRound = 16;
  constexpr int32_t kMostOrder = 32;  // the largest order with a lane path
  static_assert(LagLanes(2 * kMostOrder) == 0);
  constexpr int32_t kMostTaken = kMostOrder;  // one per factor at most
  for (int32_t first = 0; first < count; first += kRound) {
    const int32_t n = count - first < kRound ? count - first : kRound;
    double* const* cell = scratch + first;
    bool given[kRound];
    double q[kRound], logDet[kRound];
    double pivots[kRound * kMostOrder];
    for (int32_t g = 0; g < n; g += lanes) {
      const int32_t width = n - g < lanes ? n - g : lanes;
      double* rowSums[kMostLagLanes];
      for (int32_t b = 0; b < width; ++b) rowSums[b] = cell[g + b] + m;
      const uint32_t positive = kernel.updateAndFactor(
          smoothed + first + g, cell + g, width, m, model.smoothing, false, kRelativePivotFloor,
          pivots + g * m, rowSums, nullptr);
      for (int32_t b = 0; b < width; ++b) {
        given[g + b] = ((positive >> b) & 1u) != 0;
        q[g + b] = given[g + b] ? WeightedEnergy(cell[g + b], rowSums[b], m) : 0.0;
      }
    }
    // The candidates side by side, so that their chains of products overlap.
    LogProduct det[kRound];
    double taken[kRound][kMostTaken];
    int32_t takenCount[kRound] = {};
    for (int32_t i = 0; i < m; ++i) {
      for (int32_t c = 0; c < n; ++c) {
        if (!given[c]) continue;
        det[c].Multiply(pivots[c * m + i], [&](double x) { taken[c][takenCount[c]++] = x; });
      }
    }
    double arguments[kRound * (kMostTaken + 2) + 8], logs[kRound * (kMostTaken + 2) + 8];
    int32_t used = 0;
    for (int32_t c = 0; c < n; ++c) {
      for (int32_t j = 0; j < takenCount[c]; ++j) arguments[used++] = taken[c][j];
      arguments[used++] = det[c].Remainder();
      arguments[used++] = q[c] > 0.0 && std::isfinite(q[c]) ? q[c] : 1.0;
    }
    TakeLogarithms(arguments, used, logs);
    double logHalfQ[kRound], k[kRound], logScale[kRound];
    for (int32_t c = 0, at = 0; c < n; ++c) {
      double logPart = 0.0;
      for (int32_t j = 0; j < takenCount[c]; ++j) logPart += logs[at++];
      logDet[c] = logPart + logs[at++];
      const double logQ = logs[at++];
      // A determinant that rounds to 0 counts as not positive, as the determinant itself would;
      // a covariance so near singular that its inverse overflowed gives no usable sample.
      given[c] = given[c] && !(logDet[c] < kLogSmallestDouble) && std::isfinite(q[c]);
      k[c] = 0.0;
      logHalfQ[c] = 0.0;
      logScale[c] = 0.0;
      if (given[c] && q[c] > 0.0) {
        logHalfQ[c] = logQ - kLogTwo;
        k[c] = BesselFactor(q[c], logHalfQ[c], model, &logScale[c]);
      }
      arguments[c] = k[c] > 0.0 ? k[c] : 1.0;
    }
    TakeLogarithms(arguments, n, logs);
    for (int32_t c = 0; c < n; ++c) {
      if (!given[c]) continue;
      const int32_t l = first + c;
      score[l] += scale * AdvanceStates(q[c], logHalfQ[c], k[c], logs[c], logScale[c], logDet[c],
                                        model, &logQuadratic[l], &logBessel[l]);
    }
  }
}
