// Element-wise operations over arrays, compiled once per instruction set of the transform
// kernels (elementwise_lanes.cpp), so that one vector instruction works on several elements:
// Exp and Log, and the per-bin steps of complex spectra. Every build computes each element by
// the same operations in the same order (Exp and Log as the scalar functions do, through
// elementary_series.h), so all give the same bits. Internal to src/dsp, and the test hook that
// chooses a kernel.
#pragma once

#include <cstdint>

#include "dsp/fft_kernel.h"

namespace dsp {

// Complex arrays are interleaved (re, im) pairs; count counts elements (complex values).
struct ElementwiseKernel {
  void (*exp)(const double* x, double* y, int32_t count);  // y[i] := Exp(x[i])
  void (*log)(const double* x, double* y, int32_t count);  // y[i] := Log(x[i])
  // dst[i] := a[i] conj(b[i]): (ar br + ai bi, ai br - ar bi). dst apart from a and b.
  void (*mulConjugate)(const double* a, const double* b, double* dst, int32_t count);
  // m[i] := sqrt(re^2 + im^2) of z[i].
  void (*magnitude)(const double* z, double* m, int32_t count);
  // z[i] := z[i] / |z[i]|, both parts divided by the magnitude of magnitude(); a zero stays.
  void (*unitMagnitude)(double* z, int32_t count);
};

// The kernel of an instruction set, or null where the transform kernel of that set is not
// available (not built, or the processor cannot run it).
const ElementwiseKernel* ElementwiseKernelFor(FftKernelId id);
// The widest one available; asked per call, which costs a few comparisons.
const ElementwiseKernel& WidestElementwiseKernel();

}  // namespace dsp
