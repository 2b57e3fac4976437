// An independent long-double DFT of real blocks, for checking spectra and correlations.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using LongComplex = std::complex<long double>;

inline std::vector<LongComplex> ReferenceDft(const double* x, int32_t n) {
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<LongComplex> out(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    LongComplex sum = 0;
    for (int32_t t = 0; t < n; ++t) {
      const long double angle =
          -2.0L * pi * static_cast<long double>((static_cast<int64_t>(t) * k) % n) / n;
      sum += static_cast<long double>(x[t]) * LongComplex(std::cos(angle), std::sin(angle));
    }
    out[static_cast<size_t>(k)] = sum;
  }
  return out;
}

// Bin k of a packed real spectrum of n values.
inline LongComplex PackedBin(const double* x, int32_t n, int32_t k) {
  if (k == 0) return {x[0], 0.0L};
  if (k == n / 2) return {x[n - 1], 0.0L};
  return {x[2 * k - 1], x[2 * k]};
}

// Deterministic broadband test signal: a linear congruential sequence in [-1, 1).
inline std::vector<double> TestNoise(int32_t n, uint32_t seed) {
  std::vector<double> x(static_cast<size_t>(n));
  uint32_t state = seed * 2654435761u + 12345u;
  for (double& v : x) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
  return x;
}
