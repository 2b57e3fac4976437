#include "engine/coefficient_score.h"

#include "engine/lag_kernel.h"
#include "engine/ldl_factor.h"

namespace {

// Replaces, in place, the rows and columns of microphones without power (zero on the diagonal)
// by those of the identity, which is what the normalised form makes of them.
template <int32_t kFixed>
void MaskSilentMicrophones(double* r, Order<kFixed> order) {
  const int32_t m = order();
  bool anySilent = false;
  for (int32_t a = 0; a < m; ++a) anySilent = anySilent || r[a * m + a] == 0.0;
  if (!anySilent) return;
  for (int32_t a = 0; a < m; ++a) {
    const bool silent = r[a * m + a] == 0.0;
    for (int32_t b = a + 1; b < m; ++b) {
      if (silent || r[b * m + b] == 0.0) r[a * m + b] = 0.0;
    }
  }
  for (int32_t a = 0; a < m; ++a) {
    if (r[a * m + a] == 0.0) r[a * m + a] = 1.0;
  }
}

// Adds scale * det rho to score[b] for kBatch candidates, factoring the copies in correlation
// in lockstep, in place; the diagonal is read from the untouched originals.
template <int32_t kBatch, int32_t kFixed>
void AddBatch(const double* const* original, double* const* correlation, Order<kFixed> order,
              double scale, double* score) {
  const int32_t m = order();
  for (int32_t b = 0; b < kBatch; ++b) MaskSilentMicrophones(correlation[b], order);
  // rho = D R D has pivots d_i / R[i][i]; a microphone without power has a unit row.
  double det[kBatch];
  for (int32_t b = 0; b < kBatch; ++b) det[b] = 1.0;
  const uint32_t positive =
      FactorLdlBatch<kBatch>(correlation, order, [&](int32_t b, int32_t i, double d) {
        const double diagonal = original[b][i * m + i];
        det[b] *= diagonal == 0.0 ? d : d / diagonal;
      });
  for (int32_t b = 0; b < kBatch; ++b)
    score[b] += scale * (((positive >> b) & 1u) != 0 ? det[b] : 0.0);
}

}  // namespace

double NormalisedDeterminant(const double* correlation, int32_t m, double* work) {
  for (int32_t a = 0; a < m; ++a) {
    for (int32_t b = a; b < m; ++b) work[a * m + b] = correlation[a * m + b];
  }
  double det = 0.0;
  AddNormalisedDeterminants(&correlation, &work, 1, m, 1.0, &det);
  return det;
}

void AddNormalisedDeterminants(const double* const* smoothed, double* const* correlation,
                               int32_t count, int32_t m, double scale, double* score) {
  WithOrder(m, [&](auto order) {
    int32_t l = 0;
    constexpr int32_t lockstep = kLockstep<decltype(order)::kFixedOrder>;
    for (; l + lockstep <= count; l += lockstep) {
      AddBatch<lockstep>(smoothed + l, correlation + l, order, scale, score + l);
    }
    for (; l < count; ++l) AddBatch<1>(smoothed + l, correlation + l, order, scale, score + l);
  });
}

void UpdateAndAddNormalisedDeterminants(double* const* smoothed, const double* const* aligned,
                                        int32_t count, int32_t m, double smoothing, double scale,
                                        double* score, const LagKernel& kernel) {
  const int32_t lanes = LagLanes(m);
  for (int32_t l = 0; l < count; l += lanes) {
    const int32_t n = count - l < lanes ? count - l : lanes;
    // rho = D R D has pivots d_i / R[i][i]; a microphone without power has a unit row.
    double det[kMostLagLanes];
    const uint32_t positive = kernel.updateAndFactor(smoothed + l, aligned + l, n, m, smoothing,
                                                     true, 0.0, nullptr, nullptr, det);
    for (int32_t b = 0; b < n; ++b)
      score[l + b] += scale * (((positive >> b) & 1u) != 0 ? det[b] : 0.0);
  }
}
