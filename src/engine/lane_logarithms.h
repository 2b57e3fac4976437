// The natural logarithms of the lag kernel (lag_kernel.h), compiled with it once per
// instruction set into its namespace.
#pragma once

#include <cstdint>

namespace BS_LAG_KERNEL_NAMESPACE {

// result[i] = dsp::Log(x[i]) for i < count, with the same bits.
void LaneLogarithms(const double* x, int32_t count, double* result);

}  // namespace BS_LAG_KERNEL_NAMESPACE
