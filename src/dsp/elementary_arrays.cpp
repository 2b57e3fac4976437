// Exp and Log over arrays through the widest element-wise kernel the processor runs.
#include "dsp/elementary.h"
#include "dsp/elementwise_kernel.h"

namespace dsp {

void ExpArray(const double* x, double* y, int32_t count) {
  WidestElementwiseKernel().exp(x, y, count);
}

void LogArray(const double* x, double* y, int32_t count) {
  WidestElementwiseKernel().log(x, y, count);
}

}  // namespace dsp
