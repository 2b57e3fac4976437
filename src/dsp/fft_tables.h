// The tables of the transforms, built at set-up creation and read by every kernel. Internal to
// src/dsp.
//
// The complex transform is a decimation-in-time transform: a first stage of 4-point (or, for
// odd orders, 8-point) butterflies reads the input in bit-reversed order, then radix-4 stages
// follow. From the first stage on, the data sit in pair-blocked layout: each group of four
// doubles holds (re a, re b, im a, im b) of two neighbouring points. A last pass restores the
// interleaved layout where the caller needs it.
#pragma once

#include <cstdint>

namespace dsp {

// Tables of one complex transform of 2^order points, built into memory the set-up owns.
struct ComplexPlan {
  int32_t order;
  int32_t points;
  int32_t firstRadix;            // 4, or 8 for odd orders (2 for 2 points, 1 for 1)
  const int32_t* groupReversed;  // per first-stage butterfly g: g reversed in order - log2 radix
                                 // bits, the first of its inputs
  const double* stageTwiddles;   // the radix-4 stages' factors, stage after stage
};

// Bytes of table memory a plan of this order needs, a multiple of 64.
int64_t ComplexPlanTableBytes(int32_t order);
// Fills plan and its tables; `tables` is 64-byte aligned and ComplexPlanTableBytes long.
void BuildComplexPlan(ComplexPlan& plan, int32_t order, unsigned char* tables);

// Bytes of the split step's factor table for a real transform of 2^order points (a multiple of
// 64; 0 for orders below 2, which need no split step).
int64_t SplitTableBytes(int32_t order);
// The table for the given forward and inverse scales, which it folds in.
void BuildSplitTable(int32_t order, double forwardScale, double inverseScale, double* table);

// cos and sin of 2 pi j / n for 0 <= j < n, n a power of two, to within rounding.
void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine);

}  // namespace dsp
