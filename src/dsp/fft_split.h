// The split step between a real transform of N points and the complex transform of P = N/2
// points that computes it; part of each kernel (fft_kernel.cpp). Internal to src/dsp.
#pragma once

#include <cstdint>

#include "dsp/fft_lanes.h"
#include "dsp/fft_tables.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

// z holds Z, the complex DFT of z[n] = x[2n] + i x[2n+1] over P points (interleaved); dst
// (another array of N doubles) receives the packed spectrum of x, times the forward scale.
void SplitForward(const double* z, double* dst, int32_t points, const double* table);
// dst (P interleaved complex values, not src) := the points whose inverse DFT gives x, times
// the inverse scale, from the packed spectrum of x in src.
void SplitInverse(const double* src, double* dst, int32_t points, const double* table);

// The steps themselves, for lengths fixed at compile time as well (kPoints > 0).
// Bins k .. k + L::kComplex - 1 and their mirrors.
template <typename L>
inline void ForwardLanes(const double* z, double* dst, int64_t points, int64_t k, double h,
                         const double* factors) {
  const int64_t mirror = points - k - L::kComplex + 1;
  const L a = L::Load(z + 2 * k);
  const L b = L::Mul(L::Reverse(L::Load(z + 2 * mirror)), L::Signs(1.0));  // conj Z[P - k]
  const L s = a + b, d = a - b;
  const L t = Rotate<L, false>(d, L::Load(factors + 2 * k));
  const L hs = s * h;
  L::Store(dst + 2 * k - 1, hs + TimesMinusI<L, false>(t));
  L::Store(dst + 2 * mirror - 1, L::Reverse(L::Mul(hs, L::Signs(1.0)) + L::Swap(t) * -1.0));
}

// Where the inverse step reads its packed spectrum: an array of it (PackedSpectrum), or the
// product a conj(b) of two, formed bin by bin as it is read (CrossSpectrumOf), by the
// operations of the element-wise kernel's product (dsp::SpectrumCrossProduct). Bins(offset)
// gives the values at offset .. offset + 2 L::kComplex - 1; First and Last the real bins at 0
// and N - 1.
struct PackedSpectrum {
  const double* src;
  template <typename L>
  L Bins(int64_t offset) const {
    return L::Load(src + offset);
  }
  double First() const { return src[0]; }
  double Last(int64_t n) const { return src[n - 1]; }
};

struct CrossSpectrumOf {
  const double* a;
  const double* b;
  template <typename L>
  L Bins(int64_t offset) const {
    return Rotate<L, true>(L::Load(a + offset), L::Load(b + offset));
  }
  double First() const { return a[0] * b[0]; }
  double Last(int64_t n) const { return b[n - 1] * a[n - 1]; }
};

template <typename L, typename Spectrum>
inline void InverseLanes(const Spectrum& src, double* dst, int64_t points, int64_t k, double si,
                         const double* factors) {
  const int64_t mirror = points - k - L::kComplex + 1;
  const L a = src.template Bins<L>(2 * k - 1);
  const L b = L::Mul(L::Reverse(src.template Bins<L>(2 * mirror - 1)), L::Signs(1.0));
  const L s = a + b, d = a - b;
  const L u = Rotate<L, false>(d, L::Load(factors + 2 * k));
  const L ss = s * si;
  L::Store(dst + 2 * k, ss + TimesMinusI<L, true>(u));
  L::Store(dst + 2 * mirror, L::Reverse(L::Mul(ss, L::Signs(1.0)) + L::Swap(u)));
}

// kPoints > 0 fixes the length at compile time (see FixedPasses).
template <int64_t kPoints>
void FixedSplitForward(const double* z, double* dst, int64_t runtimePoints, const double* table) {
  const int64_t points = kPoints > 0 ? kPoints : runtimePoints;
  const double sf = table[0];
  const double h = 0.5 * sf;
  const double* factors = SplitForwardFactors(table);
  const int64_t half = points / 2;
  dst[0] = sf * (z[0] + z[1]);
  dst[2 * points - 1] = sf * (z[0] - z[1]);
  int64_t k = 1;
  for (; k + Wide::kComplex <= half; k += Wide::kComplex)
    ForwardLanes<Wide>(z, dst, points, k, h, factors);
  for (; k < half; ++k) ForwardLanes<One>(z, dst, points, k, h, factors);
  // The middle bin pairs with itself: X[P / 2] = sf conj Z[P / 2].
  dst[2 * half - 1] = sf * z[2 * half];
  dst[2 * half] = -sf * z[2 * half + 1];
}

template <int64_t kPoints, typename Spectrum>
void FixedSplitInverse(const Spectrum& src, double* dst, int64_t runtimePoints,
                       const double* table) {
  const int64_t points = kPoints > 0 ? kPoints : runtimePoints;
  const double si = table[1];
  const double* factors = SplitInverseFactors(table, static_cast<int32_t>(points));
  const int64_t half = points / 2;
  const double x0 = src.First(), xh = src.Last(2 * points);
  dst[0] = si * (x0 + xh);
  dst[1] = si * (x0 - xh);
  int64_t k = 1;
  for (; k + Wide::kComplex <= half; k += Wide::kComplex)
    InverseLanes<Wide>(src, dst, points, k, si, factors);
  for (; k < half; ++k) InverseLanes<One>(src, dst, points, k, si, factors);
  // The middle bin: Z'[P / 2] = 2 si conj X[P / 2].
  double middle[2];
  One::Store(middle, src.template Bins<One>(2 * half - 1));
  dst[2 * half] = 2 * si * middle[0];
  dst[2 * half + 1] = -2 * si * middle[1];
}

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
