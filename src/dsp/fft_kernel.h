// Transform kernels: the same transform compiled for several instruction sets. Internal to
// src/dsp, and the test hook that chooses a kernel.
//
// Every kernel is built from the same source (fft_kernel.cpp, fft_split.cpp) with
// floating-point contraction off, so each computes every element by the same operations in the
// same order and gives bit-identical results; they differ only in how many elements one
// instruction handles. A set-up takes the widest kernel the processor reports when it is
// created, and keeps it.
#pragma once

#include <cstdint>

#include "dsp/fft.h"
#include "dsp/fft_tables.h"

namespace dsp {

// scratch: 2 plan.points doubles of the caller's, apart from src and dst.
struct FftKernel {
  // dst := the unscaled DFT of the plan's interleaved complex points in src (src may be dst).
  void (*complexForward)(const ComplexPlan& plan, const double* src, double* dst,
                         double* scratch);
  void (*complexInverse)(const ComplexPlan& plan, const double* src, double* dst,
                         double* scratch);
  // The real transforms of 2 plan.points samples (orders 2 and up) through the split table;
  // scaled as the table says. src may be dst.
  void (*realForward)(const ComplexPlan& plan, const double* splitTable, const double* src,
                      double* dst, double* scratch);
  void (*realInverse)(const ComplexPlan& plan, const double* splitTable, const double* src,
                      double* dst, double* scratch);
  // realInverse of the packed spectrum a conj(b) (dsp::SpectrumCrossProduct), formed as the
  // split step reads it. dst may be a or b.
  void (*realInverseOfProduct)(const ComplexPlan& plan, const double* splitTable, const double* a,
                               const double* b, double* dst, double* scratch);
  // data[i] *= factor for i < count.
  void (*scale)(double factor, double* data, int32_t count);
};

enum FftKernelId : int32_t {
  FftKernelGeneric = 0,  // scalar instructions only
  FftKernelSse2 = 1,     // 128-bit vectors
  FftKernelAvx2 = 2,     // 256-bit vectors
  FftKernelAvx512 = 3,   // 512-bit vectors (AVX-512F)
  FftKernelCount = 4,
};

// "generic", "sse2", "avx2", "avx512".
const char* FftKernelName(FftKernelId id);
// The kernel, or null when this build does not contain it or the processor cannot run it.
const FftKernel* FftKernelFor(FftKernelId id);
// The widest kernel this build contains and the processor runs.
FftKernelId WidestFftKernel();

// Test hook for tests and benchmarks: makes the set-up use the given kernel from now on.
// Returns false (and changes nothing) when that kernel is not available here.
bool UseFftKernel(RealFftSetup* setup, FftKernelId id);
bool UseFftKernel(ComplexFftSetup* setup, FftKernelId id);
// The kernel a set-up uses.
FftKernelId FftKernelOf(const RealFftSetup* setup);
FftKernelId FftKernelOf(const ComplexFftSetup* setup);

}  // namespace dsp
