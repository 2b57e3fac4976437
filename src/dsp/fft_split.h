// The split step between a real transform of N points and the complex transform of N/2 points
// that computes it; part of each kernel (fft_kernel.cpp). Internal to src/dsp.
#pragma once

#include <cstdint>

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

// data holds Z, the complex DFT of z[n] = x[2n] + i x[2n+1] over half = N/2 points, in the
// kernel's pair-blocked layout; afterwards it holds the packed spectrum of x, times the forward
// scale. half >= 2.
void SplitForward(double* data, int32_t half, const double* table);
// dst := the half complex points whose inverse DFT gives x, times the inverse scale, from the
// packed spectrum in src (which may be dst).
void SplitInverse(const double* src, double* dst, int32_t half, const double* table);

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
