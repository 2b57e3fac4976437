// The tables of the transforms, built at set-up creation and read by every kernel. Internal to
// src/dsp.
//
// The complex transform of P points is a Stockham (self-sorting) transform: radix-4 passes
// over sub-transforms of lengths Ns = 1, 4, 16, ... and, for odd orders, one last radix-2
// pass. Each pass reads its input with unit stride and writes into the other of two buffers,
// so there is no bit-reversal pass; the data stay interleaved (re, im) throughout.
#pragma once

#include <cstdint>

namespace dsp {

// Tables of one complex transform of 2^order points, built into memory the set-up owns.
struct ComplexPlan {
  int32_t order;
  int32_t points;
  int32_t radix4Passes;  // passes of radix 4, for Ns = 1, 4, ..., 4^(radix4Passes - 1)
  int32_t radix2Pass;    // 1: a radix-2 pass over Ns = points / 2 follows
  // For each radix-4 pass with Ns > 1: w^k, w^2k, w^3k for k < Ns, w = exp(-2 pi i / 4Ns), as
  // three runs of Ns interleaved complex values; then for the radix-2 pass exp(-2 pi i k / P)
  // for k < P / 2.
  const double* twiddles;
};

// Bytes of table memory a plan of this order needs, a multiple of 64.
int64_t ComplexPlanTableBytes(int32_t order);
// Fills plan and its tables; `tables` is 64-byte aligned and ComplexPlanTableBytes long.
void BuildComplexPlan(ComplexPlan& plan, int32_t order, unsigned char* tables);

// The split step's table for a real transform of N = 2^order points (orders 2 and up), with
// P = N / 2 and w = exp(-2 pi i / N): the forward scale sf and the inverse scale si, then the
// forward factors (sf / 2) w^k and then the inverse factors si conj(w^k), each for
// k = 0 .. P / 2 as interleaved complex values.
int64_t SplitTableBytes(int32_t order);  // a multiple of 64; 0 below order 2
void BuildSplitTable(int32_t order, double forwardScale, double inverseScale, double* table);
inline const double* SplitForwardFactors(const double* table) { return table + 2; }
inline const double* SplitInverseFactors(const double* table, int32_t points) {
  return table + 2 + 2 * (points / 2 + 1);
}

// cos and sin of 2 pi j / n for 0 <= j < n, n a power of two, to within rounding.
void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine);

}  // namespace dsp
