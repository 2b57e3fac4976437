// Fast Fourier transforms of N = 2^order points through set-ups made once per length.
//
// Real transforms (order 0..27) turn N real samples into the packed half spectrum and back:
//   position 0 holds X[0] (DC, real), positions 2k-1, 2k hold Re, Im of X[k] for 0 < k < N/2,
//   position N-1 holds X[N/2] (Nyquist, real). For N = 2 it is [X[0], X[1]], for N = 1 [X[0]].
// Complex transforms (order 0..26) work on N interleaved Complex values.
// Forward: X[k] = sf * sum x[n] exp(-2 pi i nk/N); inverse uses exp(+2 pi i nk/N) and si, where
// the scaling code of the set-up chooses (sf, si), named below: kFftScaleForward (1/N, 1),
// kFftScaleInverse (1, 1/N), kFftScaleSymmetric (1/sqrt N, 1/sqrt N), kFftScaleNone (1, 1). The
// real inverse reads the packed spectrum as the full Hermitian spectrum, so with kFftScaleInverse
// it undoes the forward transform.
//
// Every transform checks the set-up, then the pointers, and writes nothing when it fails. Source
// and destination may be the same array; otherwise the source is left unchanged. Real orders up
// to 11 and complex orders up to 10 need no work memory (the work-size operations report 0 and
// `work` is not used): they work in the destination and a 16 KB area on the stack. Larger orders
// need a work area of the reported size (8 N bytes for real, 16 N for complex transforms, plus
// 64 for the alignment); with a null `work` the transform allocates a temporary one for the call
// and returns StatusNoMemory, writing nothing, when it cannot. Set-ups are read-only after
// creation: transforms with separate destinations and work areas may share one.
#pragma once

#include <cstdint>

#include "dsp/complex.h"
#include "dsp/status.h"

namespace dsp {

struct RealFftSetup;
struct ComplexFftSetup;

// The scaling codes. The set-up operations take the code as a 32-bit integer, so that any other
// value can still be passed and is refused with StatusBadScaling.
inline constexpr int32_t kFftScaleForward = 1;
inline constexpr int32_t kFftScaleInverse = 2;
inline constexpr int32_t kFftScaleSymmetric = 4;
inline constexpr int32_t kFftScaleNone = 8;
// The hint of the set-up operations is kept but changes nothing; callers pass this.
inline constexpr int32_t kFftNoHint = 0;

// *out := a new real set-up for N = 2^order. Checks, in this order: out null StatusNullPointer;
// order < 0 or > 30 StatusBadOrder; scaling not one of the codes above StatusBadScaling;
// order > 27 StatusBadOrder; no memory StatusNoMemory (nothing kept). hint is stored and has
// no effect.
Status RealFftCreate(RealFftSetup** out, int32_t order, int32_t scaling, int32_t hint);
// *bytes := the work area a real transform with this set-up needs: 0, or the need plus 64.
// Checks: setup or bytes null StatusNullPointer, wrong kind StatusWrongSetup.
Status RealFftWorkSize(const RealFftSetup* setup, int32_t* bytes);
// Invalidates the set-up and releases its memory; a destroyed set-up gives StatusWrongSetup.
Status RealFftDestroy(RealFftSetup* setup);
// dst := packed spectrum of the N samples of src.
Status RealFftForward(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work);
Status RealFftForwardInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work);
// dst := the N real samples whose packed spectrum is src.
Status RealFftInverse(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work);
Status RealFftInverseInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work);
// dst := the N real samples whose packed spectrum is a * conj(b) bin by bin, with the bits of
// SpectrumCrossProduct (vector_ops.h) followed by RealFftInverse, but in one pass fewer: the
// product is formed as it is read. dst may be a or b. Checks as RealFftInverse, a before b.
Status RealFftInverseOfCrossSpectrum(const double* a, const double* b, double* dst,
                                     const RealFftSetup* setup, uint8_t* work);

// As the real family, for complex vectors of N = 2^order points, order 0..26.
Status ComplexFftCreate(ComplexFftSetup** out, int32_t order, int32_t scaling, int32_t hint);
Status ComplexFftWorkSize(const ComplexFftSetup* setup, int32_t* bytes);
Status ComplexFftDestroy(ComplexFftSetup* setup);
Status ComplexFftForward(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work);
Status ComplexFftInverse(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work);

}  // namespace dsp
