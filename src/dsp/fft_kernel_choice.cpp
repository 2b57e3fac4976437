// Which kernels this build contains, which the processor runs, and the widest of them; with
// each transform kernel the element-wise kernel compiled beside it.
#include "dsp/elementwise_kernel.h"
#include "dsp/fft_kernel.h"
#include "dsp/fft_setup.h"

namespace dsp {

// Pairs each kernel id with the transform and element-wise kernels compiled for it, and answers
// which of them can be used here. Two separate conditions decide that: Built knows what was
// compiled in, ProcessorRuns what the machine supports, and FftKernelFor joins them. The other
// lookups go through FftKernelFor, so a kernel the processor lacks is not handed out. A set-up
// stores just the kernel pointer, which IdOf turns back into an id.
#define BS_DECLARE_KERNEL(space)                   \
  namespace space {                                \
  extern const FftKernel kKernel;                  \
  extern const ElementwiseKernel kElementwiseKernel; \
  }
BS_DECLARE_KERNEL(fft_generic)
#ifdef BS_FFT_KERNEL_SSE2
BS_DECLARE_KERNEL(fft_sse2)
#endif
#ifdef BS_FFT_KERNEL_AVX2
BS_DECLARE_KERNEL(fft_avx2)
#endif
#ifdef BS_FFT_KERNEL_AVX512
BS_DECLARE_KERNEL(fft_avx512)
#endif
#undef BS_DECLARE_KERNEL

namespace {

// What the processor reports, and for the wide vectors also that the system saves their
// registers (the compiler's run-time check reads both).
bool ProcessorRuns(FftKernelId id) {
#if defined(__x86_64__) || defined(__i386__)
  // Fills the data that __builtin_cpu_supports reads, so the answers also hold when a set-up is
  // created during static initialisation.
  __builtin_cpu_init();
  switch (id) {
    case FftKernelGeneric: return true;
    case FftKernelSse2: return __builtin_cpu_supports("sse2");
    case FftKernelAvx2: return __builtin_cpu_supports("avx2");
    case FftKernelAvx512: return __builtin_cpu_supports("avx512f");
    default: return false;
  }
#else
  return id == FftKernelGeneric;
#endif
}

struct BuiltKernels {
  const FftKernel* transform;
  const ElementwiseKernel* elementwise;
};

// Takes no account of the processor, so a non-null pair may still be unusable here. An id whose
// case is compiled out falls to the default and yields two nulls.
BuiltKernels Built(FftKernelId id) {
  switch (id) {
    case FftKernelGeneric: return {&fft_generic::kKernel, &fft_generic::kElementwiseKernel};
#ifdef BS_FFT_KERNEL_SSE2
    case FftKernelSse2: return {&fft_sse2::kKernel, &fft_sse2::kElementwiseKernel};
#endif
#ifdef BS_FFT_KERNEL_AVX2
    case FftKernelAvx2: return {&fft_avx2::kKernel, &fft_avx2::kElementwiseKernel};
#endif
#ifdef BS_FFT_KERNEL_AVX512
    case FftKernelAvx512: return {&fft_avx512::kKernel, &fft_avx512::kElementwiseKernel};
#endif
    default: return {nullptr, nullptr};
  }
}

FftKernelId IdOf(const FftKernel* kernel) {
  for (int32_t id = 0; id < FftKernelCount; ++id) {
    if (Built(static_cast<FftKernelId>(id)).transform == kernel) return static_cast<FftKernelId>(id);
  }
  return FftKernelGeneric;
}

bool Use(FftSetupRecord* setup, FftKernelId id) {
  const FftKernel* kernel = FftKernelFor(id);
  // Both checks come before the write, so a refused call leaves the set-up on its old kernel.
  // Tables and work size need no update, as they depend on the order and scaling alone.
  if (setup == nullptr || kernel == nullptr) return false;
  setup->kernel = kernel;
  return true;
}

}  // namespace

const char* FftKernelName(FftKernelId id) {
  switch (id) {
    case FftKernelGeneric: return "generic";
    case FftKernelSse2: return "sse2";
    case FftKernelAvx2: return "avx2";
    case FftKernelAvx512: return "avx512";
    default: return "none";
  }
}

const FftKernel* FftKernelFor(FftKernelId id) {
  const FftKernel* kernel = Built(id).transform;
  return kernel != nullptr && ProcessorRuns(id) ? kernel : nullptr;
}

const ElementwiseKernel* ElementwiseKernelFor(FftKernelId id) {
  return FftKernelFor(id) != nullptr ? Built(id).elementwise : nullptr;
}

// The dereference relies on WidestFftKernel naming an available kernel; its fallback, the generic
// one, is built and runnable everywhere.
const ElementwiseKernel& WidestElementwiseKernel() {
  return *ElementwiseKernelFor(WidestFftKernel());
}

// Searches downwards from 3 to 1, so the enum values must keep rising with vector width. With SSE2
// and AVX2 built and a processor reporting just SSE2, ids 3 and 2 give null and 1 is returned.
FftKernelId WidestFftKernel() {
  for (int32_t id = FftKernelCount - 1; id > 0; --id) {
    if (FftKernelFor(static_cast<FftKernelId>(id)) != nullptr) return static_cast<FftKernelId>(id);
  }
  return FftKernelGeneric;
}

bool UseFftKernel(RealFftSetup* setup, FftKernelId id) { return Use(setup, id); }
bool UseFftKernel(ComplexFftSetup* setup, FftKernelId id) { return Use(setup, id); }
// Reads through the pointer unchecked: the set-up must not be null here, unlike in UseFftKernel.
FftKernelId FftKernelOf(const RealFftSetup* setup) { return IdOf(setup->kernel); }
FftKernelId FftKernelOf(const ComplexFftSetup* setup) { return IdOf(setup->kernel); }

}  // namespace dsp
