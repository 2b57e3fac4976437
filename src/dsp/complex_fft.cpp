// Complex transforms of N interleaved Complex values, between the destination and a scratch
// buffer (TransformScratch).
#include "dsp/fft_setup.h"

namespace dsp {

namespace {

// Shared body of both directions, fixed at compile time by kInverse. The setup is checked for null
// and then for its kind before its other fields are used, and every error return comes before the
// kernel runs, so dst is not written on failure.
template <bool kInverse>
Status Transform(const Complex* src, Complex* dst, const ComplexFftSetup* setup, uint8_t* work) {
  if (setup == nullptr) return StatusNullPointer;
  if (setup->kind != kComplexSetupKind) return StatusWrongSetup;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  const int32_t n = int32_t{1} << setup->order;
  const auto* from = reinterpret_cast<const double*>(src);
  auto* data = reinterpret_cast<double*>(dst);
  const TransformScratch scratch(setup, work);
  // Without scratch the kernel has nowhere to work, so the call ends here.
  if (scratch.get() == nullptr) return StatusNoMemory;
  const FftKernel& kernel = *setup->kernel;
  if (kInverse) {
    kernel.complexInverse(setup->plan, from, data, scratch.get());
  } else {
    kernel.complexForward(setup->plan, from, data, scratch.get());
  }
  if (kInverse ? setup->inverseScaled : setup->forwardScaled) {
    // Scales the result in place; the count is in doubles, two per value, so order 10 means 1024
    // values and 2048 doubles.
    kernel.scale(setup->scaleFactor, data, 2 * n);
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
