// The complex transform inside both set-up kinds: its tables and the in-place kernel over
// interleaved (re, im) doubles. Internal to src/dsp.
#pragma once

#include <cstdint>

namespace dsp {

// Tables of one complex transform of 2^order points, built into memory the set-up owns.
struct ComplexPlan {
  int32_t order;
  int32_t points;
  const double* twiddles;  // interleaved exp(-2 pi i j / points), j < points / 2
};

// Bytes of table memory a plan of this order needs, a multiple of 64.
int64_t ComplexPlanTableBytes(int32_t order);
// Bytes of work memory the kernel needs for this order (0 when none).
int64_t ComplexPlanWorkBytes(int32_t order);
// Fills plan and its tables; `tables` is 64-byte aligned and ComplexPlanTableBytes long.
void BuildComplexPlan(ComplexPlan& plan, int32_t order, double* tables);

// data := the unscaled DFT of its 2^order interleaved complex points, with exp(-2 pi i nk/N)
// (forward) or exp(+2 pi i nk/N) (inverse). `work` is the 64-byte aligned work area of
// ComplexPlanWorkBytes bytes, or null when that is 0.
void ComplexTransformForward(const ComplexPlan& plan, double* data, double* work);
void ComplexTransformInverse(const ComplexPlan& plan, double* data, double* work);

// cos and sin of 2 pi j / n for 0 <= j < n, n a power of two, to within rounding.
void UnitCircle(int64_t j, int64_t n, double* cosine, double* sine);

}  // namespace dsp
