/*
 * Runs one-pass loops over arrays of doubles and complex values, plus a sort. Each operation
 * validates its arguments first and touches its output only afterwards, so a failed call leaves
 * the output as it was. The four minimum and maximum searches share one template, and the sort
 * builds on a heap helper. Packed spectra keep their real end bins apart from the complex pairs,
 * so these are multiplied separately. The cross product, magnitude and unit magnitude pass their
 * complex work to the kernel that WidestElementwiseKernel returns. No state is kept here between
 * calls.
 */
#include "dsp/vector_ops.h"

#include <utility>

#include "dsp/elementwise_kernel.h"

namespace dsp {

namespace {

// A null pointer outranks a bad length: null with len 0 gives StatusNullPointer.
Status CheckOne(const void* p, int32_t len) {
  if (p == nullptr) return StatusNullPointer;
  return len < 1 ? StatusBadLength : StatusOk;
}

Status CheckTwo(const void* p, const void* q, int32_t len) {
  if (p == nullptr || q == nullptr) return StatusNullPointer;
  return len < 1 ? StatusBadLength : StatusOk;
}

// kLess fixes the direction of the comparison at compile time. A NaN in element 0 stays the result
// with index 0, because every comparison with it is false. For {2, 1, 1} the minimum is 1 at index
// 1.
template <bool kLess>
Status Extreme(const double* src, int32_t len, double* result, int32_t* index) {
  if (src == nullptr || result == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  double best = src[0];
  int32_t at = 0;
  for (int32_t i = 1; i < len; ++i) {
    const bool better = kLess ? src[i] < best : src[i] > best;
    if (better) {
      best = src[i];
      at = i;
    }
  }
  *result = best;
  if (index != nullptr) *index = at;
  return StatusOk;
}

// Restores the max-heap property below `root` in data[0, count).
void SiftDown(double* data, int32_t root, int32_t count) {
  while (true) {
    int32_t child = 2 * root + 1;
    if (child >= count) return;
    // The right child is read only when it lies inside the heap; the larger of the two children
    // must move up, or the swap would leave a parent below its other child.
    if (child + 1 < count && data[child] < data[child + 1]) ++child;
    // Written as a negated less-than so that equal values and NaN both stop the descent. Otherwise
    // root moves to a larger index each time, so the loop ends.
    if (!(data[root] < data[child])) return;
    std::swap(data[root], data[child]);
    root = child;
  }
}

}  // namespace

Status VecMultiply(const double* a, const double* b, double* dst, int32_t len) {
  if (a == nullptr || b == nullptr || dst == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  for (int32_t i = 0; i < len; ++i) dst[i] = a[i] * b[i];
  return StatusOk;
}

Status VecMultiplyInPlace(const double* src, double* srcDst, int32_t len) {
  if (const Status s = CheckTwo(src, srcDst, len); s != StatusOk) return s;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = srcDst[i] * src[i];
  return StatusOk;
}

Status VecAddInPlace(const double* src, double* srcDst, int32_t len) {
  if (const Status s = CheckTwo(src, srcDst, len); s != StatusOk) return s;
  for (int32_t i = 0; i < len; ++i) srcDst[i] = src[i] + srcDst[i];
  return StatusOk;
}

Status VecScaleInPlace(double factor, double* srcDst, int32_t len) {
  if (const Status s = CheckOne(srcDst, len); s != StatusOk) return s;
  if (factor == 1.0) return StatusOk;
  // Multiplying would keep NaN and turn negative elements into -0.0. A factor of -0.0 also
  // compares equal to 0.0 and takes this branch.
  if (factor == 0.0) {
    for (int32_t i = 0; i < len; ++i) srcDst[i] = 0.0;
    return StatusOk;
  }
  for (int32_t i = 0; i < len; ++i) srcDst[i] = factor * srcDst[i];
  return StatusOk;
}

Status VecSquare(const double* src, double* dst, int32_t len) {
  if (const Status s = CheckTwo(src, dst, len); s != StatusOk) return s;
  for (int32_t i = 0; i < len; ++i) dst[i] = src[i] * src[i];
  return StatusOk;
}

Status VecReverse(const double* src, double* dst, int32_t len) {
  if (const Status s = CheckTwo(src, dst, len); s != StatusOk) return s;
  // In place, the pairs are swapped up to the middle: len 5 swaps 0 with 4 and 1 with 3, and
  // element 2 stays. The copying branch needs arrays that do not overlap, since a partial overlap
  // would overwrite elements not yet read.
  if (src == dst) {
    for (int32_t i = 0; i < len / 2; ++i) std::swap(dst[i], dst[len - 1 - i]);
  } else {
    for (int32_t i = 0; i < len; ++i) dst[len - 1 - i] = src[i];
  }
  return StatusOk;
}

Status VecFill(double value, double* dst, int32_t len) {
  if (const Status s = CheckOne(dst, len); s != StatusOk) return s;
  for (int32_t i = 0; i < len; ++i) dst[i] = value;
  return StatusOk;
}

Status VecSum(const double* src, int32_t len, double* sum) {
  if (const Status s = CheckTwo(src, sum, len); s != StatusOk) return s;
  double total = 0.0;
  for (int32_t i = 0; i < len; ++i) total += src[i];
  *sum = total;
  return StatusOk;
}

Status VecDot(const double* a, const double* b, int32_t len, double* dot) {
  if (a == nullptr || b == nullptr || dot == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  double total = 0.0;
  for (int32_t i = 0; i < len; ++i) total += a[i] * b[i];
  *dot = total;
  return StatusOk;
}

Status VecMin(const double* src, int32_t len, double* min) {
  return Extreme<true>(src, len, min, nullptr);
}

Status VecMax(const double* src, int32_t len, double* max) {
  return Extreme<false>(src, len, max, nullptr);
}

Status VecMinWithIndex(const double* src, int32_t len, double* min, int32_t* index) {
  return Extreme<true>(src, len, min, index);
}

Status VecMaxWithIndex(const double* src, int32_t len, double* max, int32_t* index) {
  return Extreme<false>(src, len, max, index);
}

Status VecSortAscending(double* srcDst, int32_t len) {
  if (const Status s = CheckOne(srcDst, len); s != StatusOk) return s;
  // Insertion sort for the short arrays the program sorts, heapsort beyond: both stay in
  // bounds and finish whatever the comparisons say, NaN included.
  if (len <= 16) {
    // Elements before i are already sorted; larger ones shift up one place until value fits. The
    // strict comparison leaves equal elements in their order.
    for (int32_t i = 1; i < len; ++i) {
      const double value = srcDst[i];
      int32_t j = i;
      for (; j > 0 && value < srcDst[j - 1]; --j) srcDst[j] = srcDst[j - 1];
      srcDst[j] = value;
    }
    return StatusOk;
  }
  // Builds the heap from the last parent upwards, so both subtrees are heaps when their root is
  // sifted. For len 17 the first root is 7, with children 15 and 16.
  for (int32_t root = len / 2 - 1; root >= 0; --root) SiftDown(srcDst, root, len);
  // The largest remaining element goes to position end, which then leaves the heap; the element
  // swapped to the front is sifted down within the shorter range.
  for (int32_t end = len - 1; end > 0; --end) {
    std::swap(srcDst[0], srcDst[end]);
    SiftDown(srcDst, 0, end);
  }
  return StatusOk;
}

Status ComplexRealPart(const Complex* src, double* dst, int32_t len) {
  if (const Status s = CheckTwo(src, dst, len); s != StatusOk) return s;
  for (int32_t i = 0; i < len; ++i) dst[i] = src[i].re;
  return StatusOk;
}

Status ComplexFromParts(const double* re, const double* im, Complex* dst, int32_t len) {
  if (dst == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  // One missing part is allowed and is filled with zeros below.
  if (re == nullptr && im == nullptr) return StatusNullPointer;
  for (int32_t i = 0; i < len; ++i) {
    dst[i].re = re != nullptr ? re[i] : 0.0;
    dst[i].im = im != nullptr ? im[i] : 0.0;
  }
  return StatusOk;
}

Status ComplexSubInPlace(const Complex* src, Complex* srcDst, int32_t len) {
  if (len < 1) return StatusBadLength;
  if (src == nullptr || srcDst == nullptr) return StatusNullPointer;
  for (int32_t i = 0; i < len; ++i) {
    srcDst[i].re = srcDst[i].re - src[i].re;
    srcDst[i].im = srcDst[i].im - src[i].im;
  }
  return StatusOk;
}

Status SpectrumMulConjugate(const double* src, double* srcDst, int32_t len) {
  if (const Status s = CheckTwo(src, srcDst, len); s != StatusOk) return s;
  srcDst[0] = src[0] * srcDst[0];
  // Counts the complex pairs between the real end values. Len 7 has 3 pairs, ending at index 6;
  // len 8 also has 3, with the Nyquist value at index 7.
  int32_t bins = (len - 1) / 2;
  if (len % 2 == 0) {
    srcDst[len - 1] = srcDst[len - 1] * src[len - 1];
    bins = (len - 2) / 2;
  }
  for (int32_t k = 1; k <= bins; ++k) {
    // All four parts are loaded first, because the new real part overwrites dr's place before the
    // imaginary part needs dr. For src 1+2i and srcDst 3+4i the result is 11+2i.
    const double sr = src[2 * k - 1], si = src[2 * k];
    const double dr = srcDst[2 * k - 1], di = srcDst[2 * k];
    srcDst[2 * k - 1] = sr * dr + si * di;
    srcDst[2 * k] = si * dr - sr * di;
  }
  return StatusOk;
}

Status SpectrumCrossProduct(const double* a, const double* b, double* dst, int32_t len) {
  if (a == nullptr || b == nullptr || dst == nullptr) return StatusNullPointer;
  if (len < 1) return StatusBadLength;
  dst[0] = a[0] * b[0];
  // Integer division gives the right count for both parities: 3 for len 7 and for len 8.
  const int32_t bins = (len - 1) / 2;
  if (len % 2 == 0) dst[len - 1] = b[len - 1] * a[len - 1];
  // The pairs start just after DC, hence the offset of 1. Lengths 1 and 2 have no pairs and skip
  // the kernel.
  if (bins > 0) WidestElementwiseKernel().mulConjugate(a + 1, b + 1, dst + 1, bins);
  return StatusOk;
}

Status ComplexMagnitude(const Complex* src, double* dst, int32_t len) {
  if (const Status s = CheckTwo(src, dst, len); s != StatusOk) return s;
  // The cast relies on Complex being two adjacent doubles, re then im. len still counts complex
  // values, so the kernel reads 2 * len doubles.
  WidestElementwiseKernel().magnitude(reinterpret_cast<const double*>(src), dst, len);
  return StatusOk;
}

Status ComplexUnitMagnitude(Complex* srcDst, int32_t len) {
  if (const Status s = CheckOne(srcDst, len); s != StatusOk) return s;
  WidestElementwiseKernel().unitMagnitude(reinterpret_cast<double*>(srcDst), len);
  return StatusOk;
}

}  // namespace dsp
