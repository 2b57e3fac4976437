// The split step between a real transform of N points and the complex transform of P = N/2
// points that computes it, compiled with the kernel (see fft_kernel.cpp).
//
// Bins k and P - k come from the same two values a = Z[k] and b = Z[P - k]: with
// S = a + conj b, D = a - conj b and T = (sf/2) w^k D (w = exp(-2 pi i / N)),
//   X[k] = (sf/2) S - iT and X[P - k] = conj((sf/2) S) - i conj T.
// The inverse step, with S and D formed alike from X and U = si conj(w^k) D:
//   Z'[k] = si S + iU and Z'[P - k] = conj(si S) + i conj U,
// where the inverse complex DFT of Z' is N z. Neighbouring bins k share one vector, their
// mirrors P - k another, reversed.
#include "dsp/fft_split.h"

namespace dsp {
namespace BS_FFT_KERNEL_NAMESPACE {

void SplitForward(const double* z, double* dst, int32_t points, const double* table) {
  switch (points) {
    case 2: FixedSplitForward<2>(z, dst, points, table); break;
    case 4: FixedSplitForward<4>(z, dst, points, table); break;
    case 8: FixedSplitForward<8>(z, dst, points, table); break;
    case 16: FixedSplitForward<16>(z, dst, points, table); break;
    default: FixedSplitForward<0>(z, dst, points, table); break;
  }
}

void SplitInverse(const double* src, double* dst, int32_t points, const double* table) {
  switch (points) {
    case 2: FixedSplitInverse<2>(PackedSpectrum{src}, dst, points, table); break;
    case 4: FixedSplitInverse<4>(PackedSpectrum{src}, dst, points, table); break;
    case 8: FixedSplitInverse<8>(PackedSpectrum{src}, dst, points, table); break;
    case 16: FixedSplitInverse<16>(PackedSpectrum{src}, dst, points, table); break;
    default: FixedSplitInverse<0>(PackedSpectrum{src}, dst, points, table); break;
  }
}

}  // namespace BS_FFT_KERNEL_NAMESPACE
}  // namespace dsp
