// Which lag kernels this build contains and the processor runs: the instruction sets of the
// transform kernels, so that a build with the generic transform only also factors generically.
#include "dsp/fft_kernel.h"
#include "engine/lag_kernel.h"

#define BS_DECLARE_LAG_KERNEL(space) \
  namespace space {                  \
  extern const LagKernel kLagKernel; \
  }
BS_DECLARE_LAG_KERNEL(lags_generic)
#ifdef BS_LAG_KERNEL_VECTORS
BS_DECLARE_LAG_KERNEL(lags_sse2)
BS_DECLARE_LAG_KERNEL(lags_avx2)
BS_DECLARE_LAG_KERNEL(lags_avx512)
#endif
#undef BS_DECLARE_LAG_KERNEL

const LagKernel* LagKernelFor(LagKernelId id) {
  if (id == LagKernelGeneric) return &lags_generic::kLagKernel;
#ifdef BS_LAG_KERNEL_VECTORS
  // The transform's kernel of the same instruction set is there exactly when this one may run.
  if (dsp::FftKernelFor(static_cast<dsp::FftKernelId>(id)) == nullptr) return nullptr;
  switch (id) {
    case LagKernelSse2: return &lags_sse2::kLagKernel;
    case LagKernelAvx2: return &lags_avx2::kLagKernel;
    case LagKernelAvx512: return &lags_avx512::kLagKernel;
    default: return nullptr;
  }
#else
  return nullptr;
#endif
}

const LagKernel& WidestLagKernel() {
  for (int32_t id = LagKernelCount - 1; id > 0; --id) {
    if (const LagKernel* kernel = LagKernelFor(static_cast<LagKernelId>(id))) return *kernel;
  }
  return *LagKernelFor(LagKernelGeneric);
}
