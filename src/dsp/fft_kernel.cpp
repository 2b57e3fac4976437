// The transform kernel: the complex transform over the plan's tables and the scaling pass. This
// file is compiled once per kernel (generic, and each vector instruction set the build offers),
// each time into its own namespace; see fft_kernel.h.
#include <cstring>
#include <utility>

#include "dsp/fft_kernel.h"
#include "dsp/fft_split.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

namespace {

// 2-point first stage (2 points only), output in pair-blocked layout.
void FirstStageRadix2(const double* src, double* dst) {
  const double ar = src[0], ai = src[1], br = src[2], bi = src[3];
  dst[0] = ar + br;
  dst[1] = ar - br;
  dst[2] = ai + bi;
  dst[3] = ai - bi;
}

// One 4-point butterfly of the first stage on the points first + m stride (m = 0..3) of src;
// its 4 results go to out in pair-blocked layout.
template <bool kInverse>
inline void Radix4Butterfly(const double* src, int64_t first, int64_t stride, double* out) {
  const double* x0 = src + 2 * first;
  const double* x1 = x0 + 2 * stride;
  const double* x2 = x1 + 2 * stride;
  const double* x3 = x2 + 2 * stride;
  const double s02r = x0[0] + x2[0], s02i = x0[1] + x2[1];
  const double d02r = x0[0] - x2[0], d02i = x0[1] - x2[1];
  const double s13r = x1[0] + x3[0], s13i = x1[1] + x3[1];
  const double d13r = x1[0] - x3[0], d13i = x1[1] - x3[1];
  // Forward: X1 = d02 - i d13, X3 = d02 + i d13; the inverse swaps the signs of i.
  const double rotr = kInverse ? -d13i : d13i;
  const double roti = kInverse ? d13r : -d13r;
  out[0] = s02r + s13r;  // re X0
  out[1] = d02r + rotr;  // re X1
  out[2] = s02i + s13i;  // im X0
  out[3] = d02i + roti;  // im X1
  out[4] = s02r - s13r;  // re X2
  out[5] = d02r - rotr;  // re X3
  out[6] = s02i - s13i;  // im X2
  out[7] = d02i - roti;  // im X3
}

// One 8-point butterfly: two 4-point transforms of the even and odd inputs, combined with the
// eighth roots of unity; 16 doubles out in pair-blocked layout.
template <bool kInverse>
inline void Radix8Butterfly(const double* src, int64_t first, int64_t stride, double* out) {
  constexpr double kHalfRoot = 0.70710678118654752440;  // sqrt(1/2)
  double xr[8], xi[8];
  for (int m = 0; m < 8; ++m) {
    const double* x = src + 2 * (first + m * stride);
    xr[m] = x[0];
    xi[m] = x[1];
  }
  // E = DFT4 of x0, x2, x4, x6 and O = DFT4 of x1, x3, x5, x7.
  double er[4], ei[4], odr[4], odi[4];
  for (int half = 0; half < 2; ++half) {
    const double* ar = xr + half;
    const double* ai = xi + half;
    const double s02r = ar[0] + ar[4], s02i = ai[0] + ai[4];
    const double d02r = ar[0] - ar[4], d02i = ai[0] - ai[4];
    const double s13r = ar[2] + ar[6], s13i = ai[2] + ai[6];
    const double d13r = ar[2] - ar[6], d13i = ai[2] - ai[6];
    const double rotr = kInverse ? -d13i : d13i;
    const double roti = kInverse ? d13r : -d13r;
    double* yr = half == 0 ? er : odr;
    double* yi = half == 0 ? ei : odi;
    yr[0] = s02r + s13r;
    yi[0] = s02i + s13i;
    yr[1] = d02r + rotr;
    yi[1] = d02i + roti;
    yr[2] = s02r - s13r;
    yi[2] = s02i - s13i;
    yr[3] = d02r - rotr;
    yi[3] = d02i - roti;
  }
  // t_k = w8^k O_k with w8 = exp(-i pi/4) (forward) or exp(+i pi/4) (inverse).
  double tr[4], ti[4];
  tr[0] = odr[0];
  ti[0] = odi[0];
  if (kInverse) {
    tr[1] = kHalfRoot * (odr[1] - odi[1]);
    ti[1] = kHalfRoot * (odr[1] + odi[1]);
    tr[2] = -odi[2];
    ti[2] = odr[2];
    tr[3] = -kHalfRoot * (odr[3] + odi[3]);
    ti[3] = kHalfRoot * (odr[3] - odi[3]);
  } else {
    tr[1] = kHalfRoot * (odr[1] + odi[1]);
    ti[1] = kHalfRoot * (odi[1] - odr[1]);
    tr[2] = odi[2];
    ti[2] = -odr[2];
    tr[3] = kHalfRoot * (odi[3] - odr[3]);
    ti[3] = -kHalfRoot * (odr[3] + odi[3]);
  }
  for (int k = 0; k < 4; k += 2) {
    // Blocks (X k, X k+1) and (X k+4, X k+5).
    double* low = out + 2 * k;
    double* high = out + 2 * k + 8;
    low[0] = er[k] + tr[k];
    low[1] = er[k + 1] + tr[k + 1];
    low[2] = ei[k] + ti[k];
    low[3] = ei[k + 1] + ti[k + 1];
    high[0] = er[k] - tr[k];
    high[1] = er[k + 1] - tr[k + 1];
    high[2] = ei[k] - ti[k];
    high[3] = ei[k + 1] - ti[k + 1];
  }
}

template <bool kInverse, int kRadix>
inline void FirstButterfly(const double* src, int64_t first, int64_t stride, double* out) {
  if constexpr (kRadix == 8) {
    Radix8Butterfly<kInverse>(src, first, stride, out);
  } else {
    Radix4Butterfly<kInverse>(src, first, stride, out);
  }
}

// First stage into a separate dst: butterfly g reads the points groupReversed[g] + m N/radix of
// src, which is the bit-reversed order, and writes the points radix g .. radix g + radix - 1.
template <bool kInverse, int kRadix>
void FirstStageGather(const ComplexPlan& plan, const double* src, double* dst) {
  const int64_t groups = plan.points / kRadix;
  for (int64_t g = 0; g < groups; ++g) {
    FirstButterfly<kInverse, kRadix>(src, plan.groupReversed[g], groups, dst + 2 * kRadix * g);
  }
}

// First stage in place. With b = log2 radix, split a point's index into its top b bits, middle
// bits and low b bits: the butterflies whose results have middle bits `mid` read exactly the
// points whose middle bits are reverse(mid), so the butterflies of mid and reverse(mid) together
// read and write the same places. They run into a small buffer that is then copied back.
template <bool kInverse, int kRadix>
void FirstStageInPlace(const ComplexPlan& plan, double* data) {
  constexpr int32_t kBits = kRadix == 8 ? 3 : 2;
  constexpr int32_t kBlock = 2 * kRadix;  // doubles of one butterfly's results
  const int64_t groups = plan.points / kRadix;
  const int32_t midBits = plan.order - 2 * kBits;
  if (midBits < 0) {
    // Fewer than radix^2 points: gather from a copy.
    double copy[kRadix * kRadix];
    std::memcpy(copy, data, sizeof(double) * 2 * static_cast<size_t>(plan.points));
    FirstStageGather<kInverse, kRadix>(plan, copy, data);
    return;
  }
  double buffer[2 * kRadix * kBlock];
  const int64_t mids = int64_t{1} << midBits;
  for (int64_t mid = 0; mid < mids; ++mid) {
    const int64_t mirror = plan.groupReversed[mid] >> kBits;  // reverse(mid) in midBits bits
    if (mirror < mid) continue;
    const int sets = mirror == mid ? 1 : 2;
    for (int set = 0; set < sets; ++set) {
      const int64_t middle = set == 0 ? mid : mirror;
      for (int64_t top = 0; top < kRadix; ++top) {
        const int64_t g = (top << midBits) | middle;
        FirstButterfly<kInverse, kRadix>(data, plan.groupReversed[g], groups,
                                         buffer + (set * kRadix + top) * kBlock);
      }
    }
    for (int set = 0; set < sets; ++set) {
      const int64_t middle = set == 0 ? mid : mirror;
      for (int64_t top = 0; top < kRadix; ++top) {
        const int64_t g = (top << midBits) | middle;
        std::memcpy(data + kBlock * g, buffer + (set * kRadix + top) * kBlock,
                    sizeof(double) * kBlock);
      }
    }
  }
}

// The butterflies j and j + 1 of a radix-4 stage: inputs at q0..q3 + j (pair-blocked, each
// block of four doubles (re j, re j+1, im j, im j+1)), factors w for the quarters 1, 2, 3 as
// w^2j, w^j, w^3j. Both lanes run the same arithmetic, which the compiler pairs into SSE2
// instructions.
template <bool kInverse>
inline void Radix4Pair(double* __restrict q0, double* __restrict q1, double* __restrict q2,
                       double* __restrict q3, const double* __restrict w) {
  double x0r[2], x0i[2], t1r[2], t1i[2], t2r[2], t2i[2], t3r[2], t3i[2];
  for (int lane = 0; lane < 2; ++lane) {
    const double wa = w[lane], wb = kInverse ? -w[2 + lane] : w[2 + lane];
    const double wc = w[4 + lane], wd = kInverse ? -w[6 + lane] : w[6 + lane];
    const double we = w[8 + lane], wf = kInverse ? -w[10 + lane] : w[10 + lane];
    x0r[lane] = q0[lane];
    x0i[lane] = q0[2 + lane];
    const double ar = q1[lane], ai = q1[2 + lane];  // sub-transform 2: w^2j
    const double br = q2[lane], bi = q2[2 + lane];  // sub-transform 1: w^j
    const double cr = q3[lane], ci = q3[2 + lane];  // sub-transform 3: w^3j
    t2r[lane] = ar * wa - ai * wb;
    t2i[lane] = ar * wb + ai * wa;
    t1r[lane] = br * wc - bi * wd;
    t1i[lane] = br * wd + bi * wc;
    t3r[lane] = cr * we - ci * wf;
    t3i[lane] = cr * wf + ci * we;
  }
  for (int lane = 0; lane < 2; ++lane) {
    const double s02r = x0r[lane] + t2r[lane], s02i = x0i[lane] + t2i[lane];
    const double d02r = x0r[lane] - t2r[lane], d02i = x0i[lane] - t2i[lane];
    const double s13r = t1r[lane] + t3r[lane], s13i = t1i[lane] + t3i[lane];
    const double d13r = t1r[lane] - t3r[lane], d13i = t1i[lane] - t3i[lane];
    const double rotr = kInverse ? -d13i : d13i;
    const double roti = kInverse ? d13r : -d13r;
    const int re = lane;
    const int im = 2 + lane;
    q0[re] = s02r + s13r;
    q0[im] = s02i + s13i;
    q2[re] = s02r - s13r;
    q2[im] = s02i - s13i;
    q1[re] = d02r + rotr;
    q1[im] = d02i + roti;
    q3[re] = d02r - rotr;
    q3[im] = d02i - roti;
  }
}

// All butterflies of one group: `pairs` pairs along the four quarters q0..q3, which never
// overlap (restrict lets the compiler vectorise without run-time overlap checks).
template <bool kInverse>
void Radix4Group(double* __restrict q0, double* __restrict q1, double* __restrict q2,
                 double* __restrict q3, const double* __restrict w, int32_t pairs) {
  for (int32_t p = 0; p < pairs; ++p) {
    Radix4Pair<kInverse>(q0 + 4 * p, q1 + 4 * p, q2 + 4 * p, q3 + 4 * p, w + 12 * p);
  }
}

// One radix-4 stage of quarter span `quarter` (>= 4) on pair-blocked data.
template <bool kInverse>
void Radix4Stage(double* data, int32_t points, int32_t quarter, const double* twiddles) {
  const int32_t span = 2 * quarter;  // doubles per quarter
  for (int32_t group = 0; group < points; group += 4 * quarter) {
    double* q0 = data + 2 * static_cast<int64_t>(group);
    Radix4Group<kInverse>(q0, q0 + span, q0 + 2 * span, q0 + 3 * span, twiddles, quarter / 2);
  }
}

// Pair-blocked (re a, re b, im a, im b) back to interleaved (re a, im a, re b, im b).
void Interleave(double* data, int32_t points) {
  for (int32_t p = 0; p < points; p += 2) std::swap(data[2 * p + 1], data[2 * p + 2]);
}

template <bool kInverse>
void FirstStage(const ComplexPlan& plan, const double* src, double* dst) {
  switch (plan.firstRadix) {
    case 1:
      dst[0] = src[0];
      dst[1] = src[1];
      break;
    case 2: FirstStageRadix2(src, dst); break;
    case 4:
      if (src == dst) {
        FirstStageInPlace<kInverse, 4>(plan, dst);
      } else {
        FirstStageGather<kInverse, 4>(plan, src, dst);
      }
      break;
    default:
      if (src == dst) {
        FirstStageInPlace<kInverse, 8>(plan, dst);
      } else {
        FirstStageGather<kInverse, 8>(plan, src, dst);
      }
      break;
  }
}

// The radix-4 stages after the first stage, then (when asked) the interleaved layout again. A
// separate pass for the layout costs less than storing the last stage interleaved.
template <bool kInverse, bool kInterleaveOutput>
void LaterStages(const ComplexPlan& plan, double* dst) {
  const int32_t points = plan.points;
  if (points == 1) return;
  const double* twiddles = plan.stageTwiddles;
  for (int32_t quarter = plan.firstRadix; 4 * quarter <= points; quarter *= 4) {
    Radix4Stage<kInverse>(dst, points, quarter, twiddles);
    twiddles += 6 * quarter;
  }
  if (kInterleaveOutput) Interleave(dst, points);
}

template <bool kInverse, bool kInterleaveOutput>
void Transform(const ComplexPlan& plan, const double* src, double* dst) {
  FirstStage<kInverse>(plan, src, dst);
  LaterStages<kInverse, kInterleaveOutput>(plan, dst);
}

void ComplexForward(const ComplexPlan& plan, const double* src, double* dst) {
  Transform<false, true>(plan, src, dst);
}

void ComplexInverse(const ComplexPlan& plan, const double* src, double* dst) {
  Transform<true, true>(plan, src, dst);
}

// The complex transform of N/2 points leaves its result pair-blocked, as the split step reads it.
void RealForward(const ComplexPlan& plan, const double* splitTable, const double* src,
                 double* dst) {
  Transform<false, false>(plan, src, dst);
  SplitForward(dst, plan.points, splitTable);
}

void RealInverse(const ComplexPlan& plan, const double* splitTable, const double* src,
                 double* dst) {
  SplitInverse(src, dst, plan.points, splitTable);
  Transform<true, true>(plan, dst, dst);
}

void Scale(double factor, double* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) data[i] *= factor;
}

}  // namespace

extern const FftKernel kKernel = {ComplexForward, ComplexInverse, RealForward, RealInverse, Scale};

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
