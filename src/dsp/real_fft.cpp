// Real transforms: one complex transform of N/2 points plus the split step, between the
// destination and a scratch buffer (TransformScratch).
#include "dsp/fft_setup.h"

namespace dsp {

namespace {

// The set-up is judged before the data pointers, so a record of the wrong kind is reported even
// when src or dst is null as well. The transforms read scale, order and kernel from the set-up
// only after this returns StatusOk.
Status Check(const double* src, const double* dst, const RealFftSetup* setup) {
  if (setup == nullptr) return StatusNullPointer;
  if (setup->kind != kRealSetupKind) return StatusWrongSetup;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  return StatusOk;
}

// Orders 0 and 1 are the same in both directions: a copy, and the two-point butterfly.
bool TransformSmallOrder(const double* src, double* dst, int32_t order, double scale) {
  if (order == 0) {
    dst[0] = src[0] * scale;
    return true;
  }
  if (order == 1) {
    // Both inputs are loaded before the first store because the in-place calls pass the same array
    // twice. With {3, 1} and scale 0.5 the result is {2, 1}; reading src[0] after the store would
    // give 0.5 instead of 1.
    const double x0 = src[0], x1 = src[1];
    dst[0] = (x0 + x1) * scale;
    dst[1] = (x0 - x1) * scale;
    return true;
  }
  return false;
}

}  // namespace

Status RealFftForward(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work) {
  const Status status = Check(src, dst, setup);
  if (status != StatusOk) return status;
  const double scale = setup->forwardScaled ? setup->scaleFactor : 1.0;
  // Orders 0 and 1 finish before any scratch is requested, so they cannot return StatusNoMemory.
  // Only they use the local scale: the kernel call below takes none.
  if (TransformSmallOrder(src, dst, setup->order, scale)) return StatusOk;
  const TransformScratch scratch(setup, work);
  // Leaving here keeps dst untouched, since the kernel is the first to write it.
  if (scratch.get() == nullptr) return StatusNoMemory;
  setup->kernel->realForward(setup->plan, setup->splitTwiddles, src, dst, scratch.get());
  return StatusOk;
}

Status RealFftForwardInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work) {
  return RealFftForward(srcDst, srcDst, setup, work);
}

Status RealFftInverse(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work) {
  const Status status = Check(src, dst, setup);
  if (status != StatusOk) return status;
  const double scale = setup->inverseScaled ? setup->scaleFactor : 1.0;
  // The butterfly is its own inverse up to a factor of 2: unscaled, {3, 1} becomes {4, 2} and then
  // {6, 2}.
  if (TransformSmallOrder(src, dst, setup->order, scale)) return StatusOk;
  const TransformScratch scratch(setup, work);
  if (scratch.get() == nullptr) return StatusNoMemory;
  setup->kernel->realInverse(setup->plan, setup->splitTwiddles, src, dst, scratch.get());
  return StatusOk;
}

Status RealFftInverseInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work) {
  return RealFftInverse(srcDst, srcDst, setup, work);
}

Status RealFftInverseOfCrossSpectrum(const double* a, const double* b, double* dst,
                                     const RealFftSetup* setup, uint8_t* work) {
  Status status = Check(a, dst, setup);
  // The set-up and dst have already passed, so this second call can only add the failure of a null
  // b.
  if (status == StatusOk) status = Check(b, dst, setup);
  if (status != StatusOk) return status;
  const double scale = setup->inverseScaled ? setup->scaleFactor : 1.0;
  if (setup->order <= 1) {
    // The product of the one or two real bins, then the transform of that.
    const double product[2] = {a[0] * b[0], setup->order == 1 ? b[1] * a[1] : 0.0};
    // The local product array lets dst be a or b here. For order 0 its second slot is a filler
    // that is never read, and a[1] and b[1] are not touched. For order 1, a = {4, 2} and b = {3,
    // 5} give {12, 10}, then {22, 2} times the scale.
    TransformSmallOrder(product, dst, setup->order, scale);
    return StatusOk;
  }
  const TransformScratch scratch(setup, work);
  if (scratch.get() == nullptr) return StatusNoMemory;
  setup->kernel->realInverseOfProduct(setup->plan, setup->splitTwiddles, a, b, dst, scratch.get());
  return StatusOk;
}

}  // namespace dsp
