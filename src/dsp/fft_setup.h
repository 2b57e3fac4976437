// The layout of the transform set-ups, shared by the real and complex transforms. Callers outside
// src/dsp hold only pointers to the opaque RealFftSetup and ComplexFftSetup.
#pragma once

#include <cstdint>

#include "dsp/fft.h"
#include "dsp/fft_kernel.h"
#include "dsp/fft_tables.h"

namespace dsp {

inline constexpr int32_t kRealSetupKind = 9;
inline constexpr int32_t kComplexSetupKind = 7;
inline constexpr int32_t kDestroyedSetupKind = 0;

// The header of a set-up block, followed in the same 64-byte aligned block by its tables.
struct FftSetupRecord {
  int32_t kind;                 // kRealSetupKind, kComplexSetupKind, or 0 once destroyed
  int32_t order;                // log2 of the transform length N
  int32_t forwardScaled;        // 1: forward results are multiplied by scaleFactor
  int32_t inverseScaled;        // 1: inverse results are multiplied by scaleFactor
  double scaleFactor;           // 1/N or 1/sqrt(N); 0 when neither direction is scaled
  int32_t hint;                 // the create operation's hint, stored unchanged
  int32_t workSize;             // bytes of work memory a transform needs, 0 when none
  int32_t ownsMemory;           // 1: memoryBlock was allocated by the create operation
  void* memoryBlock;            // the block released by the destroy operation
  ComplexPlan plan;             // the complex transform (of N/2 points for a real set-up)
  const double* splitTwiddles;  // real set-ups: the factors of the split step
  const FftKernel* kernel;      // chosen at creation from what the processor runs
};

struct RealFftSetup : FftSetupRecord {};
struct ComplexFftSetup : FftSetupRecord {};

// Doubles of scratch a transform finds on the stack: enough for real orders up to 11 and
// complex orders up to 10, which therefore need no work memory.
inline constexpr int32_t kStackScratchDoubles = 2048;

// The scratch buffer of one transform call (2 plan.points doubles): the stack area when it is
// large enough, else the caller's work area rounded up to 64 bytes, else a temporary block
// allocated for the call and released with this object. Null when that allocation fails.
class TransformScratch {
 public:
  TransformScratch(const FftSetupRecord* setup, uint8_t* work);
  ~TransformScratch();
  TransformScratch(const TransformScratch&) = delete;
  TransformScratch& operator=(const TransformScratch&) = delete;
  double* get() const { return scratch_; }

 private:
  alignas(64) double stack_[kStackScratchDoubles];
  double* scratch_ = nullptr;
  void* temporary_ = nullptr;
};

}  // namespace dsp
