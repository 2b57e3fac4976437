/*
 * Computes radix-2 transforms in place: the constructor prepares the swap list and forward
 * twiddles, and Transform reorders the data, then merges blocks of doubling length. Transform only
 * reads the plan, so one plan serves both directions.
 */
#include "scene_fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace scenes {

size_t NextPowerOfTwo(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

FftPlan::FftPlan(size_t n) : n_(n) {
  if (n < 2) return;
  // Here j follows i with its bits reversed, by carrying from the top bit down. For n = 8 the
  // swaps are (1,4) and (3,6); i < j keeps each pair once, as a second swap would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) swaps_.emplace_back(i, j);
  }
  // Each twiddle is computed directly from its angle rather than by repeated multiplication,
  // which keeps the rounding at a few ulps however long the transform.
  twiddle_.resize(n / 2);
  for (size_t k = 0; k < n / 2; ++k) {
    const double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
    twiddle_[k] = {std::cos(angle), std::sin(angle)};
  }
}

void FftPlan::Transform(std::vector<std::complex<double>>& data, bool inverse) const {
  const size_t n = n_;
  if (n < 2) return;
  for (const auto& [i, j] : swaps_) std::swap(data[i], data[j]);
  for (size_t len = 2; len <= n; len <<= 1) {
    const size_t half = len / 2;
    // Shorter blocks stride through the one table: for n = 8 and len = 4, entries 0 and 2 serve.
    const size_t step = n / len;
    for (size_t start = 0; start < n; start += len) {
      for (size_t k = 0; k < half; ++k) {
        const std::complex<double> w = inverse ? std::conj(twiddle_[k * step]) : twiddle_[k * step];
        const std::complex<double> t = w * data[start + k + half];
        data[start + k + half] = data[start + k] - t;
        data[start + k] += t;
      }
    }
  }
}

void FftInPlace(std::vector<std::complex<double>>& data, bool inverse) {
  FftPlan(data.size()).Transform(data, inverse);
}

}  // namespace scenes
