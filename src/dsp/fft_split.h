// The split step between a real transform of N points and the complex transform of P = N/2
// points that computes it; part of each kernel (fft_kernel.cpp). Internal to src/dsp.
#pragma once

#include <cstdint>

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

// z holds Z, the complex DFT of z[n] = x[2n] + i x[2n+1] over P points (interleaved); dst
// (another array of N doubles) receives the packed spectrum of x, times the forward scale.
void SplitForward(const double* z, double* dst, int32_t points, const double* table);
// dst (P interleaved complex values, not src) := the points whose inverse DFT gives x, times
// the inverse scale, from the packed spectrum of x in src.
void SplitInverse(const double* src, double* dst, int32_t points, const double* table);

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
