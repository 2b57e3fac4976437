// Per-sample step of the multichannel cross-correlation coefficient method (code 8): the
// determinant of the normalised spatial correlation matrix of one candidate.
#pragma once

#include <cstdint>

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
