// The per-candidate spatial correlation matrix of the matrix methods and its two derived forms.
// Matrices are m x m, row-major (element [a][b] at a * m + b).
#pragma once

#include <cstdint>

// One recursive update from the time-aligned sample vector aligned[0 .. m-1]: on the upper
// triangle with the diagonal, correlation[a][b] = aligned[a] * aligned[b] + smoothing *
// smoothed[a][b], and smoothed takes the same value. The new product enters with weight 1, so
// the matrix is an exponentially weighted sum. correlation may be the same array as smoothed.
// The strict lower triangles are not touched.
void UpdateCorrelationMatrix(const double* aligned, int32_t m, double smoothing,
                             double* correlation, double* smoothed);

// Normalised form: coefficients gets a unit diagonal and, for a < b, R[a][b] / sqrt(R[a][a] *
// R[b][b]) in both triangles, or 0 where that root is exactly 0 (a microphone without power).
// Reads only the upper triangle of correlation.
void NormaliseCorrelationMatrix(const double* correlation, int32_t m, double* coefficients);

// Mirrored form, in place: the strict lower triangle receives the upper one.
void MirrorUpperTriangle(double* matrix, int32_t m);
