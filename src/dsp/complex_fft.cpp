// Complex transforms of N interleaved Complex values.
#include <cstring>

#include "dsp/fft_setup.h"
#include "dsp/fft_work.h"

namespace dsp {

namespace {

template <bool kInverse>
Status Transform(const Complex* src, Complex* dst, const ComplexFftSetup* setup, uint8_t* work) {
  if (setup == nullptr) return StatusNullPointer;
  if (setup->kind != kComplexSetupKind) return StatusWrongSetup;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  FftWorkArea area;
  if (area.Acquire(setup->workSize, work) != StatusOk) return StatusNoMemory;

  const int32_t n = int32_t{1} << setup->order;
  if (dst != src) std::memcpy(dst, src, sizeof(Complex) * static_cast<size_t>(n));
  auto* data = reinterpret_cast<double*>(dst);
  if (kInverse) {
    ComplexTransformInverse(setup->plan, data, area.area());
  } else {
    ComplexTransformForward(setup->plan, data, area.area());
  }
  if (kInverse ? setup->inverseScaled : setup->forwardScaled) {
    const double factor = setup->scaleFactor;
    for (int32_t i = 0; i < 2 * n; ++i) data[i] *= factor;
  }
  return StatusOk;
}

}  // namespace

Status ComplexFftForward(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work) {
  return Transform<false>(src, dst, setup, work);
}

Status ComplexFftInverse(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work) {
  return Transform<true>(src, dst, setup, work);
}

}  // namespace dsp
