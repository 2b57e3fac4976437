#pragma once
// A plain radix-2 complex FFT for the scene simulator. It is deliberately independent of the
// plug-in's own transforms, so that simulated scenes never share a mistake with what they test.

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace scenes {

// Transforms data in place. data.size() must be a power of two (1 is allowed).
// Forward: X[k] = sum x[n] exp(-2 pi i k n / N), unscaled. Inverse: the same with +i, also
// unscaled, so that Inverse(Forward(x)) = N x.
void FftInPlace(std::vector<std::complex<double>>& data, bool inverse);

// The same transform with its twiddle factors and bit-reversal order computed once, for the
// many transforms of one length that a long convolution takes.
class FftPlan {
 public:
  explicit FftPlan(size_t n);
  size_t size() const { return n_; }
  // As FftInPlace; data.size() must equal size().
  void Transform(std::vector<std::complex<double>>& data, bool inverse) const;

 private:
  size_t n_;
  std::vector<std::complex<double>> twiddle_;  // forward: exp(-2 pi i k / n), k < n / 2
  std::vector<std::pair<size_t, size_t>> swaps_;
};

// The smallest power of two that is not below n (1 for n = 0).
size_t NextPowerOfTwo(size_t n);

}  // namespace scenes
