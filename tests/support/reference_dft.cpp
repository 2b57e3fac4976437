/*
 * Computes transforms in long double for tests to compare against, and supplies test signals and
 * an error measure. DirectDft sums the definition and RecursiveDft splits down to it; the packed
 * real transforms go through the recursive form, while ReferenceDft uses the direct one. The
 * packed layout written by ReferenceRealForward is the one ReferenceRealInverse and PackedBin
 * read, so the three must change together. Nothing is scaled: forward then inverse gives n times
 * the input, as [1, 3] gives [4, -2] and then [2, 6].
 */
#include "support/reference_dft.h"

#include <cmath>
#include <numbers>
#include <random>

namespace test_support {

namespace {

LongComplex Root(int sign, size_t k, size_t n) {
  const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                            static_cast<long double>(n);
  return {std::cos(angle), static_cast<long double>(sign) * std::sin(angle)};
}

}  // namespace

std::vector<LongComplex> DirectDft(const std::vector<LongComplex>& x, int sign) {
  const size_t n = x.size();
  std::vector<LongComplex> out(n);
  for (size_t k = 0; k < n; ++k) {
    LongComplex sum = 0;
    // The exponent is reduced modulo n to keep the angle within one turn, where it loses less
    // precision: for n = 8, j = 7, k = 6 the product 42 becomes 2.
    for (size_t j = 0; j < n; ++j) sum += x[j] * Root(sign, (j * k) % n, n);
    out[k] = sum;
  }
  return out;
}

std::vector<LongComplex> RecursiveDft(const std::vector<LongComplex>& x, int sign) {
  const size_t n = x.size();
  // Short blocks end the recursion, so 32 values split into 16 and then 8. Above 8 an odd length
  // would lose its last value in the halving.
  if (n <= 8) return DirectDft(x, sign);
  std::vector<LongComplex> even(n / 2), odd(n / 2);
  for (size_t j = 0; j < n / 2; ++j) {
    even[j] = x[2 * j];
    odd[j] = x[2 * j + 1];
  }
  const std::vector<LongComplex> e = RecursiveDft(even, sign);
  const std::vector<LongComplex> o = RecursiveDft(odd, sign);
  std::vector<LongComplex> out(n);
  for (size_t k = 0; k < n / 2; ++k) {
    const LongComplex t = Root(sign, k, n) * o[k];
    out[k] = e[k] + t;
    // The root for k + n/2 is the negative of the root for k, so one product serves both halves of
    // the output.
    out[k + n / 2] = e[k] - t;
  }
  return out;
}

std::vector<long double> ReferenceRealForward(const std::vector<double>& x) {
  const size_t n = x.size();
  std::vector<LongComplex> z(x.begin(), x.end());
  const std::vector<LongComplex> spectrum = RecursiveDft(z, -1);
  std::vector<long double> packed(n);
  packed[0] = spectrum[0].real();
  if (n == 1) return packed;
  // For n = 8 the layout is Re0, Re1, Im1, Re2, Im2, Re3, Im3, Re4. The input must hold at least
  // one value.
  for (size_t k = 1; k < n / 2; ++k) {
    packed[2 * k - 1] = spectrum[k].real();
    packed[2 * k] = spectrum[k].imag();
  }
  packed[n - 1] = spectrum[n / 2].real();
  return packed;
}

std::vector<long double> ReferenceRealInverse(const std::vector<double>& packed) {
  const size_t n = packed.size();
  std::vector<LongComplex> spectrum(n);
  spectrum[0] = packed[0];
  if (n > 1) {
    spectrum[n / 2] = packed[n - 1];
    for (size_t k = 1; k < n / 2; ++k) {
      spectrum[k] = LongComplex(packed[2 * k - 1], packed[2 * k]);
      // The mirrored conjugate makes the inverse real, up to rounding: packed a, b, c, d becomes
      // a, b+ci, d, b-ci.
      spectrum[n - k] = std::conj(spectrum[k]);
    }
  }
  const std::vector<LongComplex> block = RecursiveDft(spectrum, +1);
  std::vector<long double> out(n);
  for (size_t j = 0; j < n; ++j) out[j] = block[j].real();
  return out;
}

double RelativeError(const double* a, const std::vector<long double>& b) {
  long double difference = 0, reference = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const long double d = static_cast<long double>(a[i]) - b[i];
    difference += d * d;
    reference += b[i] * b[i];
  }
  // A zero reference has no scale to divide by, so any difference from it counts as infinite
  // error. Otherwise a = [3, 4.5] against b = [3, 4] gives 0.5 / 5 = 0.1.
  if (reference == 0) return difference == 0 ? 0.0 : INFINITY;
  return static_cast<double>(std::sqrt(difference / reference));
}

std::vector<double> RandomValues(size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  std::vector<double> values(count);
  for (double& v : values) v = uniform(generator);
  return values;
}

std::vector<LongComplex> ReferenceDft(const double* x, int32_t n) {
  return DirectDft(std::vector<LongComplex>(x, x + n), -1);
}

LongComplex PackedBin(const double* x, int32_t n, int32_t k) {
  if (k == 0) return {x[0], 0.0L};
  // Bin 0 is tested first, so for n = 1, where n / 2 is also 0, it is the one that answers. k runs
  // from 0 to n / 2.
  if (k == n / 2) return {x[n - 1], 0.0L};
  return {x[2 * k - 1], x[2 * k]};
}

std::vector<double> TestNoise(int32_t n, uint32_t seed) {
  std::vector<double> x(static_cast<size_t>(n));
  uint32_t state = seed * 2654435761u + 12345u;
  for (double& v : x) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits give 0 to 16777215; divided by 2^23 that lies in [0, 2), and the shift by
    // one brings it to [-1, 1). The unsigned arithmetic wraps the same way everywhere, so a seed
    // gives the same signal on every platform.
    v = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
  return x;
}

}  // namespace test_support
