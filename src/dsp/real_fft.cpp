// Real transforms: one complex transform of N/2 points plus the split step.
#include <cstring>

#include "dsp/fft_setup.h"
#include "dsp/fft_split.h"
#include "dsp/fft_work.h"

namespace dsp {

namespace {

void Scale(double* data, int32_t count, double factor) {
  for (int32_t i = 0; i < count; ++i) data[i] *= factor;
}

Status Check(const double* src, const double* dst, const RealFftSetup* setup) {
  if (setup == nullptr) return StatusNullPointer;
  if (setup->kind != kRealSetupKind) return StatusWrongSetup;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  return StatusOk;
}

}  // namespace

Status RealFftForward(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work) {
  const Status status = Check(src, dst, setup);
  if (status != StatusOk) return status;
  const double scale = setup->forwardScaled ? setup->scaleFactor : 1.0;
  if (setup->order == 0) {
    dst[0] = src[0] * scale;
    return StatusOk;
  }
  if (setup->order == 1) {
    const double x0 = src[0], x1 = src[1];
    dst[0] = (x0 + x1) * scale;
    dst[1] = (x0 - x1) * scale;
    return StatusOk;
  }
  FftWorkArea area;
  if (area.Acquire(setup->workSize, work) != StatusOk) return StatusNoMemory;

  const int32_t n = int32_t{1} << setup->order;
  const int32_t half = n / 2;
  if (dst != src) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(n));
  ComplexTransformForward(setup->plan, dst, area.area());
  if (setup->forwardScaled) Scale(dst, n, setup->scaleFactor);
  SplitForward(dst, half, setup->splitTwiddles);
  // From X[0], X[N/2], X[1] .. to the packed layout with the Nyquist value last.
  const double nyquist = dst[1];
  std::memmove(dst + 1, dst + 2, sizeof(double) * static_cast<size_t>(n - 2));
  dst[n - 1] = nyquist;
  return StatusOk;
}

Status RealFftForwardInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work) {
  return RealFftForward(srcDst, srcDst, setup, work);
}

Status RealFftInverse(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work) {
  const Status status = Check(src, dst, setup);
  if (status != StatusOk) return status;
  const double scale = setup->inverseScaled ? setup->scaleFactor : 1.0;
  if (setup->order == 0) {
    dst[0] = src[0] * scale;
    return StatusOk;
  }
  if (setup->order == 1) {
    const double x0 = src[0], x1 = src[1];
    dst[0] = (x0 + x1) * scale;
    dst[1] = (x0 - x1) * scale;
    return StatusOk;
  }
  FftWorkArea area;
  if (area.Acquire(setup->workSize, work) != StatusOk) return StatusNoMemory;

  const int32_t n = int32_t{1} << setup->order;
  const int32_t half = n / 2;
  const double nyquist = src[n - 1];
  std::memmove(dst + 2, src + 1, sizeof(double) * static_cast<size_t>(n - 2));
  dst[0] = src[0];
  dst[1] = nyquist;
  SplitInverse(dst, half, setup->splitTwiddles);
  ComplexTransformInverse(setup->plan, dst, area.area());
  if (setup->inverseScaled) Scale(dst, n, setup->scaleFactor);
  return StatusOk;
}

Status RealFftInverseInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work) {
  return RealFftInverse(srcDst, srcDst, setup, work);
}

}  // namespace dsp
