// Fast Fourier transforms of N = 2^order points through set-ups made once per length.
//
// Real transforms (order 0..27) turn N real samples into the packed half spectrum and back:
//   position 0 holds X[0] (DC, real), positions 2k-1, 2k hold Re, Im of X[k] for 0 < k < N/2,
//   position N-1 holds X[N/2] (Nyquist, real). For N = 2 it is [X[0], X[1]], for N = 1 [X[0]].
// Complex transforms (order 0..26) work on N interleaved Complex values.
// Forward: X[k] = sf * sum x[n] exp(-2 pi i nk/N); inverse uses exp(+2 pi i nk/N) and si, where
// the scaling code of the set-up chooses (sf, si): 1 -> (1/N, 1), 2 -> (1, 1/N),
// 4 -> (1/sqrt N, 1/sqrt N), 8 -> (1, 1). The real inverse reads the packed spectrum as the full
// Hermitian spectrum, so with code 2 it undoes the forward transform.
//
// Every transform checks the set-up, then the pointers, and writes nothing when it fails. Source
// and destination may be the same array; otherwise the source is left unchanged. Real orders up
// to 11 and complex orders up to 10 need no work memory (the work-size operations report 0 and
// `work` is not used): they work in the destination and a 16 KB area on the stack. Larger orders
// need a work area of the reported size (8 N bytes for real, 16 N for complex transforms, plus
// 64 for the alignment); with a null `work` the transform allocates a temporary one for the call
// and returns -9, writing nothing, when it cannot. Set-ups are read-only after creation:
// transforms with separate destinations and work areas may share one.
#pragma once

#include <cstdint>

#include "dsp/complex.h"
#include "dsp/status.h"

namespace dsp {

struct RealFftSetup;
struct ComplexFftSetup;

// *out := a new real set-up for N = 2^order. Checks: out null -8; order < 0 or > 30 -15;
// scaling not 1, 2, 4 or 8 -16; order > 27 -15; no memory -9 (nothing kept). hint is stored
// and has no effect.
Status RealFftCreate(RealFftSetup** out, int32_t order, int32_t scaling, int32_t hint);
// *bytes := the work area a real transform with this set-up needs: 0, or the need plus 64.
// Checks: setup or bytes null -8, wrong kind -17.
Status RealFftWorkSize(const RealFftSetup* setup, int32_t* bytes);
// Invalidates the set-up and releases its memory; a destroyed set-up gives -17.
Status RealFftDestroy(RealFftSetup* setup);
// dst := packed spectrum of the N samples of src.
Status RealFftForward(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work);
Status RealFftForwardInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work);
// dst := the N real samples whose packed spectrum is src.
Status RealFftInverse(const double* src, double* dst, const RealFftSetup* setup, uint8_t* work);
Status RealFftInverseInPlace(double* srcDst, const RealFftSetup* setup, uint8_t* work);

// As the real family, for complex vectors of N = 2^order points, order 0..26.
Status ComplexFftCreate(ComplexFftSetup** out, int32_t order, int32_t scaling, int32_t hint);
Status ComplexFftWorkSize(const ComplexFftSetup* setup, int32_t* bytes);
Status ComplexFftDestroy(ComplexFftSetup* setup);
Status ComplexFftForward(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work);
Status ComplexFftInverse(const Complex* src, Complex* dst, const ComplexFftSetup* setup,
                         uint8_t* work);

}  // namespace dsp
