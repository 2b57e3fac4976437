// The factorisation of the matrix methods across candidate lags: the matrices of several lags
// side by side, element by element, so that one vector instruction works on one element of
// every lag. Compiled once per instruction set (lag_lanes.cpp), like the transform kernels;
// every build of it computes each element by the same operations in the same order as
// FactorLdlBatch (ldl_factor.h), so all give bit-identical results.
#pragma once

#include <cstdint>

struct LagKernel {
  // For count <= LagLanes(m) candidates b: first the matrix update of UpdateCorrelationMatrix,
  // smoothed[b] := aligned[b] aligned[b]^T + smoothing smoothed[b] (upper triangle with the
  // diagonal, m x m row-major), then FactorLdlBatch of a copy of it, where with unitSilentRows
  // the copy first has the rows and columns of zero diagonal entries replaced by the
  // identity's (as the coefficient step masks its copy). Each output is written when its
  // pointer is not null: pivots[b * m + i] pivot d_i (1 where one failed); rowSums[b][0 .. m-1]
  // the row sums of the copy's inverse, A^-1 1; determinants[b] the product over i, in order,
  // of (s_i == 0 ? d_i : d_i / s_i) with s_i the updated diagonal (the normalised determinant
  // of the coefficient step). Returns the mask of the candidates whose every pivot was accepted
  // (relativeFloor as for FactorLdlBatch); what the others receive is meaningless.
  uint32_t (*updateAndFactor)(double* const* smoothed, const double* const* aligned,
                              int32_t count, int32_t m, double smoothing, bool unitSilentRows,
                              double relativeFloor, double* pivots, double* const* rowSums,
                              double* determinants);
};

enum LagKernelId : int32_t {
  LagKernelGeneric = 0,  // scalar instructions only
  LagKernelSse2 = 1,
  LagKernelAvx2 = 2,
  LagKernelAvx512 = 3,
  LagKernelCount = 4,
};

// How many lags one call of factor takes at order m: 16 up to order 16 (two or more vectors,
// whose dependence chains through the pivots' reciprocals then overlap; 8 in 32-bit code,
// whose 8 vector registers the wider rows would overflow), 8 at 32 (one vector of the widest
// kind), 0 for the orders without a lane path (the caller factors those with FactorLdlBatch).
// The tile of lanes x m x m values lives on the stack, at most 64 KiB.
constexpr int32_t LagLanes(int32_t m) {
  constexpr int32_t kUpToSixteen = sizeof(void*) == 8 ? 16 : 8;
  return m == 2 || m == 3 || m == 4 || m == 8 || m == 16 ? kUpToSixteen : m == 32 ? 8 : 0;
}
constexpr int32_t kMostLagLanes = 16;
constexpr int32_t kMaxLagPivots = 256;  // lanes x m at most

// The kernel for an instruction set, or null when this build lacks it or the processor cannot
// run it (the same sets the transforms have).
const LagKernel* LagKernelFor(LagKernelId id);
// The widest kernel available; asked once per block, not per sample.
const LagKernel& WidestLagKernel();
