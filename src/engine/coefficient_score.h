// Per-sample step of the multichannel cross-correlation coefficient method (code 8): the
// determinant of the normalised spatial correlation matrix of one candidate.
#pragma once

#include <cstdint>

#include "engine/lag_kernel.h"

// det rho, rho being the normalised form of correlation (NormaliseCorrelationMatrix): unit
// diagonal, R[a][b] / sqrt(R[a][a] R[b][b]) off it, 0 beside a microphone without power. 0 when
// rho is not positive definite. correlation: m x m, only the upper triangle (with the diagonal)
// is read. work: m * m values.
//
// Equal to NormaliseCorrelationMatrix followed by CholeskyDeterminant to rounding, but cheaper:
// since rho = D R D with D = diag(1 / sqrt(R[a][a])), R itself is factored (without square
// roots, as L D L^T) and each pivot is divided by its diagonal entry, which needs no square root
// and division per pair. A microphone without power is a unit row and column.
double NormalisedDeterminant(const double* correlation, int32_t m, double* work);

// For candidates l = 0 .. count-1: score[l] += scale * NormalisedDeterminant(smoothed[l], ...),
// with the same result. correlation[l] holds a copy of the upper triangle of smoothed[l] on
// entry (as the matrix update leaves it) and is factored in place. The candidates are factored a
// few at a time in lockstep, so that their independent dependence chains overlap.
void AddNormalisedDeterminants(const double* const* smoothed, double* const* correlation,
                               int32_t count, int32_t m, double scale, double* score);
// For the orders with a lane path (LagLanes(m) > 0): the matrix update of each candidate,
// smoothed[l] := aligned[l] aligned[l]^T + smoothing smoothed[l] as UpdateCorrelationMatrix
// does it (aligned[l]: its m time-aligned samples), then what AddNormalisedDeterminants adds
// for it, with the same results. The candidates' matrices are updated straight into a tile
// side by side and factored there together by `kernel` (lag_kernel.h), one vector instruction
// serving several lags.
void UpdateAndAddNormalisedDeterminants(double* const* smoothed, const double* const* aligned,
                                        int32_t count, int32_t m, double smoothing, double scale,
                                        double* score, const LagKernel& kernel);
