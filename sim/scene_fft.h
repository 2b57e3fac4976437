#pragma once
// A plain radix-2 complex FFT for the scene simulator. It is deliberately independent of the
// plug-in's own transforms, so that simulated scenes never share a mistake with what they test.

#include <complex>
#include <cstddef>
#include <vector>

namespace scenes {

// Transforms data in place. data.size() must be a power of two (1 is allowed).
// Forward: X[k] = sum x[n] exp(-2 pi i k n / N), unscaled. Inverse: the same with +i, also
// unscaled, so that Inverse(Forward(x)) = N x.
void FftInPlace(std::vector<std::complex<double>>& data, bool inverse);

// The smallest power of two that is not below n (1 for n = 0).
size_t NextPowerOfTwo(size_t n);

}  // namespace scenes
