// Per-sample step of the minimum entropy method (code 32): the joint entropy of the aligned
// channels under a multivariate Laplace model, from the smoothed covariance of one candidate.
#pragma once

#include <cstdint>

#include "engine/lag_kernel.h"

// What the entropy step needs besides the candidate's own data; fixed for a block.
struct EntropyModel {
  int32_t order;       // P = (2 - M) / 2, truncated toward zero; the Bessel term uses K_|P|
  double logConstant;  // ln C0 = ln((2 pi)^M / 4), finite also where C0 itself overflows
  double smoothing;    // lambda, the weight of the old value in both logarithmic states
};

// ln of the entropy constant (2 pi)^m / 4. Uses the stored constant where it is a positive
// finite number, else M ln(2 pi) + ln(1/4), which is the same to rounding.
double LogEntropyConstant(double entropyConstant, int32_t m);

// One sample for one candidate. covariance: m x m, only its upper triangle (the smoothed sum of
// aligned products) is read; aligned: the m time-aligned samples; logQuadratic and logBessel:
// the candidate's two recursive states. When the covariance is not positive definite, or a
// pivot of its factorisation is at most 1e-12 times the diagonal entry of its row (singular but
// for rounding), or its determinant rounds to 0, or its inverse overflows, returns false and
// changes no state.
// Otherwise returns true with *value = 0.5 ln(C0 det) - 0.5 P Lq - LK and the states advanced
// where their terms are defined. factor: m * m values, rowSums: m values, both scratch.
//
// The same value, to rounding, as mirroring the covariance, CholeskyDeterminant with the
// inverse and the row sums of that inverse; here the row sums come from two triangular solves
// with the factor, and ln det from the pivots, so that it stays finite where det overflows.
bool EntropySample(const double* covariance, const double* aligned, int32_t m,
                   const EntropyModel& model, double* logQuadratic, double* logBessel,
                   double* factor, double* rowSums, double* value);

// For candidates l = 0 .. count-1 at one sample: score[l] += scale * the value of EntropySample
// where it gives one, with the same results and state changes. covariance[l] holds a copy of
// the upper triangle of candidate l's covariance (as the matrix update leaves it) and is
// factored in place; scratch[l] holds the aligned samples in its first m values and receives
// the row sums in the next m. The candidates are factored a few at a time in lockstep, so that
// their independent dependence chains overlap.
void AddEntropyScores(double* const* covariance, double* const* scratch, int32_t count, int32_t m,
                      const EntropyModel& model, double* logQuadratic, double* logBessel,
                      double scale, double* score);
// For the orders with a lane path (LagLanes(m) > 0): the matrix update of each candidate,
// smoothed[l] := a a^T + model.smoothing smoothed[l] with a the aligned samples in scratch[l]
// (as UpdateCorrelationMatrix), then what AddEntropyScores adds and changes for it, with the
// same results; smoothed[l] itself is not factored. The candidates are updated and factored
// side by side by `kernel` (lag_kernel.h), one vector instruction serving several lags.
void UpdateAndAddEntropyScores(double* const* smoothed, double* const* scratch, int32_t count,
                               int32_t m, const EntropyModel& model, double* logQuadratic,
                               double* logBessel, double scale, double* score,
                               const LagKernel& kernel);
