// The transform kernel: the complex passes, the split step of the real transforms and the
// scaling pass. This file is compiled once per kernel (generic, and each vector instruction set
// the build offers), each time into its own namespace with its own lane types (fft_lanes.h);
// see fft_kernel.h.
#include <bit>
#include <cstring>
#include <type_traits>

#include "dsp/fft_kernel.h"
#include "dsp/fft_lanes.h"
#include "dsp/fft_split.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

namespace {

// The 4-point DFT of a0..a3 (forward: X1 = d02 - i d13, X3 = d02 + i d13; the inverse swaps the
// signs of i).
template <typename L, bool kInverse>
inline void Butterfly4(L a0, L a1, L a2, L a3, L* b) {
  const L s02 = a0 + a2, d02 = a0 - a2, s13 = a1 + a3, d13 = a1 - a3;
  const L rot = TimesMinusI<L, kInverse>(d13);
  b[0] = s02 + s13;
  b[1] = d02 + rot;
  b[2] = s02 - s13;
  b[3] = d02 - rot;
}

// Butterflies j .. j + L::kComplex - 1 of a radix-4 pass over sub-transforms of length ns, all
// within one group (the same j / ns): inputs j + r q, factors w^(r k) from the pass's three
// runs (none when ns is 1), outputs at out + r ns.
template <typename L, bool kInverse>
inline void Radix4Lanes(const double* x, double* y, int64_t j, int64_t q, int64_t out, int64_t ns,
                        const double* tw, int64_t k) {
  L a1 = L::Load(x + 2 * (j + q));
  L a2 = L::Load(x + 2 * (j + 2 * q));
  L a3 = L::Load(x + 2 * (j + 3 * q));
  if (ns > 1) {
    a1 = Rotate<L, kInverse>(a1, L::Load(tw + 2 * k));
    a2 = Rotate<L, kInverse>(a2, L::Load(tw + 2 * (ns + k)));
    a3 = Rotate<L, kInverse>(a3, L::Load(tw + 2 * (2 * ns + k)));
  }
  L b[4];
  Butterfly4<L, kInverse>(L::Load(x + 2 * j), a1, a2, a3, b);
  for (int r = 0; r < 4; ++r) L::Store(y + 2 * (out + r * ns), b[r]);
}

// The pass with the vectors of type L, where ns is a multiple of their width.
template <typename L, bool kInverse>
inline void Radix4Groups(const double* x, double* y, int64_t points, int64_t ns, const double* tw) {
  const int64_t q = points / 4;
  for (int64_t g = 0; g < q / ns; ++g) {
    for (int64_t k = 0; k < ns; k += L::kComplex) {
      Radix4Lanes<L, kInverse>(x, y, g * ns + k, q, 4 * g * ns + k, ns, tw, k);
    }
  }
}

// y := one radix-4 pass of the self-sorting transform over x: for j < q = points / 4, with
// k = j mod ns, the 4-point DFT of x[j + r q] w^(r k) goes to y[4 ns (j / ns) + k + r ns].
template <bool kInverse, typename W>
__attribute__((always_inline)) inline void Radix4Pass(const double* x, double* y, int64_t points, int64_t ns, const double* tw) {
  constexpr int kWide = W::kComplex;
  const int64_t q = points / 4;
  if (ns >= kWide) {
    Radix4Groups<W, kInverse>(x, y, points, ns, tw);
  } else if (q >= kWide) {
    // ns = 1: the outputs of neighbouring butterflies lie next to each other, four apart;
    // transposing the four result vectors turns them into contiguous runs.
    for (int64_t j = 0; j < q; j += kWide) {
      W b[4], o[4];
      Butterfly4<W, kInverse>(W::Load(x + 2 * j), W::Load(x + 2 * (j + q)),
                              W::Load(x + 2 * (j + 2 * q)), W::Load(x + 2 * (j + 3 * q)), b);
      W::Transpose4(b, o);
      for (int t = 0; t < 4; ++t) W::Store(y + 2 * (4 * j + t * kWide), o[t]);
    }
  } else {
    Radix4Groups<One, kInverse>(x, y, points, ns, tw);
  }
}

template <typename L, bool kInverse>
inline void Radix2Lanes(const double* x, double* y, int64_t j, int64_t q, const double* tw) {
  const L a0 = L::Load(x + 2 * j);
  const L a1 = Rotate<L, kInverse>(L::Load(x + 2 * (j + q)), L::Load(tw + 2 * j));
  L::Store(y + 2 * j, a0 + a1);
  L::Store(y + 2 * (j + q), a0 - a1);
}

// The last pass of odd orders, over sub-transforms of length ns = points / 2.
template <bool kInverse, typename W>
__attribute__((always_inline)) inline void Radix2Pass(const double* x, double* y, int64_t points, const double* tw) {
  const int64_t q = points / 2;
  int64_t j = 0;
  for (; j + W::kComplex <= q; j += W::kComplex) Radix2Lanes<W, kInverse>(x, y, j, q, tw);
  for (; j < q; ++j) Radix2Lanes<One, kInverse>(x, y, j, q, tw);
}

int32_t PassCount(const ComplexPlan& plan) { return plan.radix4Passes + plan.radix2Pass; }

// The pass that writes into `last` when the passes alternate between `last` and `other`.
double* FirstTarget(const ComplexPlan& plan, double* last, double* other) {
  return (PassCount(plan) - 1) % 2 == 0 ? last : other;
}

// The passes from `in` into `last`, alternating with `other` (both hold 2 points doubles). When
// `in` is the buffer the first pass would write, it is first copied into the other one.
// kPoints > 0 fixes the length at compile time, so that the shortest transforms unroll
// completely; W is the widest lane type the passes use. The arithmetic is the same.
template <bool kInverse, int64_t kPoints, typename W = Wide>
void FixedPasses(const ComplexPlan& plan, const double* in, double* last, double* other) {
  constexpr int32_t kOrder = kPoints > 0 ? std::countr_zero(static_cast<uint64_t>(kPoints)) : 0;
  const int64_t points = kPoints > 0 ? kPoints : plan.points;
  const int32_t radix4Passes = kPoints > 0 ? kOrder / 2 : plan.radix4Passes;
  const bool radix2Pass = kPoints > 0 ? kOrder % 2 == 1 : plan.radix2Pass != 0;
  const size_t bytes = sizeof(double) * 2 * static_cast<size_t>(points);
  const int32_t passes = radix4Passes + (radix2Pass ? 1 : 0);
  if (passes == 0) {
    if (in != last) std::memmove(last, in, bytes);
    return;
  }
  double* target = (passes - 1) % 2 == 0 ? last : other;
  double* spare = target == last ? other : last;
  if (in == target) {
    std::memcpy(spare, in, bytes);
    in = spare;
  }
  const double* tw = plan.twiddles;
  int64_t ns = 1;
  for (int32_t p = 0; p < radix4Passes; ++p) {
    Radix4Pass<kInverse, W>(in, target, points, ns, tw);
    if (ns > 1) tw += 6 * ns;
    in = target;
    target = target == last ? other : last;
    ns *= 4;
  }
  if (radix2Pass) Radix2Pass<kInverse, W>(in, target, points, tw);
}

template <bool kInverse>
void Passes(const ComplexPlan& plan, const double* in, double* last, double* other) {
  switch (plan.points) {
    case 2: FixedPasses<kInverse, 2>(plan, in, last, other); break;
    case 4: FixedPasses<kInverse, 4>(plan, in, last, other); break;
    case 8: FixedPasses<kInverse, 8>(plan, in, last, other); break;
    case 16: FixedPasses<kInverse, 16>(plan, in, last, other); break;
    default: FixedPasses<kInverse, 0>(plan, in, last, other); break;
  }
}

void ComplexForward(const ComplexPlan& plan, const double* src, double* dst, double* scratch) {
  Passes<false>(plan, src, dst, scratch);
}

void ComplexInverse(const ComplexPlan& plan, const double* src, double* dst, double* scratch) {
  Passes<true>(plan, src, dst, scratch);
}

// The shortest real transforms (N/2 = kPoints of at most 16 points) keep their intermediate
// values in arrays of their own that the compiler holds in registers once everything is inlined
// (flatten), so that the passes and the split step do not wait on each other through memory;
// the arithmetic is the same.
// At the shortest lengths the passes stay with single complex values, the width the split step
// reads them with: a wide load of values stored narrow waits for the stores to drain (up to 8
// points forward and 16 inverse, where that was measured faster).
template <int64_t kPoints, bool kInverse>
using ShortLanes = std::conditional_t<kPoints <= (kInverse ? 16 : 8), One, Wide>;

template <int64_t kPoints>
__attribute__((flatten)) void ShortRealForward(const ComplexPlan& plan, const double* splitTable,
                                               const double* src, double* dst) {
  double z[2 * kPoints], other[2 * kPoints];
  FixedPasses<false, kPoints, ShortLanes<kPoints, false>>(plan, src, z, other);
  FixedSplitForward<kPoints>(z, dst, kPoints, splitTable);
}

template <int64_t kPoints, typename Spectrum>
__attribute__((flatten)) void ShortRealInverse(const ComplexPlan& plan, const double* splitTable,
                                               const Spectrum& src, double* dst) {
  double z[2 * kPoints], other[2 * kPoints];
  FixedSplitInverse<kPoints>(src, z, kPoints, splitTable);
  FixedPasses<true, kPoints, ShortLanes<kPoints, true>>(plan, z, dst, other);
}

// The complex transform of N/2 points ends in the scratch buffer, from which the split step
// writes the packed spectrum.
void RealForward(const ComplexPlan& plan, const double* splitTable, const double* src, double* dst,
                 double* scratch) {
  switch (plan.points) {
    case 2: return ShortRealForward<2>(plan, splitTable, src, dst);
    case 4: return ShortRealForward<4>(plan, splitTable, src, dst);
    case 8: return ShortRealForward<8>(plan, splitTable, src, dst);
    case 16: return ShortRealForward<16>(plan, splitTable, src, dst);
    default: break;
  }
  Passes<false>(plan, src, scratch, dst);
  SplitForward(scratch, dst, plan.points, splitTable);
}

// The shortest lengths, or false.
template <typename Spectrum>
bool ShortInverse(const ComplexPlan& plan, const double* splitTable, const Spectrum& src,
                  double* dst) {
  switch (plan.points) {
    case 2: ShortRealInverse<2>(plan, splitTable, src, dst); return true;
    case 4: ShortRealInverse<4>(plan, splitTable, src, dst); return true;
    case 8: ShortRealInverse<8>(plan, splitTable, src, dst); return true;
    case 16: ShortRealInverse<16>(plan, splitTable, src, dst); return true;
    default: return false;
  }
}

// The split step writes into the buffer the first pass does not, unless the spectrum is read
// from there.
void RealInverse(const ComplexPlan& plan, const double* splitTable, const double* src, double* dst,
                 double* scratch) {
  if (ShortInverse(plan, splitTable, PackedSpectrum{src}, dst)) return;
  double* first = FirstTarget(plan, dst, scratch) == dst ? scratch : dst;
  if (first == src) first = scratch;
  SplitInverse(src, first, plan.points, splitTable);
  Passes<true>(plan, first, dst, scratch);
}

// As RealInverse, of the spectrum a conj(b), whose bins the split step forms as it reads them.
void RealInverseOfProduct(const ComplexPlan& plan, const double* splitTable, const double* a,
                          const double* b, double* dst, double* scratch) {
  const CrossSpectrumOf product{a, b};
  if (ShortInverse(plan, splitTable, product, dst)) return;
  double* first = FirstTarget(plan, dst, scratch) == dst ? scratch : dst;
  if (first == a || first == b) first = scratch;
  FixedSplitInverse<0>(product, first, plan.points, splitTable);
  Passes<true>(plan, first, dst, scratch);
}

void Scale(double factor, double* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) data[i] *= factor;
}

}  // namespace

extern const FftKernel kKernel = {ComplexForward, ComplexInverse, RealForward, RealInverse,
                                  RealInverseOfProduct, Scale};

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
