// The complex transform inside both set-up kinds: its tables and the kernel over interleaved
// (re, im) doubles. Internal to src/dsp.
//
// The kernel is a decimation-in-time transform: a first stage of 4-point (or, for odd orders,
// 8-point) butterflies reads the input in bit-reversed order, then radix-4 stages follow. From
// the first stage on, the data sit in pair-blocked layout: each group of four doubles holds
// (re a, re b, im a, im b) of two neighbouring points, so that a radix-4 stage works on two
// butterflies at once with plain two-lane loops that the compiler turns into SSE2 arithmetic.
// A last pass restores the interleaved layout where the caller needs it.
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

// dst := the unscaled DFT of the 2^order interleaved complex points of src, with
// exp(-2 pi i nk/N) (forward) or exp(+2 pi i nk/N) (inverse). src may equal dst.
void ComplexTransformForward(const ComplexPlan& plan, const double* src, double* dst);
void ComplexTransformInverse(const ComplexPlan& plan, const double* src, double* dst);
// The forward transform with its result left in pair-blocked layout: Re X[k] at
// 4 (k / 2) + k % 2 and Im X[k] two places later, as the real split step reads it.
void ComplexTransformForwardPairBlocked(const ComplexPlan& plan, const double* src, double* dst);

// cos and sin of 2 pi j / n for 0 <= j < n, n a power of two, to within rounding.
void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine);

}  // namespace dsp
